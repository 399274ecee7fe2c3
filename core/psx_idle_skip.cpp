/*
 * Skips the waiting of guest loops that do nothing but poll. Interrupt checks report their PC;
 * when the same PC returns with no guest store or MMIO access in between, the pass is compared
 * with a snapshot of the registers. After enough equal passes in a row the cycle counter is
 * advanced by whole passes towards the next device event, and a register that counts down is
 * lowered to match. The candidate loop is part of the saved state, so a restored machine goes on
 * from the same streak.
 */
#include "core/psx_idle_skip.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cpu_exception.h"
#include "core/device_events.h"
#include "core/device_services.h"
#include "core/interpreter.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/memory_diag.h"
#include "core/psx_cycles.h"
#include "core/psx_generated.h"
#include "core/psx_idle_skip_diag.h"
#include "core/run_options.h"
#include "core/state.h"
#include "core/timers.h"

extern "C" {
// -1 means the run option has not been read yet; psx_idle_skip_is_enabled latches it.
PsxIdleSkipSwitch g_idle_skip = {-1, 0};
PsxIdleSkipDiag g_idle_skip_diag;
}

/* state (section 23): the candidate loop and its last pass (s_idle_pc ..
   s_idle_streak); the store and MMIO counters it compares with are
   diagnostics, so the section holds the differences to them.
   run-time latch: g_idle_skip.enabled.
   diagnostics: g_idle_skip_diag. */
namespace {
constexpr u32 kMaxPeriod = 32768;
constexpr u32 kMinStreak = 4;
// The streak keeps growing while a skip is refused, so it is capped.
constexpr u32 kStreakCap = 999999;
constexpr u64 kMaxSkip = 1200000;
// Both are negative to stay apart from the register numbers 1 to 31 that share the variable.
constexpr int kNoProgress = -2, kSpin = -1;

u32 s_idle_pc;
bool s_idle_have_snap;
u32 s_idle_gpr[32];
u32 s_idle_hi, s_idle_lo;
u64 s_idle_last_cycle;
u64 s_idle_last_stores, s_idle_last_mmio;
// Cycles one pass of the current streak takes.
u32 s_idle_quantum;
int s_idle_progress_reg = kNoProgress;
int s_idle_progress_delta;
u32 s_idle_streak;

// Records no registers: the first return to this PC takes the snapshot, so a PC that does not
// repeat costs little.
void start_candidate(u32 pc) {
  s_idle_pc = pc;
  s_idle_streak = 0;
  s_idle_quantum = 0;
  s_idle_progress_reg = kNoProgress;
  s_idle_progress_delta = 0;
  s_idle_have_snap = false;
  s_idle_last_cycle = psx_get_cycle_count();
  s_idle_last_stores = g_memory_diag.guest_stores;
  s_idle_last_mmio = g_memory_diag.mmio_accesses;
}

void forget() {
  s_idle_pc = 0;
  s_idle_streak = 0;
  s_idle_have_snap = false;
}

// Also moves the cycle and counter baselines to now, so the next comparison covers exactly one
// pass.
void snapshot(const CPUState *ctx) {
  std::memcpy(s_idle_gpr, ctx->gpr, sizeof s_idle_gpr);
  s_idle_hi = ctx->hi;
  s_idle_lo = ctx->lo;
  s_idle_have_snap = true;
  s_idle_last_cycle = psx_get_cycle_count();
  s_idle_last_stores = g_memory_diag.guest_stores;
  s_idle_last_mmio = g_memory_diag.mmio_accesses;
}

u32 min_u32(u32 a, u32 b) {
  return b < a ? b : a;
}

/* One pass compared with the snapshot: -1 a pure spin, a register counting
   down by one, or kNoProgress when the pass is rejected. */
int classify_pass(const CPUState *ctx, int *delta) {
  *delta = 0;
  if (ctx->hi != s_idle_hi || ctx->lo != s_idle_lo) return kNoProgress;
  int changed = 0, reg = kSpin;
  // Register 0 is left out, and a second changed register ends the search because the pass is
  // rejected anyway.
  for (int r = 1; r < 32 && changed < 2; r++)
    if (ctx->gpr[r] != s_idle_gpr[r]) {
      changed++;
      reg = r;
    }
  if (changed == 0) return kSpin;
  if (changed == 1 && ctx->gpr[reg] == s_idle_gpr[reg] - 1) {
    *delta = -1;
    return reg;
  }
  return kNoProgress;
}
}  // namespace

