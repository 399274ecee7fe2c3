/* Emulated time: the committed 64-bit cycle count, the open batch that
   generated code charges into, and the device scheduler's next service point. */
#ifndef MORV_CORE_PSX_CYCLES_H
#define MORV_CORE_PSX_CYCLES_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

extern u64 psx_cycle_count;
extern u64 psx_next_service_cycle;
extern u32 g_psx_cyc_batch;
extern u32 g_psx_cyc_batch_limit;
extern u32 *g_psx_cyc_local_acc;
extern s32 g_psx_cyc_bb_defer;
extern int psx_in_device_service;

/* Full current time: committed count + open batch + installed accumulator. */
u64 psx_get_cycle_count(void);

#ifdef __cplusplus
}
#endif

#endif
