#include "core/psx_cycles.h"

#include <cstdlib>

#include "core/device_services.h"
#include "core/interpreter.h"
#include "core/interrupts.h"
#include "core/machine/run_options.h"
#include "core/machine/state.h"
#include "core/machine/state_cpu.h"
#include "core/memory.h"
#include "core/psx_idle_exact.h"
#include "core/psx_idle_skip.h"
#include "core/psx_poll_skip.h"
#include "core/psx_video_timing.h"
#include "core/timers.h"

extern "C" {
u64 psx_cycle_count;
u64 psx_next_service_cycle;
u32 g_psx_cyc_batch;
u32 g_psx_cyc_batch_limit;
u32 *g_psx_cyc_local_acc;
s32 g_psx_cyc_bb_defer;
int psx_in_device_service;
int g_event_step_conservative;
int g_ls_replay_active;
int g_psx_render_pass_active;
u32 g_psx_cyc_mode;
u32 g_psx_cyc_hooked;
u32 g_psx_cyc_gen_slow = 1;
u32 g_psx_cyc_load_mode = 1;
u32 g_psx_cyc_load_other = 1;
}

extern "C" void psx_cyc_mode_refresh(void) {
  g_psx_cyc_mode =
      (u32)(g_ls_replay_active | g_event_step_conservative | psx_in_device_service) | (g_psx_cyc_local_acc ? 1u : 0u);
  g_psx_cyc_hooked =
      (u32)(g_ls_mode | g_ds_recording | memory_dcache_mode() | g_psx_store_trace | g_ram_read_watch_active);
  g_psx_cyc_gen_slow = g_psx_cyc_mode | (g_psx_cyc_bb_defer > 0 ? 0u : 1u);
  g_psx_cyc_load_other = g_psx_cyc_hooked | (g_psx_load_delay > 0 ? 0u : 1u) | g_psx_poll_proof;
  g_psx_cyc_load_mode = g_psx_cyc_gen_slow | g_psx_cyc_load_other;
}

/* state: psx_cycle_count (section 6); psx_next_service_cycle and
   s_devices_synced_cycle (section 19). The batch and the local accumulator
   are committed at every safe point; g_psx_cyc_batch_limit is read only
   while a batch is open.
   derived: the mode words g_psx_cyc_mode .. g_psx_cyc_load_mode
   (psx_cyc_mode_refresh); s_events_stale (set again at boot and after a
   restore); psx_in_device_service and g_psx_cyc_bb_defer are
   0 outside device service and generated blocks.
   run-time latches: g_event_step_conservative, g_ls_replay_active and the
   render-pass freeze (s_freeze_*: never open at a safe point).
   diagnostics: s_next_watchdog, s_next_pc_sample (hooks without guest work),
   s_net_pump_throttle and the cycle replay (netplay and lockstep). */
