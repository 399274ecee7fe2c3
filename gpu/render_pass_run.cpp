// The render pass as mods call it: status, planning, the pass itself with
// its checkpoint, cycle freeze, store sandbox and guest-cycle watchdog, and
// the statistics and fault notes.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "config/host_options.h"
#include "core/data_shards.h"
#include "core/memory.h"
#include "core/psx_cycles.h"
#include "core/psx_generated.h"
#include "core/psx_irq_check.h"
#include "core/psx_lockstep.h"
#include "core/psx_netplay_hooks.h"
#include "devices/dma.h"
#include "gpu/gpu_services.h"
#include "gpu/render_pass.h"
#include "gpu/render_pass_checkpoint.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "util/psx_log.h"

namespace {

// Both the default budget and the ceiling. The host option can only lower it: 1000000 is taken,
// while 0 or 9000000 leaves the default.
constexpr u64 kWatchdogCycles = 8000000ull;
// Compared with leaks plus watchdog hits. Leaks are added by their number, so one pass with eight
// of them reaches the limit alone.
constexpr u32 kFaultLimit = 8;

struct Driver {
  RenderPassStats st{};
  u64 dropped[6] = {};
  // Set by a plan that granted phases and consumed by the first pass that begins after it.
  bool open_generation = false;
  u32 plan_serial = 0;
  u32 period = 1;
  bool open = false;
  // The restore of the last pass, reusable while nothing ran since.
  bool restore_done = false;
  // Fingerprint of the machine after the last restore: plan serial, cycle count and store count.
  // If the three still match, nothing ran in between.
  u32 restore_serial = 0;
  u64 restore_cycles = 0, restore_stores = 0;
  bool disabled_said = false;
  // The abort point, armed while the pass function runs.
  std::jmp_buf abort_to;
  // `on_watchdog` may jump only while this is set; outside that window `abort_to` refers to a
  // frame that has returned.
  volatile bool armed = false;
  char detail[193] = {};
  // -1 until the option has been read, then 0 or 1. `psx_mod_render_pass` reads the field directly
  // once `verify_on` has filled it.
  int verify = -1;
  u64 watchdog = 0;
  double ms_per_tick = 0;
};

Driver s_d;

bool verify_on() {
  if (s_d.verify < 0) s_d.verify = psx_host_options()->render_pass_verify ? 1 : 0;
  return s_d.verify == 1;
}

u64 watchdog_cycles() {
  if (s_d.watchdog == 0) {
    s_d.watchdog = kWatchdogCycles;
    const unsigned n = psx_host_options()->render_pass_watchdog;
    if (n && n < kWatchdogCycles) {
      s_d.watchdog = n;
      psx_log(PSX_LOG_INFO, "morvathen: render pass watchdog lowered to %u guest cycles (PSX_RENDER_PASS_WATCHDOG)\n",
              n);
    }
  }
  return s_d.watchdog;
}

// An average of 0 means no sample yet, so the first sample is taken whole. After that 2.0 with a
// new 4.0 becomes 2.2.
double ema(double old, double sample) {
  return old == 0.0 ? sample : 0.1 * sample + 0.9 * old;
}

double now_ms() {
  // Worked out on first use; the cost note at the end of a pass divides by it and relies on an
  // earlier call here.
  if (s_d.ms_per_tick == 0) s_d.ms_per_tick = 1000.0 / (double)gl_renderer_perf_frequency();
  return (double)gl_renderer_perf_ticks() * s_d.ms_per_tick;
}

void on_watchdog() {
  ++s_d.st.watchdog;
  s_d.st.watchdog_fired = 1;
  if (s_d.armed) {
    // Cleared before the jump, so a second expiry cannot jump again. The jump drops the frames of
    // the pass function without running their exits; the checkpoint repairs the depths they leave
    // behind.
    s_d.armed = false;
    std::longjmp(s_d.abort_to, 1);
  }
}

// Every store of the pass: RAM and the scratchpad written, the drawing
// ports and a few DMA and interrupt registers forwarded, the rest dropped.
void pass_store(u32 address, u32 value, int width, int isolated) {
  RenderPassStoreCtx ctx{memory_get_ram_ptr(), memory_get_ram_bytes(), memory_get_scratchpad_ptr(), 1024,
                         isolated, memory_device_write};
  const int cls = render_pass_store_to(&ctx, address, value, width);
  // Results 0 to 5 are the kinds of dropped store and index the counters; other results are not
  // counted.
  if (cls >= 0 && cls < 6) ++s_d.dropped[cls];
}

// Cycles owed by native code are settled before the pass; during it there
// is nothing to settle, and the hook keeps every store off the RAM fast path.
void no_flush() {}

void note_fault(const char *reason) {
  ++s_d.st.aborted;
  // Only the first four rollbacks are logged, while the counter goes on.
  if (s_d.st.aborted <= 4)
    psx_log(PSX_LOG_INFO, "morvathen: render pass rolled back (%s%s%s)\n", reason,
            s_d.detail[0] ? "; restored skipped exits: " : "", s_d.detail);
  s_d.detail[0] = '\0';
  if (!s_d.st.disabled && s_d.st.vram_leaks + s_d.st.watchdog >= kFaultLimit) {
    // From here the status call answers disabled and passes are refused until
    // `render_pass_reset_session` clears the statistics.
    s_d.st.disabled = 1;
    if (!s_d.disabled_said)
      psx_log(PSX_LOG_INFO, "morvathen: render passes disabled for this session after %u faults\n", kFaultLimit);
    s_d.disabled_said = true;
  }
}

// Runs the function under the abort point: its result, 0 after a watchdog.
int run_armed(CPUState *cpu, RenderPassFn fn, void *user, u32 phase, bool *aborted) {
  *aborted = false;
  // This frame must stay alive while the function runs, as the jump returns into it. The abort is
  // reported through the caller's variable, and nothing set after `setjmp` is read on that path.
  if (setjmp(s_d.abort_to) != 0) {
    *aborted = true;
    return 0;
  }
  s_d.armed = true;
  const int r = fn(cpu, user, phase);
  s_d.armed = false;
  return r;
}

}  // namespace

