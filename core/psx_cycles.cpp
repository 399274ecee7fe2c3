/*
 * Keeps the guest clock and decides when the devices are serviced against it. Elapsed time can sit
 * in three places, the committed psx_cycle_count, the open batch and an optional local
 * accumulator, and psx_get_cycle_count adds them up. psx_advance_cycles_slow moves the committed
 * counter and starts device service once it reaches psx_next_service_cycle. The mode words in
 * g_psx_cyc are derived from switches set in several places, so code that changes one of those
 * inputs must call psx_cyc_mode_refresh afterwards. Boot, restore, cycle replay and the
 * render-pass freeze replace parts of this shared state.
 */
#include "core/psx_cycles.h"

#include <cstdlib>

#include "core/device_events.h"
#include "core/device_services.h"
#include "core/run_options.h"
#include "core/state.h"

namespace {
/* No generated block open and the load timing latch unread. */
constexpr PsxCycState initial_cyc() {
  // These are the words psx_cyc_mode_refresh would derive from this state: bb_defer 0 gives
  // gen_slow 1, the unread load_delay gives load_other 1, and load_mode combines the two.
  PsxCycState c{};
  c.gen_slow = 1;
  c.load_mode = 1;
  c.load_other = 1;
  c.load_delay = -1;
  return c;
}
}  // namespace

extern "C" {
u64 psx_cycle_count;
u64 psx_next_service_cycle;
int psx_in_device_service;
// constinit makes the state valid before any dynamic initialiser runs.
constinit PsxCycState g_psx_cyc = initial_cyc();
}

/* configuration: the bus's data-cache mode (memory tells every change). */
namespace {
int s_dcache_mode;
}  // namespace

extern "C" void psx_cyc_set_dcache_mode(int on) {
  s_dcache_mode = on ? 1 : 0;
  psx_cyc_mode_refresh();
}

// A zero word means its fast path may be taken. With bb_defer 1, load_delay 1 and every other
// input 0, gen_slow, load_other and load_mode are all 0; a poll_proof of 3 then makes load_other
// and load_mode 3 but leaves gen_slow 0. The order matters, since later words are built from
// earlier ones. For local_acc it is the pointer being set that counts, not the value it points to.
extern "C" void psx_cyc_mode_refresh(void) {
  g_psx_cyc.mode = (u32)(g_psx_cyc.ls_replay_active | g_psx_cyc.event_step_conservative | psx_in_device_service |
                         g_psx_cyc.plp_diag) |
                   (g_psx_cyc.local_acc ? 1u : 0u);
  g_psx_cyc.hooked =
      (u32)(g_psx_cyc.ls_mode | g_ds.recording | s_dcache_mode | g_psx_mem.store_trace | g_psx_mem.ram_read_watch_active);
  g_psx_cyc.gen_slow = g_psx_cyc.mode | (g_psx_cyc.bb_defer > 0 ? 0u : 1u);
  g_psx_cyc.load_other = g_psx_cyc.hooked | (g_psx_cyc.load_delay > 0 ? 0u : 1u) | g_psx_cyc.poll_proof;
  g_psx_cyc.load_mode = g_psx_cyc.gen_slow | g_psx_cyc.load_other;
}

/* state: psx_cycle_count (section 6). The batch and the local accumulator
   are committed at every safe point; g_psx_cyc.batch_limit is read only
   while a batch is open.
   derived: the mode words g_psx_cyc.mode .. g_psx_cyc.load_mode
   (psx_cyc_mode_refresh); psx_in_device_service and g_psx_cyc.bb_defer are
   0 outside device service and generated blocks.
   run-time latches: g_psx_cyc.event_step_conservative, g_psx_cyc.ls_replay_active and the
   render-pass freeze (s_freeze_*: never open at a safe point).
   diagnostics: s_net_pump_throttle and the cycle replay (netplay and
   lockstep). */
namespace {
u32 s_net_pump_throttle;
int s_cycle_replay_active;
u64 s_cycle_replay_live;
u64 s_freeze_start;
u64 s_freeze_limit;
PsxCycleOverrunFn s_freeze_overrun;

// The count restarts from 0 once it passes 0xFFFF, with any surplus dropped and whether or not
// netplay is active, so one large advance pumps at most once.
void net_throttle(u32 n) {
  s_net_pump_throttle += n;
  if (s_net_pump_throttle > 0xFFFFu) {
    s_net_pump_throttle = 0;
    if (psx_netplay_active()) psx_netplay_pump();
  }
}

void visit_cycles(PsxStateVisitor *v) {
  psx_state_u64(v, &psx_cycle_count);
}

const PsxStateSection kCycles = {PSX_STATE_ID_CYCLES, "cycles", 0, 0, visit_cycles, nullptr};
}  // namespace