namespace {
u64 s_devices_synced_cycle;
/* An MMIO access may have moved a device's next event since the service
   point was last worked out. */
bool s_events_stale = true;
u64 s_next_watchdog;
u64 s_next_pc_sample;
u32 s_net_pump_throttle;
int s_cycle_replay_active;
u64 s_cycle_replay_live;
u64 s_freeze_start;
u64 s_freeze_limit;
PsxCycleOverrunFn s_freeze_overrun;

/* During a render pass nothing is advanced: the service point only moves on
   and the pass's budget is checked. */
void freeze_service_rule() {
  psx_next_service_cycle = psx_cycle_count + PSX_SERVICE_HORIZON;
  if (s_freeze_limit && psx_cycle_count - s_freeze_start > s_freeze_limit && s_freeze_overrun) {
    PsxCycleOverrunFn fn = s_freeze_overrun;
    s_freeze_overrun = nullptr;
    fn();
  }
}

/* The six event sources, each with the absolute cycle of its next event as
   last asked. Between an answer and that event the answers of the VBlank
   clock (not overdue), the root counters, SIO and the SPU sample clock only
   count down with the devices' clock, so they are asked again only after a
   device step reaches an event (every source then) or after a device access
   that may have moved them (psx_devices_events_moved_for). The CD-ROM and
   DMA answers also follow the host (disc speed, drive state) and each other,
   so they are asked at every look. */
enum : u32 { kVblank, kTimers, kSio, kSpu, kKept };
u64 s_event_at[kKept];
u32 s_events_known; /* PSX_EVENTS_* bits of the sources whose s_event_at holds */

/* An answer this far ahead is beyond any catch-up: kept as "no event". */
constexpr u32 kFarAnswer = 0x80000000u;
constexpr u64 kNoEvent = ~0ull;

u64 event_at(u32 answer) {
  return answer >= kFarAnswer ? kNoEvent : psx_cycle_count + (answer == 0 ? 1u : answer);
}

u64 earlier(u64 a, u64 b) {
  return b < a ? b : a;
}

/* Cycles to the nearest device event; a 0 answer counts as 1, no event is
   0xFFFFFFFF. The sources are asked in the fixed order VBlank, root
   counters, CD-ROM, DMA, SIO, SPU. */
u32 next_device_event() {
  const u32 known = s_events_known;
  u32 kept = known;
  if (!(known & PSX_EVENTS_VBLANK)) {
    s_event_at[kVblank] = event_at(interrupts_cycles_to_vblank());
    /* An overdue VBlank waits on the card hold, which ends by the clock. */
    if (interrupts_get_cycles_since_vblank() < g_psx_vblank_cycles) kept |= PSX_EVENTS_VBLANK;
  }
  if (!(known & PSX_EVENTS_TIMERS)) {
    s_event_at[kTimers] = event_at(timers_cycles_to_irq(0xFFFFFFFFu));
    kept |= PSX_EVENTS_TIMERS;
  }
  u64 at = earlier(s_event_at[kVblank], s_event_at[kTimers]);
  at = earlier(at, event_at(cdrom_cycles_to_irq(0xFFFFFFFFu)));
  at = earlier(at, event_at(dma_cycles_to_internal_event()));
  if (!(known & PSX_EVENTS_SIO)) {
    s_event_at[kSio] = event_at(sio_cycles_to_irq(0xFFFFFFFFu));
    kept |= PSX_EVENTS_SIO;
  }
  if (!(known & PSX_EVENTS_SPU)) {
    s_event_at[kSpu] = event_at(psx_spu_sample_event_cycles_to_next());
    kept |= PSX_EVENTS_SPU;
  }
  s_events_known = kept;
  at = earlier(at, earlier(s_event_at[kSio], s_event_at[kSpu]));
  if (at == kNoEvent) return 0xFFFFFFFFu;
  return at > psx_cycle_count ? (u32)(at - psx_cycle_count) : 1u;
}

void set_next_service(u32 next) {
  u32 ahead = next < 1 ? 1 : (next > PSX_SERVICE_HORIZON ? PSX_SERVICE_HORIZON : next);
  psx_next_service_cycle = psx_cycle_count + ahead;
}

/* One device step of k cycles, in the fixed device order. */
void device_step(u32 k) {
  psx_cycle_count += k;
  sio_advance(k);
  cdrom_advance(k);
  dma_advance(k);
  timers_advance(k);
  interrupts_advance_cycles(k);
  psx_spu_sample_event_service();
}

void net_throttle(u32 n) {
  s_net_pump_throttle += n;
  if (s_net_pump_throttle > 0xFFFFu) {
    s_net_pump_throttle = 0;
    if (psx_netplay_active()) psx_netplay_pump();
  }
}
}  // namespace

namespace {
bool s_scheduler_restored;

void visit_cycles(PsxStateVisitor *v) {
  psx_state_u64(v, &psx_cycle_count);
}

void visit_scheduler(PsxStateVisitor *v) {
  psx_state_u64(v, &psx_next_service_cycle);
  psx_state_u64(v, &s_devices_synced_cycle);
  if (psx_state_loading(v)) s_scheduler_restored = true;
}

const PsxStateSection kCycles = {PSX_STATE_ID_CYCLES, "cycles", 0, 0, visit_cycles, nullptr};
const PsxStateSection kScheduler = {PSX_STATE_ID_SCHEDULER, "scheduler", 1, 1, visit_scheduler, nullptr};
}  // namespace

extern "C" u64 psx_get_cycle_count(void) {
  return psx_cycle_count + g_psx_cyc_batch + (g_psx_cyc_local_acc ? *g_psx_cyc_local_acc : 0u);
}

extern "C" u64 psx_devices_synced_cycle(void) {
  return s_devices_synced_cycle;
}

