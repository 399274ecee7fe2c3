// Entering the game's compiled code found through its tables
// (core/psx_game_tables.h).
#include "core/psx_game_dispatch.h"

#include "core/dirty_ram_dispatch.h"
#include "core/psx_bios_backend.h"
#include "core/psx_irq_check.h"
#include "core/psx_lockstep.h"
#include "core/psx_vsync_query.h"

/* state: none.
   transient (0 at every safe point): g_psx_dispatch.depth and .call_bail.
   run-time latches: g_psx_dispatch.precise_slice and .cps_mode.
   diagnostics: the bail counters, static hits and last function entry of
   g_psx_dispatch. */
extern "C" {
PsxDispatchWords g_psx_dispatch;
}

namespace {
inline int run_entry(CPUState *ctx, const PsxGameDispatchEntry *e, PsxGameEntryState *st, u32 a) {
  /* What ran since the entry was found may have written its text. */
  if (!e->fn || !psx_game_entry_text_ok(e, st)) return 0;
  psx_check_interrupts_dispatch_entry(ctx, a);
  ctx->pc = e->resume;
  if (!psx_vsync_query_hle_try(ctx, a)) e->fn(ctx);
  return 1;
}
}  // namespace

extern "C" int psx_game_dispatch_native(CPUState *ctx, u32 a) {
  PsxGameEntryState *st;
  const PsxGameDispatchEntry *e = psx_game_entry(a, &st);
  if (!e || !psx_game_entry_text_ok(e, st)) return 0;
  g_dirty_dispatch_diag.mixed_depth++;
  ls_func_enter(a, ctx);
  g_cpu_where.exec_phase = 3;
  const int r = run_entry(ctx, e, st, a);
  g_cpu_where.exec_phase = 1;
  ls_func_exit(a, ctx, r);
  g_dirty_dispatch_diag.mixed_depth--;
  return r;
}

extern "C" int psx_dispatch_game_compiled(CPUState *ctx, u32 a) {
  PsxGameEntryState *st;
  const PsxGameDispatchEntry *e = psx_game_entry(a, &st);
  return e && run_entry(ctx, e, st, a);
}
