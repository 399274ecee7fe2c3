/* Memory-bus diagnostics: access counters for reports (the idle and poll-loop
   skips read the store and MMIO counters as change detectors), outside the machine
   state. */
#ifndef MORV_CORE_MEMORY_DIAG_H
#define MORV_CORE_MEMORY_DIAG_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxMemoryDiag {
  u64 guest_stores;
  u64 mmio_accesses;
  u64 mmio_status_reads; /* reads of the interrupt status (the poll-loop skip counts them per pass) */
  u64 vblank_acks;
} PsxMemoryDiag;
extern PsxMemoryDiag g_memory_diag;

#ifdef __cplusplus
}
#endif

#endif