extern "C" void psx_devices_service_to_now(void) {
  if (psx_in_device_service) return;
  if (g_psx_render_pass_active) {
    freeze_service_rule();
    return;
  }
  const u64 target = psx_cycle_count;
  psx_in_device_service = 1;
  psx_cyc_mode_refresh();
  if (s_devices_synced_cycle < target) {
    psx_cycle_count = s_devices_synced_cycle;
    interrupts_service_scheduled_events();
    while (psx_cycle_count < target) {
      u32 next = next_device_event();
      u64 rem64 = target - psx_cycle_count;
      u32 remaining = rem64 > 0xFFFFFFFFu ? 0xFFFFFFFFu : (u32)rem64;
      if (next <= remaining) {
        if (next > 1) device_step(next - 1);
        device_step(1);
        s_events_known = 0; /* an event fell due: any source may have moved */
      } else {
        device_step(remaining);
      }
      interrupts_service_scheduled_events();
    }
    s_devices_synced_cycle = target;
  }
  u32 next = next_device_event();
  psx_in_device_service = 0;
  psx_cyc_mode_refresh();
  set_next_service(next);
  s_events_stale = false;
  if (target >= s_next_watchdog) {
    s_next_watchdog = target + 0x10000u;
    psx_cycles_watchdog_fire();
    if (psx_netplay_active()) psx_netplay_pump();
  }
  if (target >= s_next_pc_sample) {
    s_next_pc_sample = target + 0x100000u;
    psx_cycles_pc_sample_fire();
  }
}

extern "C" void psx_devices_mmio_sync(void) {
  psx_cyc_batch_flush();
  if (g_psx_render_pass_active) {
    freeze_service_rule();
    return;
  }
  if (s_devices_synced_cycle != psx_cycle_count) {
    if (!psx_in_device_service) psx_devices_service_to_now();
  } else {
    set_next_service(next_device_event());
  }
  s_events_stale = true;
}

extern "C" void psx_devices_events_moved(void) {
  s_events_stale = true;
  s_events_known = 0;
}

extern "C" void psx_devices_events_moved_for(u32 sources) {
  s_events_known &= ~sources;
}

extern "C" void psx_devices_mmio_sync_events(void) {
  psx_cyc_batch_flush();
  if (!s_events_stale && !g_psx_render_pass_active && !psx_in_device_service &&
      psx_cycle_count < psx_next_service_cycle)
    return;
  psx_devices_mmio_sync();
  s_events_stale = false;
}

extern "C" void psx_advance_cycles_slow(u32 n) {
  if (g_ls_replay_active) {
    if (s_cycle_replay_active) psx_cycle_count += n;
    return;
  }
  if (n == 0) return;
  if (g_psx_render_pass_active) {
    psx_cycle_count += n;
    if (psx_cycle_count >= psx_next_service_cycle) freeze_service_rule();
    return;
  }
  if (g_event_step_conservative) {
    const int was_in_service = psx_in_device_service;
    psx_in_device_service = 1;
    psx_cyc_mode_refresh();
    interrupts_service_scheduled_events();
    for (u32 i = 0; i < n; i++) {
      device_step(1);
      interrupts_service_scheduled_events();
    }
    psx_in_device_service = was_in_service;
    psx_cyc_mode_refresh();
    psx_next_service_cycle = 0;
    s_devices_synced_cycle = psx_cycle_count;
    s_events_known = 0;
  } else {
    psx_cycle_count += n;
    if (!psx_in_device_service && psx_cycle_count >= psx_next_service_cycle) psx_devices_service_to_now();
  }
  net_throttle(n);
}

extern "C" void psx_cycles_reset_for_boot(void) {
  g_event_step_conservative = psx_run_options()->event_step_conservative ? 1 : 0;
  psx_cyc_loads_reset();
  if (g_psx_cyc_local_acc) *g_psx_cyc_local_acc = 0;
  g_psx_cyc_local_acc = nullptr;
  psx_cyc_mode_refresh();
  psx_cycle_count = 0;
  g_psx_cyc_batch = 0;
  g_psx_cyc_batch_limit = 0;
  g_psx_cyc_bb_defer = 0;
  psx_cyc_mode_refresh();
  s_devices_synced_cycle = 0;
  psx_next_service_cycle = 0;
  s_events_stale = true;
  s_events_known = 0;
  s_next_watchdog = 0;
  s_next_pc_sample = 0;
  psx_in_device_service = 0;
  psx_cyc_mode_refresh();
  psx_state_register(&kCycles);
  psx_state_register(&kScheduler);
  psx_idle_skip_register_state();
}

