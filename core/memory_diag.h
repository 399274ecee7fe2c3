/* Memory-bus diagnostics: access counters for reports (the idle and poll-loop
   skips read the store and MMIO counters as change detectors), outside the machine
   state. */
#ifndef MORV_CORE_MEMORY_DIAG_H
#define MORV_CORE_MEMORY_DIAG_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

extern u64 g_guest_store_count;
extern u64 g_mmio_access_count;
/* Reads of the interrupt status (the poll-loop skip counts them per pass). */
extern u64 g_mmio_status_reads;
extern u64 g_vblank_ack_count;

#ifdef __cplusplus
}
#endif

#endif
