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

/* The block log: the latest interpreter run as it began (its target and the
   registers then). */
typedef struct PsxDirtyBlockRecord {
  u64 seq;
  u32 target, ra, a0, a1, a2, a3, sp, t0, t1, t2, frame;
} PsxDirtyBlockRecord;

typedef struct PsxDirtyDispatchDiag {
  u64 window_dispatches;    /* dispatches to kernel, overlay-region or dirty targets */
  u64 blocks_run;           /* interpreter runs */
  u64 native_handoffs;      /* runs that ended at a compiled function's entry */
  u64 guard_yields;         /* runs the instruction guard ended */
  u64 unsupported_midblock; /* unsupported instructions met inside a run */
  u64 pczero_count;         /* runs that ended at pc 0 */
  u64 sentinel_reach;       /* dispatches of the exception-return sentinel */
  u64 pump_count;           /* runs that checked interrupts once more at their end */
  u64 pump_max_gap_insns;   /* the longest run since its last interrupt check */
  PsxDirtyUnsupported last_unsupported;
  u64 block_seq; /* interpreter runs logged */
  PsxDirtyBlockRecord block_last;
  s32 mixed_depth; /* compiled code entered from dispatches, nested (the cross-call probe reports it) */
} PsxDirtyDispatchDiag;
extern PsxDirtyDispatchDiag g_dirty_dispatch_diag;

#ifdef __cplusplus
}
#endif

#endif
