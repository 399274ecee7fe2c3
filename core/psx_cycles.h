/* Emulated time: the committed 64-bit cycle count, the open batch that
   generated code charges into, and the device scheduler that advances every
   timed device up to the count without jumping over a device event. The
   charging helpers themselves are in core/psx_cyc_inline.h. */
#ifndef MORV_CORE_PSX_CYCLES_H
#define MORV_CORE_PSX_CYCLES_H

#include "core/cpu_state.h"
#include "core/psx_cyc_inline.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_CPU_HZ 33868800u
#define PSX_SERVICE_HORIZON 0x4000u

/* Full current time: committed count + open batch + installed accumulator. */
u64 psx_get_cycle_count(void);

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
void psx_advance_cycles_slow(u32 cycles);

/* Power-on state of the counter and the cycle core; takes the run options
   event_step_conservative, load_delay, mmio_wait and poll_proof. */
void psx_cycles_reset_for_boot(void);
/* Drops the latched load timing options (read again at the next load). */
void psx_cyc_loads_reset(void);
void psx_cycles_resync_after_restore(CPUState *ctx);
u64 psx_devices_synced_cycle(void);

/* Cycle replay for lockstep shadow comparison. */
int psx_cycle_replay_begin(u64 recorded);
u64 psx_cycle_replay_end(void);

/* Time freeze around a render pass: everything charged during the pass is
   discarded at its end. */
typedef void (*PsxCycleOverrunFn)(void);
typedef struct CycleFreezeCheckpoint {
  u64 counter;
  u64 next_service;
  u32 batch;
  u32 batch_limit;
  u32 *acc;
  u32 acc_value;
  u32 in_service;
  s32 bb_defer;
} CycleFreezeCheckpoint;
int psx_cycle_freeze_begin(CycleFreezeCheckpoint *cp, u64 budget, PsxCycleOverrunFn overrun);
void psx_cycle_freeze_end(CycleFreezeCheckpoint *cp);

void psx_cycles_watchdog_fire(void);
void psx_cycles_pc_sample_fire(void);

#ifdef __cplusplus
}
#endif

#endif
