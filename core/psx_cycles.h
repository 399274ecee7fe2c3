/* Emulated time: the committed 64-bit cycle count, the open batch that
   generated code charges into, and the render-pass time freeze. The charging
   helpers themselves are in core/psx_cyc_inline.h; the device event
   scheduler is in core/device_events.h. */
#ifndef MORV_CORE_PSX_CYCLES_H
#define MORV_CORE_PSX_CYCLES_H

#include "core/cpu_state.h"
#include "core/psx_cyc_inline.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_CPU_HZ 33868800u

/* Full current time: committed count + open batch + installed accumulator. */
u64 psx_get_cycle_count(void);

void psx_advance_cycles_slow(u32 cycles);
/* The bus's data-cache mode (loads then take the slow path), told by the
   bus at every change of cache control. */
void psx_cyc_set_dcache_mode(int on);
/* The service rule while a render pass freezes time: the service point only
   moves on and the pass's budget is checked. */
void psx_cycle_freeze_service(void);

/* Power-on state of the counter and the cycle core; takes the run options
   event_step_conservative, load_delay, mmio_wait and poll_proof. The idle
   skip registers its section after it (psx_idle_skip_register_state). */
void psx_cycles_reset_for_boot(void);
/* Drops the latched load timing options (read again at the next load). */
void psx_cyc_loads_reset(void);
/* After a load: the open batch and accumulator dropped, the device events
   synced to the restored counter. */
void psx_cycles_resync_after_restore(void);

/* The post-load probe's cycle-core counters: while switched on, each
   committed advance (its count, cycles and largest chunk) and each device
   service run. Switching on zeroes them. */
typedef struct PsxPlpCycleDiag {
  u64 adv_calls, adv_sum, svc_calls;
  u32 adv_max_chunk;
} PsxPlpCycleDiag;
void psx_plp_cycle_diag_set(int on);
void psx_plp_cycle_diag_get(PsxPlpCycleDiag *out);
/* The largest chunk since the last call, then 0. */
u32 psx_plp_cycle_diag_take_max_chunk(void);
void psx_plp_note_service(void);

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
