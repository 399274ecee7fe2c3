#include "core/device_events.h"

#include "core/device_services.h"
#include "core/interrupts.h"
#include "core/psx_cycles.h"
#include "core/psx_device_hooks.h"
#include "core/psx_video_timing.h"
#include "core/state.h"
#include "core/timers.h"

/* state: s_devices_synced_cycle (section 19, with psx_next_service_cycle).
   derived: s_events_stale and s_events_known (set again at boot and after a
   restore).
   diagnostics: s_next_watchdog, s_next_pc_sample (hooks without guest work). */
namespace {
u64 s_devices_synced_cycle;
/* An MMIO access may have moved a device's next event since the service
   point was last worked out. */
bool s_events_stale = true;
u64 s_next_watchdog;
u64 s_next_pc_sample;
bool s_scheduler_restored;

u32 to_irq_timers() {
  return timers_cycles_to_irq(0xFFFFFFFFu);
}
u32 to_irq_cdrom() {
  return g_psx_devices.cdrom_cycles_to_irq(0xFFFFFFFFu);
}
u32 to_irq_sio() {
  return g_psx_devices.sio_cycles_to_irq(0xFFFFFFFFu);
}
u32 to_event_dma() {
  return g_psx_devices.dma_cycles_to_internal_event();
}
void advance_cdrom(u32 cycles) {
  g_psx_devices.cdrom_advance(cycles);
}
void advance_dma(u32 cycles) {
  g_psx_devices.dma_advance(cycles);
}
void advance_sio(u32 cycles) {
  g_psx_devices.sio_advance(cycles);
}
void service_spu(u32) {
  psx_spu_sample_event_service();
}

/* An overdue VBlank waits on the card hold, which ends by the clock. */
bool vblank_answer_holds() {
  return interrupts_get_cycles_since_vblank() < g_psx_video_timing.vblank_cycles;
}
bool answer_holds() {
  return true;
}

/* A device event source: its next event in cycles from now (0xFFFFFFFF:
   none) and its step over a number of cycles. Between an answer and that
   event the answers of the VBlank clock (not overdue), the root counters,
   SIO and the SPU sample clock only count down with the devices' clock, so
   they are asked again only after a device step reaches an event (every
   source then) or after a device access that may have moved them
   (psx_devices_events_moved_for). The CD-ROM and DMA answers also follow the
   host (disc speed, drive state) and each other, so they have no holds test
   and are asked at every look. */
struct EventSource {
  const char *name;
  u32 bit; /* PSX_EVENTS_* */
  u32 (*cycles_to_next)(void);
  void (*service)(u32 cycles);
  bool (*holds)(void); /* whether the answer just given is kept */
};

/* In the order the sources are asked. */
enum : u32 { kVblank, kTimers, kCdrom, kDma, kSio, kSpu, kSourceCount };
constexpr EventSource kSources[kSourceCount] = {
    {"vblank", PSX_EVENTS_VBLANK, interrupts_cycles_to_vblank, interrupts_advance_cycles, vblank_answer_holds},
    {"timers", PSX_EVENTS_TIMERS, to_irq_timers, timers_advance, answer_holds},
    {"cdrom", PSX_EVENTS_CDROM, to_irq_cdrom, advance_cdrom, nullptr},
    {"dma", PSX_EVENTS_DMA, to_event_dma, advance_dma, nullptr},
    {"sio", PSX_EVENTS_SIO, to_irq_sio, advance_sio, answer_holds},
    {"spu", PSX_EVENTS_SPU, psx_spu_sample_event_cycles_to_next, service_spu, answer_holds},
};
constexpr bool bits_in_order() {
  for (u32 i = 0; i < kSourceCount; i++)
    if (kSources[i].bit != 1u << i) return false;
  return PSX_EVENTS_ALL == (1u << kSourceCount) - 1u;
}
static_assert(bits_in_order(), "one source per PSX_EVENTS_* bit, in bit order");

/* The order a device step services the sources in. The loops over the
   sources are unrolled so that every call through the table is direct. */
constexpr u32 kStepOrder[kSourceCount] = {kSio, kCdrom, kDma, kTimers, kVblank, kSpu};

/* The absolute cycle of each kept source's next event as last asked. */
u64 s_event_at[kSourceCount];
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
   0xFFFFFFFF. */
u32 next_device_event() {
  const u32 known = s_events_known;
  u32 kept = known;
  u64 at = kNoEvent;
#pragma GCC unroll 6
  for (u32 i = 0; i < kSourceCount; i++) {
    const EventSource &src = kSources[i];
    if (!src.holds) {
      at = earlier(at, event_at(src.cycles_to_next()));
      continue;
    }
    if (!(known & src.bit)) {
      s_event_at[i] = event_at(src.cycles_to_next());
      if (src.holds()) kept |= src.bit;
    }
    at = earlier(at, s_event_at[i]);
  }
  s_events_known = kept;
  if (at == kNoEvent) return 0xFFFFFFFFu;
  return at > psx_cycle_count ? (u32)(at - psx_cycle_count) : 1u;
}

void set_next_service(u32 next) {
  u32 ahead = next < 1 ? 1 : (next > PSX_SERVICE_HORIZON ? PSX_SERVICE_HORIZON : next);
  psx_next_service_cycle = psx_cycle_count + ahead;
}

/* One device step of k cycles. */
void device_step(u32 k) {
  psx_cycle_count += k;
#pragma GCC unroll 6
  for (u32 i : kStepOrder) kSources[i].service(k);
}

void visit_scheduler(PsxStateVisitor *v) {
  psx_state_u64(v, &psx_next_service_cycle);
  psx_state_u64(v, &s_devices_synced_cycle);
  if (psx_state_loading(v)) s_scheduler_restored = true;
}

const PsxStateSection kScheduler = {PSX_STATE_ID_SCHEDULER, "scheduler", 1, 1, visit_scheduler, nullptr};
}  // namespace

extern "C" u64 psx_devices_synced_cycle(void) {
  return s_devices_synced_cycle;
}

extern "C" void psx_devices_service_to_now(void) {
  if (psx_in_device_service) return;
  if (PSX_UNLIKELY(g_psx_cyc.plp_diag)) psx_plp_note_service();
  if (g_psx_cyc.render_pass_active) {
    psx_cycle_freeze_service();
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
  if (g_psx_cyc.render_pass_active) {
    psx_cycle_freeze_service();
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
  if (!s_events_stale && !g_psx_cyc.render_pass_active && !psx_in_device_service &&
      psx_cycle_count < psx_next_service_cycle)
    return;
  psx_devices_mmio_sync();
  s_events_stale = false;
}

extern "C" void psx_devices_step_each(u32 n) {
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
}

extern "C" void psx_devices_events_reset(void) {
  s_devices_synced_cycle = 0;
  s_events_stale = true;
  s_events_known = 0;
  s_next_watchdog = 0;
  s_next_pc_sample = 0;
  psx_state_register(&kScheduler);
}

extern "C" void psx_devices_events_resync(void) {
  if (!s_scheduler_restored) {
    psx_next_service_cycle = 0;
    s_devices_synced_cycle = psx_cycle_count;
  }
  s_scheduler_restored = false;
  s_events_stale = true;
  s_events_known = 0;
}