// Stands in for device service while a render pass is frozen: the deadline is only pushed ahead.
// The budget is checked just when a deadline is reached, so an overrun can be noticed some time
// after it happens. A budget of 0 sets no limit.
extern "C" void psx_cycle_freeze_service(void) {
  psx_next_service_cycle = psx_cycle_count + PSX_SERVICE_HORIZON;
  if (s_freeze_limit && psx_cycle_count - s_freeze_start > s_freeze_limit && s_freeze_overrun) {
    PsxCycleOverrunFn fn = s_freeze_overrun;
    // Cleared before the call so that the callback runs at most once per freeze, even if it
    // advances cycles itself.
    s_freeze_overrun = nullptr;
    fn();
  }
}

extern "C" u64 psx_get_cycle_count(void) {
  return psx_cycle_count + g_psx_cyc.batch + (g_psx_cyc.local_acc ? *g_psx_cyc.local_acc : 0u);
}

// The order of the cases sets their priority. Under ls_replay_active the counter moves only
// between psx_cycle_replay_begin and psx_cycle_replay_end, and no device is serviced; a frozen
// render pass counts cycles but also leaves the devices and the netplay throttle alone.
extern "C" void psx_advance_cycles_slow(u32 n) {
  if (g_psx_cyc.ls_replay_active) {
    if (s_cycle_replay_active) psx_cycle_count += n;
    return;
  }
  if (n == 0) return;
  if (g_psx_cyc.render_pass_active) {
    psx_cycle_count += n;
    if (psx_cycle_count >= psx_next_service_cycle) psx_cycle_freeze_service();
    return;
  }
  if (g_psx_cyc.event_step_conservative) {
    psx_devices_step_each(n);
  } else {
    psx_cycle_count += n;
    // Cycles spent inside device service still count, but the flag stops them from starting a
    // nested service.
    if (!psx_in_device_service && psx_cycle_count >= psx_next_service_cycle) psx_devices_service_to_now();
  }
  net_throttle(n);
}

namespace {
/* diagnostics: the post-load probe's counters. */
PsxPlpCycleDiag s_plp;
}  // namespace

extern "C" void psx_plp_cycle_diag_set(int on) {
  // Counters are cleared on switching on only, so the results can still be read after switching
  // off.
  if (on) s_plp = PsxPlpCycleDiag{};
  g_psx_cyc.plp_diag = on ? 1 : 0;
  psx_cyc_mode_refresh();
}

extern "C" void psx_plp_cycle_diag_get(PsxPlpCycleDiag *out) {
  if (out) *out = s_plp;
}

extern "C" u32 psx_plp_cycle_diag_take_max_chunk(void) {
  const u32 max = s_plp.adv_max_chunk;
  s_plp.adv_max_chunk = 0;
  return max;
}

extern "C" void psx_plp_note_advance(u32 n) {
  s_plp.adv_calls++;
  s_plp.adv_sum += n;
  if (n > s_plp.adv_max_chunk) s_plp.adv_max_chunk = n;
}

extern "C" void psx_plp_note_service(void) {
  s_plp.svc_calls++;
}

extern "C" void psx_cycles_reset_for_boot(void) {
  g_psx_cyc.event_step_conservative = psx_run_options()->event_step_conservative ? 1 : 0;
  psx_cyc_loads_reset();
  // The accumulator belongs to whoever set the pointer, so it is emptied before the pointer is
  // dropped.
  if (g_psx_cyc.local_acc) *g_psx_cyc.local_acc = 0;
  g_psx_cyc.local_acc = nullptr;
  psx_cyc_mode_refresh();
  psx_cycle_count = 0;
  g_psx_cyc.batch = 0;
  g_psx_cyc.batch_limit = 0;
  g_psx_cyc.bb_defer = 0;
  psx_cyc_mode_refresh();
  psx_next_service_cycle = 0;
  psx_in_device_service = 0;
  psx_cyc_mode_refresh();
  psx_state_register(&kCycles);
  psx_devices_events_reset();
}

