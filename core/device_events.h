/* The device event scheduler: advances every timed device up to the cycle
   count without jumping over a device event, asking the event sources for
   their next events and stepping the devices in one fixed order. */
#ifndef MORV_CORE_DEVICE_EVENTS_H
#define MORV_CORE_DEVICE_EVENTS_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The farthest the service point is set ahead of the count. */
#define PSX_SERVICE_HORIZON 0x4000u

void psx_devices_service_to_now(void);
void psx_devices_mmio_sync(void);
/* psx_devices_mmio_sync for an access that sees only what device events
   change (the interrupt registers): nothing to do while no event is due and
   no access has moved one since the service point was set. */
void psx_devices_mmio_sync_events(void);
/* A device's next event moved outside an MMIO access's sync. */
void psx_devices_events_moved(void);
/* Device event sources, as bits of psx_devices_events_moved_for. */
#define PSX_EVENTS_VBLANK 0x01u
#define PSX_EVENTS_TIMERS 0x02u
#define PSX_EVENTS_CDROM 0x04u
#define PSX_EVENTS_DMA 0x08u
#define PSX_EVENTS_SIO 0x10u
#define PSX_EVENTS_SPU 0x20u
#define PSX_EVENTS_ALL 0x3Fu
/* A device access is done: the next events of these sources may have moved
   (the scheduler asks them again). Every access must report what it touched. */
void psx_devices_events_moved_for(u32 sources);
u64 psx_devices_synced_cycle(void);

/* Conservative stepping: n cycles one device step at a time, the scheduled
   interrupt events serviced after each. */
void psx_devices_step_each(u32 n);
/* Power-on state of the scheduler; registers its state section. */
void psx_devices_events_reset(void);
/* After a restore: an image without the scheduler section leaves the
   devices synced to the counter. */
void psx_devices_events_resync(void);

#ifdef __cplusplus
}
#endif

#endif
