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

/* The full current time. A flush of a batch that stays short of the service
   point only moves it into the count, so in normal mode it is skipped; a
   batch reaching that point, or a special mode, takes the flush. */
PSX_HOT u64 current_time() {
  if (PSX_LIKELY(!g_psx_cyc_mode)) {
    const u64 t = psx_cycle_count + g_psx_cyc_batch;
    if (t < psx_next_service_cycle) return t;
  }
  return commit_now();
}

void charge(u64 d) {
  while (d > 0) {
    u32 part = d > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)d;
    psx_cyc_commit(part);
    d -= part;
  }
}

/* Charges a stall of d cycles after the batch (they follow it in time).
   When the batch alone reaches no service point, one commit of both is the
   same as two. */
PSX_HOT void stall(u64 d) {
  const u32 b = g_psx_cyc_batch;
  if (PSX_LIKELY(!g_psx_cyc_mode && psx_cycle_count + b < psx_next_service_cycle && d <= 0xFFFFFFFFu - b)) {
    if (b) {
      g_psx_cyc_batch = 0;
      g_psx_cyc_batch_limit = 0;
    }
    psx_cyc_commit(b + (u32)d);
    return;
  }
  psx_cyc_batch_flush();
  charge(d);
}

/* The full time after a stall (normal mode installs no accumulator). */
PSX_HOT u64 time_after_stall() {
  return g_psx_cyc_mode ? psx_get_cycle_count() : psx_cycle_count + g_psx_cyc_batch;
}

/* Waits until `ready` after a batch flush; returns the time after. */
__attribute__((noinline)) u64 wait_after_flush(u64 ready) {
  const u64 now = commit_now();
  if (now >= ready) return now;
  stall(ready - now);
  return time_after_stall();
}

/* Waits until `ready`; returns the time after. The common case, normal mode
   with the batch short of the service point, reads each counter once. */
PSX_HOT u64 wait_until(u64 ready) {
  if (PSX_LIKELY(!g_psx_cyc_mode)) {
    const u32 b = g_psx_cyc_batch;
    const u64 t = psx_cycle_count + b;
    if (PSX_LIKELY(t < psx_next_service_cycle)) {
      if (ready <= t) return t;
      if (PSX_LIKELY(ready - t <= 0xFFFFFFFFu - b)) {
        if (b) {
          g_psx_cyc_batch = 0;
          g_psx_cyc_batch_limit = 0;
        }
        psx_cyc_commit(b + (u32)(ready - t));
        return time_after_stall();
      }
    }
  }
  return wait_after_flush(ready);
}
}  // namespace

extern "C" u32 psx_mult_latency_s(s32 x) {
  return mult_latency(x >= 0 ? (u32)x : ~(u32)x);
}
extern "C" u32 psx_mult_latency_u(u32 x) {
  return mult_latency(x);
}

extern "C" void psx_muldiv_set(CPUState *ctx, u32 latency) {
  ctx->muldiv_ready = current_time() + latency;
}

extern "C" void psx_muldiv_stall(CPUState *ctx) {
  const u64 now = current_time();
  if (now >= ctx->muldiv_ready) return;
  if (ctx->muldiv_ready == now + 1) {
    ctx->muldiv_ready = now;
    return;
  }
  const u64 d = ctx->muldiv_ready - now;
  u8 &shadow = ctx->read_absorb[ctx->read_absorb_which];
  shadow = shadow > d ? (u8)(shadow - d) : 0;
  stall(d);
}

extern "C" u32 psx_gte_cmd_latency(u32 command_word) {
  return kGteLatency[command_word & 0x3F];
}

extern "C" void psx_gte_stall(CPUState *ctx) {
  wait_until(ctx->gte_ready);
}

extern "C" void psx_gte_set(CPUState *ctx, u32 latency) {
  ctx->gte_ready = wait_until(ctx->gte_ready) + latency;
}

extern "C" void psx_gte_read(CPUState *ctx, u32 rt) {
  const u64 now = current_time();
  if (now >= ctx->gte_ready) {
    ctx->ld_absorb = 0;
  } else {
    const u64 d = ctx->gte_ready - now;
    ctx->ld_absorb = (u32)d;
    stall(d);
  }
  ctx->ld_which = (u8)rt;
}
