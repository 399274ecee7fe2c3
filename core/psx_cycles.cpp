#include "core/psx_cycles.h"

extern "C" {
u64 psx_cycle_count;
u64 psx_next_service_cycle;
u32 g_psx_cyc_batch;
u32 g_psx_cyc_batch_limit;
u32 *g_psx_cyc_local_acc;
s32 g_psx_cyc_bb_defer;
int psx_in_device_service;
}

extern "C" u64 psx_get_cycle_count(void) {
  return psx_cycle_count + g_psx_cyc_batch + (g_psx_cyc_local_acc ? *g_psx_cyc_local_acc : 0u);
}
