/* Dirty-RAM dispatch diagnostics: the window, block, hand-off, pump and
   sentinel counters and the last unsupported instruction met, outside the
   machine state. */
#ifndef MORV_CORE_DIRTY_RAM_DISPATCH_DIAG_H
#define MORV_CORE_DIRTY_RAM_DISPATCH_DIAG_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxDirtyUnsupported {
  u32 entry, entry_ra, entry_sp;
  u64 insns;
  u32 pc, word;
  const char *reason;
} PsxDirtyUnsupported;

extern u64 g_dirty_window_dispatches;
extern u64 g_dirty_ram_blocks_run;
extern u64 g_dirty_ram_native_handoffs;
extern u64 g_dirty_ram_guard_yields;
extern u64 g_dirty_ram_unsupported_midblock;
extern u64 g_pczero_count;
extern u64 g_sentinel_reach_dirty;
extern u64 g_dirty_pump_count;
extern u64 g_dirty_pump_max_gap_insns;
extern PsxDirtyUnsupported g_dirty_last_unsupported;

#ifdef __cplusplus
}
#endif

#endif