extern "C" int psx_idle_skip_is_enabled(void) {
  // Netplay answers before the latch, so the option is neither read nor changed by it.
  if (psx_netplay_active() || psx_netplay_selfcheck_armed()) return 0;
  if (g_idle_skip.enabled < 0) g_idle_skip.enabled = psx_run_options()->idle_skip ? 1 : 0;
  return g_idle_skip.enabled;
}

extern "C" void psx_idle_skip_reset(void) {
  g_idle_skip.enabled = -1;
  g_idle_skip_diag = PsxIdleSkipDiag{};
  forget();
  s_idle_quantum = 0;
  s_idle_progress_reg = kNoProgress;
  s_idle_progress_delta = 0;
  s_idle_last_cycle = 0;
  s_idle_last_stores = s_idle_last_mmio = 0;
}

extern "C" void psx_idle_skip_set_enabled(int on) {
  g_idle_skip.enabled = on ? 1 : 0;
  interrupts_cpu_sync_slow();
}

extern "C" u32 psx_idle_cycles_to_next_observable_event(void) {
  return psx_idle_cycles_to_next_event(interrupts_get_i_mask());
}

// The nearest event over all sources, in cycles from now. VBlank counts whatever the mask says,
// while the SPU is asked only when its bit is set.
extern "C" u32 psx_idle_cycles_to_next_event(u32 mask) {
  u32 l = interrupts_cycles_to_vblank();
  l = min_u32(l, timers_cycles_to_irq(mask));
  l = min_u32(l, g_psx_devices.cdrom_cycles_to_irq(mask));
  l = min_u32(l, g_psx_devices.dma_cycles_to_deliverable_irq(mask));
  l = min_u32(l, g_psx_devices.sio_cycles_to_irq(mask));
  if (mask & (1u << PSX_IRQ_SPU)) l = min_u32(l, psx_spu_sample_event_cycles_to_next());
  /* The devices answer from where they were last advanced, which may lie
     behind the counter. */
  const u64 behind = psx_get_cycle_count() - psx_devices_synced_cycle();
  // An answer of 500 from devices 120 cycles behind leaves 380; an event already due gives 0,
  // which is returned as 1.
  l = behind < l ? l - (u32)behind : 0;
  return l ? l : 1;
}

