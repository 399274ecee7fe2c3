/* Raw machine-state images kept in the snapshot ring by tick. */
#ifndef MORV_NETPLAY_NETPLAY_SNAP_RING_H
#define MORV_NETPLAY_NETPLAY_SNAP_RING_H

#include <stdint.h>

#include "core/cpu_state.h"
#include "net/zib_snap_ring.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Serialises the whole machine (uncompressed) and stores it for `tick`,
   replacing a snapshot of the same tick; 1 when the ring took it. */
int netplay_snap_ring_save(ZibSnapRing *ring, uint32_t tick, const CPUState *cpu, uint32_t bios_id, uint32_t entry_pc);
/* Applies the snapshot of `tick` (it stays in the ring); the loader's result,
   0 when there is none. A rejected image leaves the machine as it was. */
int netplay_snap_ring_load(ZibSnapRing *ring, uint32_t tick, CPUState *cpu, uint32_t bios_id, uint32_t entry_pc);

#ifdef __cplusplus
}
#endif

#endif
