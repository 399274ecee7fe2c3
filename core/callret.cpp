/*
 * Logs calls made from a window of addresses and pairs each with its return. callret_call
 * snapshots registers and running counters into a ring record and pushes an entry on a small
 * stack; callret_return finds the newest match, completes the record and stores how far the
 * counters moved. The sequence number links a stack entry to its ring slot.
 */
#include "core/callret.h"

#include <string.h>

#include "core/cpu_exception.h"
#include "core/dirty_ram_dispatch_diag.h"
#include "core/fntrace.h"
#include "core/frame_counter.h"
#include "core/psx_cycles.h"
#include "core/psx_generated.h"
#include "core/psx_irq_check_diag.h"

/* diagnostics: g_callret (the window, the ring and the open calls) and
   s_open. */
extern "C" {
PsxCallRet g_callret;
}

namespace {
constexpr int kOpenMax = 16;

/* An open call: its record and the counters when it was made. */
struct OpenCall {
  u64 seq, dispatches, blocks, exceptions;
};
OpenCall s_open[kOpenMax];
}  // namespace

// Equal bounds, as in the zeroed initial state, mean the window is off.
extern "C" int callret_armed(void) {
  return g_callret.lo < g_callret.hi;
}

extern "C" void callret_set_window(u32 lo, u32 hi) {
  g_callret.lo = lo;
  g_callret.hi = hi;
  g_callret.seq = 0;
  g_callret.open = 0;
}

extern "C" void callret_call(const CPUState *ctx, u32 pc, u32 target) {
  if (pc < g_callret.lo || pc >= g_callret.hi) return;
  const u32 *g = ctx->gpr;
  const u64 seq = g_callret.seq++;
  PsxCallRetRecord &r = g_callret.ring[seq % PSX_CALLRET_RING];
  r = PsxCallRetRecord{};
  r.cyc = psx_get_cycle_count();
  r.f = (u32)psx_machine_frame_count();
  r.pc = pc;
  r.tgt = target;
  r.sp_b = g[29], r.ra_b = g[31], r.s0_b = g[16], r.s3_b = g[19];
  // A full stack forgets its oldest call, whose record then keeps path 0.
  if (g_callret.open == kOpenMax) {
    memmove(s_open, s_open + 1, sizeof s_open - sizeof s_open[0]);
    g_callret.open--;
  }
  s_open[g_callret.open++] =
      OpenCall{seq, g_fntrace.disp_tail_seq, g_dirty_dispatch_diag.blocks_run, g_irq_check_diag.irq_deliver};
}

extern "C" void callret_return(const CPUState *ctx, u32 pc, u32 path) {
  const u32 *g = ctx->gpr;
  int k = g_callret.open - 1;
  for (; k >= 0; k--) {
    // With seq at 64, call 0 still owns its slot; at 65, call 64 has overwritten it.
    if (g_callret.seq - s_open[k].seq > PSX_CALLRET_RING) continue; /* its slot was reused */
    const PsxCallRetRecord &r = g_callret.ring[s_open[k].seq % PSX_CALLRET_RING];
    // The stack pointer tells recursive calls with the same return address apart.
    if (r.ra_b == pc && r.sp_b == g[29]) break;
  }
  if (k < 0) return;
  /* The calls made after it are left: their records keep path 0. */
  const OpenCall o = s_open[k];
  g_callret.open = k;
  PsxCallRetRecord &r = g_callret.ring[o.seq % PSX_CALLRET_RING];
  r.path = path;
  r.pc_a = pc, r.ra_a = g[31], r.sp_a = g[29], r.s0_a = g[16], r.s3_a = g[19], r.v0_a = g[2];
  r.bail = g_psx_dispatch.call_bail;
  r.rfe = psx_rfe_escape_pending();
  r.esc = psx_exc_escape_reason();
  r.in_exc = (u32)psx_get_in_exception();
  r.dstatic = (u32)(g_fntrace.disp_tail_seq - o.dispatches);
  r.dblocks = (u32)(g_dirty_dispatch_diag.blocks_run - o.blocks);
  r.dexc = (u32)(g_irq_check_diag.irq_deliver - o.exceptions);
  r.last_func = g_cpu_where.func_addr;
}
