/* The CPU record's sections: the 131 architectural words (id 1, the fixed
   layout of the machine-state image) and the timing fields behind them
   (id 18: load shadows, multiply/divide and GTE completion cycles). The
   machine owns the one record and binds it here at init. */
#ifndef MORV_CORE_STATE_CPU_H
#define MORV_CORE_STATE_CPU_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Binds the record and registers its two sections (idempotent). */
void psx_state_cpu_register(CPUState *ctx);
/* The bound record, or NULL before registration. */
CPUState *psx_state_cpu(void);
/* After a load: the timing fields keep what the load restored, or without
   a timing section take their defaults at the restored cycle count (every
   latency spent, no load in flight). */
void psx_state_cpu_resync_timing(CPUState *ctx);

#ifdef __cplusplus
}
#endif

#endif
