/* Idle-loop skip diagnostics: what was skipped, for reports. */
#ifndef MORV_CORE_PSX_IDLE_SKIP_DIAG_H
#define MORV_CORE_PSX_IDLE_SKIP_DIAG_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxIdleSkipDiag {
  u64 cycles;       /* skipped in all */
  u64 count;        /* skips */
  u32 last_pc;      /* the loop of the last skip */
  u32 last_quantum; /* its pass in cycles */
} PsxIdleSkipDiag;
extern PsxIdleSkipDiag g_idle_skip_diag;

#ifdef __cplusplus
}
#endif

#endif
