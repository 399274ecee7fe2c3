#include "core/psx_pipeline.h"

#include "core/psx_cycles.h"

namespace {
/* By leading zeros of (operand | 0x400): large operands take longest. */
u32 mult_latency(u32 v) {
  const int lz = __builtin_clz(v | 0x400u);
  return lz <= 11 ? 14u : (lz <= 20 ? 10u : 7u);
}

// clang-format off
const u8 kGteLatency[64] = {
  /*00*/ 14, 14, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 5, 0, 0, 0,
  /*10*/ 7, 7, 7, 18, 12, 0, 43, 0, 0, 0, 7, 16, 10, 0, 13, 0,
  /*20*/ 29, 0, 0, 0, 0, 0, 0, 0, 4, 7, 16, 0, 0, 4, 4, 0,
  /*30*/ 22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 38,
};
// clang-format on

/* Commits pending cycles; the count is then the full current time. */
u64 commit_now() {
  psx_cyc_batch_flush();
  return psx_cycle_count;
}

void charge(u64 d) {
  while (d > 0) {
    u32 part = d > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)d;
    psx_cyc_commit(part);
    d -= part;
  }
}
}  // namespace

extern "C" u32 psx_mult_latency_s(s32 x) {
  return mult_latency(x >= 0 ? (u32)x : ~(u32)x);
}
extern "C" u32 psx_mult_latency_u(u32 x) {
  return mult_latency(x);
}

extern "C" void psx_muldiv_set(CPUState *ctx, u32 latency) {
  ctx->muldiv_ready = commit_now() + latency;
}

extern "C" void psx_muldiv_stall(CPUState *ctx) {
  const u64 now = commit_now();
  if (now >= ctx->muldiv_ready) return;
  if (ctx->muldiv_ready == now + 1) {
    ctx->muldiv_ready = now;
    return;
  }
  const u64 d = ctx->muldiv_ready - now;
  u8 &shadow = ctx->read_absorb[ctx->read_absorb_which];
  shadow = shadow > d ? (u8)(shadow - d) : 0;
  charge(d);
}

extern "C" u32 psx_gte_cmd_latency(u32 command_word) {
  return kGteLatency[command_word & 0x3F];
}

extern "C" void psx_gte_stall(CPUState *ctx) {
  const u64 now = commit_now();
  if (now < ctx->gte_ready) charge(ctx->gte_ready - now);
}

extern "C" void psx_gte_set(CPUState *ctx, u32 latency) {
  psx_gte_stall(ctx);
  ctx->gte_ready = psx_get_cycle_count() + latency;
}

extern "C" void psx_gte_read(CPUState *ctx, u32 rt) {
  const u64 now = commit_now();
  if (now >= ctx->gte_ready) {
    ctx->ld_absorb = 0;
  } else {
    const u64 d = ctx->gte_ready - now;
    ctx->ld_absorb = (u32)d;
    charge(d);
  }
  ctx->ld_which = (u8)rt;
}