extern "C" void psx_cycles_resync_after_restore(CPUState *ctx) {
  if (g_psx_cyc_local_acc) *g_psx_cyc_local_acc = 0;
  g_psx_cyc_local_acc = nullptr;
  psx_cyc_mode_refresh();
  g_psx_cyc_batch = 0;
  g_psx_cyc_bb_defer = 0;
  psx_in_device_service = 0;
  psx_cyc_mode_refresh();
  /* An image without the scheduler and timing sections leaves the devices
     synced to the counter and every latency spent. */
  g_psx_cyc_batch_limit = 0;
  if (!s_scheduler_restored) {
    psx_next_service_cycle = 0;
    s_devices_synced_cycle = psx_cycle_count;
  }
  s_scheduler_restored = false;
  s_events_stale = true;
  s_events_known = 0;
  psx_idle_skip_resync();
  psx_poll_skip_forget();
  psx_idle_exact_forget();
  dirty_ram_ld_delay_discard();
  if (ctx && !psx_state_cpu_take_timing_restored()) {
    ctx->muldiv_ready = psx_cycle_count;
    ctx->gte_ready = psx_cycle_count;
    for (u8 &a : ctx->read_absorb) a = 0;
    ctx->read_absorb_which = 0;
    ctx->read_fudge = PSX_LD_NONE;
    ctx->ld_which = PSX_LD_NONE;
    ctx->ld_absorb = 0;
  }
}

extern "C" int psx_cycle_replay_begin(u64 recorded) {
  if (!g_ls_replay_active || s_cycle_replay_active) return 0;
  s_cycle_replay_live = psx_cycle_count;
  psx_cycle_count = recorded;
  s_events_known = 0;
  s_cycle_replay_active = 1;
  return 1;
}

extern "C" u64 psx_cycle_replay_end(void) {
  u64 replayed = psx_cycle_count;
  if (s_cycle_replay_active) {
    psx_cycle_count = s_cycle_replay_live;
    s_cycle_replay_active = 0;
    s_events_known = 0;
  }
  return replayed;
}

extern "C" int psx_cycle_freeze_begin(CycleFreezeCheckpoint *cp, u64 budget, PsxCycleOverrunFn overrun) {
  if (!cp || g_psx_render_pass_active) return 0;
  cp->counter = psx_cycle_count;
  cp->next_service = psx_next_service_cycle;
  cp->batch = g_psx_cyc_batch;
  cp->batch_limit = g_psx_cyc_batch_limit;
  cp->acc = g_psx_cyc_local_acc;
  cp->acc_value = g_psx_cyc_local_acc ? *g_psx_cyc_local_acc : 0;
  cp->in_service = (u32)psx_in_device_service;
  cp->bb_defer = g_psx_cyc_bb_defer;
  s_freeze_start = psx_cycle_count;
  psx_next_service_cycle = psx_cycle_count + PSX_SERVICE_HORIZON;
  g_psx_cyc_batch = 0;
  g_psx_cyc_batch_limit = 0;
  g_psx_cyc_local_acc = nullptr;
  psx_cyc_mode_refresh();
  psx_in_device_service = 0;
  psx_cyc_mode_refresh();
  s_freeze_limit = budget;
  s_freeze_overrun = overrun;
  g_psx_render_pass_active = 1;
  s_events_known = 0;
  return 1;
}

extern "C" void psx_cycle_freeze_end(CycleFreezeCheckpoint *cp) {
  g_psx_render_pass_active = 0;
  s_events_known = 0;
  s_freeze_limit = 0;
  s_freeze_overrun = nullptr;
  if (!cp) return;
  psx_cycle_count = cp->counter;
  psx_next_service_cycle = cp->next_service;
  g_psx_cyc_batch = cp->batch;
  g_psx_cyc_batch_limit = cp->batch_limit;
  g_psx_cyc_local_acc = cp->acc;
  if (cp->acc) *cp->acc = cp->acc_value;
  psx_in_device_service = (int)cp->in_service;
  g_psx_cyc_bb_defer = cp->bb_defer;
  psx_cyc_mode_refresh();
}

/* The starvation watchdog and PC sampler have no work in this system. */
extern "C" void psx_cycles_watchdog_fire(void) {}
extern "C" void psx_cycles_pc_sample_fire(void) {}