extern "C" {

int psx_mod_render_pass_status(void) {
  // The first reason that applies is returned, so a disabled session hides the others. Planning
  // and the pass itself both go through this check.
  if (s_d.st.disabled) return RENDER_PASS_DISABLED;
  if (psx_netplay_active() || psx_netplay_is_resimulating() || psx_netplay_selfcheck_armed() ||
      gpu_hook_rewind_open() || g_psx_cyc.ls_mode || g_psx_cyc.ls_replay_active || g_ds.recording)
    return RENDER_PASS_REPLAYING;
  if (gpu_hook_fast_forward_active()) return RENDER_PASS_FAST_FORWARD;
  if (const int why = gl_renderer_pass_unavailable()) return why;
  if (s_d.open || g_psx_cyc.render_pass_active || psx_get_in_exception() || dma_gpu_linked_list_active())
    return RENDER_PASS_BUSY;
  return 0;
}

u32 psx_mod_render_pass_plan(u32 period, u32 lead, u32 *phases, u32 capacity) {
  // Cleared before the arguments are checked: a refused plan also ends the previous generation.
  s_d.open_generation = false;
  if (!phases || capacity == 0 || period < 1 || period > 8 || lead > 8 || psx_mod_render_pass_status() != 0)
    return 0;
  u32 total = 0;
  const u32 n = gl_renderer_pass_plan((int)period, (int)lead, phases, capacity, &total);
  s_d.st.wanted += total;
  if (n == 0) {
    // Phases were wanted but none granted; a plan that wanted none is not a refusal.
    if (total) ++s_d.st.refused;
    return 0;
  }
  ++s_d.plan_serial;
  s_d.period = period;
  s_d.open_generation = true;
  ++s_d.st.plans;
  s_d.st.planned += n;
  return n;
}

int psx_mod_render_pass(CPUState *cpu, const RenderPassDesc *desc, RenderPassFn fn, void *user) {
  if (!cpu || !desc || !fn || desc->size < 16 || desc->w == 0 || desc->h == 0 || desc->phase < 1 ||
      desc->phase > 65535 || psx_mod_render_pass_status() != 0)
    return 0;
  // Settling moves the cycle count, so it comes before the comparison with the last restore and
  // before the checkpoint is taken.
  if (g_psx_mem.overlay_flush_pending_cycles) g_psx_mem.overlay_flush_pending_cycles();
  const double t0 = now_ms();
  bool restored = false;
  // Without a fresh plan, the last restore is reused only if serial, cycles and stores all match;
  // a single guest store since then is enough to rule it out.
  if (!s_d.open_generation)
    restored = s_d.restore_done && s_d.restore_serial == s_d.plan_serial &&
               s_d.restore_cycles == psx_get_cycle_count() && s_d.restore_stores == g_memory_diag.guest_stores;
  if (!gl_renderer_pass_begin(desc->x, desc->y, desc->w, desc->h, s_d.open_generation ? 1 : 0, (int)s_d.period,
                              restored ? 1 : 0))
    return 0;
  s_d.open_generation = false;
  s_d.restore_done = false;
  const unsigned long long leaks_before = gl_renderer_pass_leaks();
  if (!render_pass_checkpoint_save(cpu)) {
    gl_renderer_pass_end(0, 0);
    return 0;
  }
  // Taken before the function runs and compared with a hash after the restore; 0 when verification
  // is off.
  const u64 hash_before = verify_on() ? render_pass_state_hash(cpu) : 0;
  const u64 budget = watchdog_cycles();
  CycleFreezeCheckpoint freeze{};
  if (!psx_cycle_freeze_begin(&freeze, budget, on_watchdog)) {
    gl_renderer_pass_end(0, 0);
    return 0;
  }
  // Makes the status call answer busy, so the function cannot start a pass inside this one.
  s_d.open = true;
  const u64 cycles_before = psx_get_cycle_count();
  // Replaced after the checkpoint was saved, so the restore brings the old hook back along with
  // the nesting state.
  g_psx_mem.overlay_flush_pending_cycles = no_flush;
  memory_set_pass_store(pass_store);
  const double t1 = now_ms();

  bool aborted = false;
  int result = run_armed(cpu, fn, user, desc->phase, &aborted);
  if (!aborted && result == 0) ++s_d.st.discarded;
  result = result ? 1 : 0;
  s_d.detail[0] = '\0';
  // Has to precede the restore, which would erase the differences. The text is wanted only after
  // an abort; otherwise the count alone is used.
  const int unbalanced = render_pass_checkpoint_nesting_diff(aborted ? s_d.detail : nullptr, sizeof s_d.detail);
  if (aborted && unbalanced) ++s_d.st.nesting_repairs;
  if (!aborted && unbalanced && s_d.verify == 1) {
    psx_log(PSX_LOG_ERROR, "morvathen: RENDER PASS VERIFY mismatch (host nesting not balanced after the pass)\n");
    ++s_d.st.verify_mismatch;
  }
  const double t2 = now_ms();

  memory_set_pass_store(nullptr);
  // Read before the restore and the end of the freeze, while the count still includes what the
  // pass ran.
  s_d.st.last_guest_cycles = psx_get_cycle_count() - cycles_before;
  const unsigned long long leaks = gl_renderer_pass_leaks() - leaks_before;
  if (leaks) {
    s_d.st.vram_leaks += leaks;
    // Set before the pass is ended, so the renderer is told phase 0 and failure even if the
    // function reported success.
    result = 0;
  }
  gl_renderer_pass_end(result ? desc->phase : 0, result);
  const double t3 = now_ms();

  render_pass_checkpoint_restore(cpu);
  psx_cycle_freeze_end(&freeze);
  s_d.open = false;
  s_d.restore_done = true;
  s_d.restore_serial = s_d.plan_serial;
  // Sampled once the machine is back and the freeze is over, since these are the values the next
  // pass will see if nothing runs.
  s_d.restore_cycles = psx_get_cycle_count();
  s_d.restore_stores = g_memory_diag.guest_stores;
  const double t4 = now_ms();

  RenderPassStats &st = s_d.st;
  st.avg_setup_ms = ema(st.avg_setup_ms, t1 - t0);
  st.avg_run_ms = ema(st.avg_run_ms, t2 - t1);
  st.avg_end_ms = ema(st.avg_end_ms, t3 - t2);
  st.avg_restore_ms = ema(st.avg_restore_ms, t4 - t3);
  st.last_ms = t4 - t0;
  st.avg_ms = ema(st.avg_ms, st.last_ms);
  gl_renderer_pass_note_cost(st.last_ms / s_d.ms_per_tick);

  if (s_d.verify == 1) {
    ++st.verify_checks;
    const u64 hash_after = render_pass_state_hash(cpu);
    // The hashes are compared first, and the VRAM check runs only if they agree. Logging stops
    // after eight mismatches, a count shared with the nesting check above.
    if (hash_after != hash_before || !gl_renderer_pass_verify_vram()) {
      if (++st.verify_mismatch <= 8)
        psx_log(PSX_LOG_ERROR, "morvathen: RENDER PASS VERIFY mismatch (state %016llx -> %016llx)\n",
                (unsigned long long)hash_before, (unsigned long long)hash_after);
    }
  }
  // A leak takes precedence over an abort in the note. A function that simply returned 0 is no
  // fault and was counted as discarded earlier.
  if (result)
    ++st.passes;
  else if (leaks)
    note_fault("VRAM write outside the pass rect");
  else if (aborted)
    note_fault("guest-cycle watchdog");
  s_d.detail[0] = '\0';
  st.watchdog_fired = 0;
  gl_renderer_pass_service_presents();
  return result;
}

void render_pass_get_stats(RenderPassStats *out) {
  if (!out) return;
  *out = s_d.st;
  out->dropped_spu = s_d.dropped[RENDER_PASS_DROP_SPU];
  out->dropped_cd = s_d.dropped[RENDER_PASS_DROP_CD];
  out->dropped_timer = s_d.dropped[RENDER_PASS_DROP_TIMER];
  out->dropped_dma = s_d.dropped[RENDER_PASS_DROP_DMA];
  out->dropped_gpu = s_d.dropped[RENDER_PASS_DROP_GPU];
  out->dropped_other = s_d.dropped[RENDER_PASS_DROP_OTHER];
}

void render_pass_reset_session(void) {
  // Clears the disabled flag along with the counts. The verify setting, watchdog budget, tick
  // length and plan serial live outside `st` and are kept.
  s_d.st = RenderPassStats{};
  std::memset(s_d.dropped, 0, sizeof s_d.dropped);
  s_d.open_generation = false;
  s_d.restore_done = false;
  s_d.disabled_said = false;
  s_d.detail[0] = '\0';
}

}  // extern "C"