// Uncommitted cycles belong to the time before the restore and are thrown away; kept, they would
// be added to the restored counter.
extern "C" void psx_cycles_resync_after_restore(void) {
  if (g_psx_cyc.local_acc) *g_psx_cyc.local_acc = 0;
  g_psx_cyc.local_acc = nullptr;
  psx_cyc_mode_refresh();
  g_psx_cyc.batch = 0;
  g_psx_cyc.bb_defer = 0;
  psx_in_device_service = 0;
  psx_cyc_mode_refresh();
  /* An image without the scheduler and timing sections leaves the devices
     synced to the counter and every latency spent. */
  g_psx_cyc.batch_limit = 0;
  psx_devices_events_resync();
}

// Refuses, changing nothing, outside ls_replay_active or when a replay is already open, since a
// second begin would overwrite the saved live counter.
extern "C" int psx_cycle_replay_begin(u64 recorded) {
  if (!g_psx_cyc.ls_replay_active || s_cycle_replay_active) return 0;
  s_cycle_replay_live = psx_cycle_count;
  psx_cycle_count = recorded;
  psx_devices_events_moved_for(PSX_EVENTS_ALL);
  s_cycle_replay_active = 1;
  return 1;
}

extern "C" u64 psx_cycle_replay_end(void) {
  u64 replayed = psx_cycle_count;
  if (s_cycle_replay_active) {
    psx_cycle_count = s_cycle_replay_live;
    s_cycle_replay_active = 0;
    psx_devices_events_moved_for(PSX_EVENTS_ALL);
  }
  return replayed;
}

// Freezes do not nest. Cycles run during the pass are undone at its end: with the counter at 1000
// and a batch of 40, a pass that advances 500 reaches 1500, then psx_cycle_freeze_end puts back
// 1000 and 40.
extern "C" int psx_cycle_freeze_begin(CycleFreezeCheckpoint *cp, u64 budget, PsxCycleOverrunFn overrun) {
  if (!cp || g_psx_cyc.render_pass_active) return 0;
  cp->counter = psx_cycle_count;
  cp->next_service = psx_next_service_cycle;
  cp->batch = g_psx_cyc.batch;
  cp->batch_limit = g_psx_cyc.batch_limit;
  cp->acc = g_psx_cyc.local_acc;
  cp->acc_value = g_psx_cyc.local_acc ? *g_psx_cyc.local_acc : 0;
  cp->in_service = (u32)psx_in_device_service;
  cp->bb_defer = g_psx_cyc.bb_defer;
  s_freeze_start = psx_cycle_count;
  psx_next_service_cycle = psx_cycle_count + PSX_SERVICE_HORIZON;
  g_psx_cyc.batch = 0;
  g_psx_cyc.batch_limit = 0;
  g_psx_cyc.local_acc = nullptr;
  psx_cyc_mode_refresh();
  psx_in_device_service = 0;
  psx_cyc_mode_refresh();
  s_freeze_limit = budget;
  s_freeze_overrun = overrun;
  g_psx_cyc.render_pass_active = 1;
  psx_devices_events_moved_for(PSX_EVENTS_ALL);
  return 1;
}

extern "C" void psx_cycle_freeze_end(CycleFreezeCheckpoint *cp) {
  g_psx_cyc.render_pass_active = 0;
  psx_devices_events_moved_for(PSX_EVENTS_ALL);
  s_freeze_limit = 0;
  s_freeze_overrun = nullptr;
  // Without a checkpoint the freeze still ends, but the counters stay where the pass left them.
  if (!cp) return;
  psx_cycle_count = cp->counter;
  psx_next_service_cycle = cp->next_service;
  g_psx_cyc.batch = cp->batch;
  g_psx_cyc.batch_limit = cp->batch_limit;
  g_psx_cyc.local_acc = cp->acc;
  // Writes through the saved pointer, so the accumulator must outlive the freeze.
  if (cp->acc) *cp->acc = cp->acc_value;
  psx_in_device_service = (int)cp->in_service;
  g_psx_cyc.bb_defer = cp->bb_defer;
  // Has to come last, as local_acc, psx_in_device_service and bb_defer all feed the mode words.
  psx_cyc_mode_refresh();
}

/* The starvation watchdog and PC sampler have no work in this system. */
extern "C" void psx_cycles_watchdog_fire(void) {}
extern "C" void psx_cycles_pc_sample_fire(void) {}
