#include "core/psx_pipeline.h"

#include "core/psx_cycles.h"

namespace {
// clang-format off
const u8 kGteLatency[64] = {
  /*00*/ 14, 14, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 5, 0, 0, 0,
  /*10*/ 7, 7, 7, 18, 12, 0, 43, 0, 0, 0, 7, 16, 10, 0, 13, 0,
  /*20*/ 29, 0, 0, 0, 0, 0, 0, 0, 4, 7, 16, 0, 0, 4, 4, 0,
  /*30*/ 22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 38,
};
// clang-format on

void charge(u64 d) {
  while (d > 0) {
    u32 part = d > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)d;
    psx_cyc_commit(part);
    d -= part;
  }
}

/* The full time after a stall (normal mode installs no accumulator). */
PSX_HOT u64 time_after_stall() {
  return g_psx_cyc.mode ? psx_get_cycle_count() : psx_cycle_count + g_psx_cyc.batch;
}

/* Waits until `ready` after a batch flush; returns the time after. */
__attribute__((noinline)) u64 wait_after_flush(u64 ready) {
  const u64 now = psx_cyc_time_committed();
  if (now >= ready) return now;
  psx_cyc_stall(ready - now);
  return time_after_stall();
}

/* Waits until `ready`; returns the time after. The common case, normal mode
   with the batch short of the service point, reads each counter once. */
PSX_HOT u64 wait_until(u64 ready) {
  if (PSX_LIKELY(!g_psx_cyc.mode)) {
    const u32 b = g_psx_cyc.batch;
    const u64 t = psx_cycle_count + b;
    if (PSX_LIKELY(t < psx_next_service_cycle)) {
      if (ready <= t) return t;
      if (PSX_LIKELY(ready - t <= 0xFFFFFFFFu - b)) {
        if (b) {
          g_psx_cyc.batch = 0;
          g_psx_cyc.batch_limit = 0;
        }
        psx_cyc_commit(b + (u32)(ready - t));
        return time_after_stall();
      }
    }
  }
  return wait_after_flush(ready);
}
}  // namespace

extern "C" u64 psx_cyc_time_committed(void) {
  psx_cyc_batch_flush();
  return psx_cycle_count;
}

extern "C" void psx_cyc_stall_committed(u64 d) {
  psx_cyc_batch_flush();
  charge(d);
}

extern "C" u32 psx_mult_latency_s(s32 x) {
  return psx_cyc_mult_latency_s(x);
}
extern "C" u32 psx_mult_latency_u(u32 x) {
  return psx_cyc_mult_latency(x);
}

extern "C" void psx_muldiv_set(CPUState *ctx, u32 latency) {
  psx_cyc_muldiv_set(ctx, latency);
}

extern "C" void psx_muldiv_stall(CPUState *ctx) {
  psx_cyc_muldiv_stall(ctx);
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
  const u64 now = psx_cyc_current_time();
  if (now >= ctx->gte_ready) {
    ctx->ld_absorb = 0;
  } else {
    const u64 d = ctx->gte_ready - now;
    ctx->ld_absorb = (u32)d;
    psx_cyc_stall(d);
  }
  ctx->ld_which = (u8)rt;
}
