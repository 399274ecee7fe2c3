/* Interrupt-controller diagnostics: counters for reports, outside the
   machine state. */
#ifndef MORV_CORE_INTERRUPTS_DIAG_H
#define MORV_CORE_INTERRUPTS_DIAG_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

extern u64 g_vblank_raise_count;
extern u64 g_spu_sample_service_pumps;
extern u64 g_spu_sample_deferred_mismatches; /* committed count on a boundary the full time was not */

#ifdef __cplusplus
}
#endif

#endif
