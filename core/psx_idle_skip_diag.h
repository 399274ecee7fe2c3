/* Idle-loop skip diagnostics: what was skipped, for reports. */
#ifndef MORV_CORE_PSX_IDLE_SKIP_DIAG_H
#define MORV_CORE_PSX_IDLE_SKIP_DIAG_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

extern u64 g_idle_skip_cycles;
extern u64 g_idle_skip_count;
extern u32 g_idle_skip_last_pc;
extern u32 g_idle_skip_last_quantum;

#ifdef __cplusplus
}
#endif

#endif