// The first arrival at a PC starts a candidate, the second takes the snapshot, and the third to
// sixth can build a streak of four, so a skip comes at the sixth at the earliest.
extern "C" void psx_idle_note_check(CPUState *ctx, u32 pc) {
  // These cases leave the candidate untouched, whereas those below drop it.
  if (g_psx_cyc.ls_replay_active || g_idle_skip.note_suppress || !psx_idle_skip_is_enabled()) return;
  if (pc == 0 || g_psx_dispatch.call_bail || g_interp.precise || g_psx_cyc.ls_mode || psx_get_in_exception()) {
    forget();
    return;
  }
  if (pc != s_idle_pc || g_memory_diag.guest_stores != s_idle_last_stores ||
      g_memory_diag.mmio_accesses != s_idle_last_mmio) {
    start_candidate(pc);
    return;
  }
  if (!s_idle_have_snap) {
    snapshot(ctx);
    s_idle_streak = 0;
    s_idle_quantum = 0;
    s_idle_progress_reg = kNoProgress;
    return;
  }
  int delta = 0;
  const int reg = classify_pass(ctx, &delta);
  const u32 period = (u32)(psx_get_cycle_count() - s_idle_last_cycle);
  if (reg != kNoProgress && period >= 1 && period <= kMaxPeriod) {
    // Length, register and delta must all repeat; otherwise this pass becomes the first of a new
    // streak.
    if (s_idle_streak && period == s_idle_quantum && reg == s_idle_progress_reg && delta == s_idle_progress_delta) {
      if (s_idle_streak < kStreakCap) s_idle_streak++;
    } else {
      s_idle_streak = 1;
      s_idle_quantum = period;
      s_idle_progress_reg = reg;
      s_idle_progress_delta = delta;
    }
  } else {
    s_idle_streak = 0;
    s_idle_quantum = 0;
    s_idle_progress_delta = 0;
    s_idle_progress_reg = kNoProgress;
  }
  snapshot(ctx);
  if (s_idle_streak < kMinStreak) return;
  const u32 q = s_idle_quantum;
  const u32 l = psx_idle_cycles_to_next_observable_event();
  // The event falls within the next pass, which is left to run normally.
  if (q >= l) return;
  // Rounded up, so the skip reaches the event or passes it by less than one pass: with l 1000 and
  // q 300, k is 4 and 1200 cycles are skipped.
  u64 k = (l + q - 1) / q;
  if (s_idle_progress_reg != kSpin) {
    const u32 r = ctx->gpr[s_idle_progress_reg];
    if (r < 2) return;
    // Leaves the counter at 1 or more, so the guest itself makes the final step to zero: a
    // register at 3 allows at most 2 passes.
    if (k > r - 1u) k = r - 1u;
  }
  const u64 skip = (u64)q * k;
  // A skip that is too long is dropped, not shortened. The limit also keeps the value within the
  // u32 passed on below.
  if (k == 0 || skip > kMaxSkip) return;
  if (s_idle_progress_reg != kSpin) ctx->gpr[s_idle_progress_reg] -= (u32)k;
  g_idle_skip_diag.cycles += skip;
  g_idle_skip_diag.count++;
  g_idle_skip_diag.last_pc = pc;
  g_idle_skip_diag.last_quantum = q;
  psx_advance_cycles((u32)skip);
  // The skipped span is no observed pass: the streak starts over, and the new snapshot takes in
  // the lowered register and the advanced counter.
  s_idle_streak = 0;
  snapshot(ctx);
}

namespace {
bool s_restored;

/* A counter as its distance from the live one. */
void counter_delta(PsxStateVisitor *v, u64 *last, u64 live) {
  u64 d = live - *last;
  psx_state_u64(v, &d);
  if (psx_state_loading(v)) *last = live - d;
}

void visit_idle(PsxStateVisitor *v) {
  psx_state_u32(v, &s_idle_pc);
  psx_state_bool(v, &s_idle_have_snap);
  psx_state_u32_array(v, s_idle_gpr, 32);
  psx_state_u32(v, &s_idle_hi);
  psx_state_u32(v, &s_idle_lo);
  psx_state_u64(v, &s_idle_last_cycle);
  counter_delta(v, &s_idle_last_stores, g_memory_diag.guest_stores);
  counter_delta(v, &s_idle_last_mmio, g_memory_diag.mmio_accesses);
  psx_state_u32(v, &s_idle_quantum);
  // Range-checked because the value indexes the register array.
  psx_state_int_range(v, &s_idle_progress_reg, kNoProgress, 31, "idle progress register");
  psx_state_int(v, &s_idle_progress_delta);
  psx_state_u32(v, &s_idle_streak);
  if (psx_state_loading(v)) s_restored = true;
}

const PsxStateSection kIdle = {PSX_STATE_ID_IDLE_SKIP, "idle_skip", 1, 1, visit_idle, nullptr};
}  // namespace

extern "C" void psx_idle_skip_register_state(void) {
  psx_state_register(&kIdle);
}

// The first call after a load keeps the candidate just restored and clears the flag; any other
// call drops the candidate.
extern "C" void psx_idle_skip_resync(void) {
  if (s_restored) {
    s_restored = false;
    return;
  }
  forget();
  s_idle_progress_reg = kNoProgress;
  s_idle_last_cycle = psx_get_cycle_count();
}
