/* Interrupt-controller diagnostics: counters for reports, outside the
   machine state. */
#ifndef MORV_CORE_INTERRUPTS_DIAG_H
#define MORV_CORE_INTERRUPTS_DIAG_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxInterruptsDiag {
  u64 vblank_raises;
  u64 spu_sample_service_pumps;
  u64 spu_sample_deferred_mismatches; /* committed count on a boundary the full time was not */
} PsxInterruptsDiag;
extern PsxInterruptsDiag g_interrupts_diag;

#ifdef __cplusplus
}
#endif

#endif
