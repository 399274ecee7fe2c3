#include "core/timers.h"

#include "core/interrupts.h"
#include "core/psx_device_hooks.h"
#include "core/psx_video_timing.h"
#include "core/state.h"

/* state: the three counters' count, mode, target, toggle phase and
   fractional accumulator (section 5, 48 bytes in that field order); the
   holds after a mode write (section 28). diagnostics: Counter::fired
   (reports only). */
namespace {
struct Counter {
  u16 count;
  u32 mode;
  u16 target;
  u32 toggle;
  u32 acc;
  u32 hold; /* system cycles the count stays put after a mode write */
  u64 fired;
};
Counter s_t[3];

enum : u32 {
  kResetOnTarget = 1u << 3,
  kIrqTarget = 1u << 4,
  kIrqWrap = 1u << 5,
  kSyncEnable = 1u << 0,
  kRepeat = 1u << 6,
  kToggle = 1u << 7,
  kNoRequest = 1u << 10,
  kReachedTarget = 1u << 11,
  kReachedWrap = 1u << 12,
  /* Kept beside the register bits, never read back: sync mode 3 saw its
     blank start and runs free. A mode write clears it. */
  kReleased = 1u << 16,
  kRegisterBits = 0xFFFFu,
};

constexpr u32 kNtscVisibleLines = 240, kPalVisibleLines = 288;
/* After a mode write the count reads 0 for 2 cycles (against 1 when it
   counts at once): the first cycle after the write does not count. */
constexpr u32 kModeWriteHold = 1;

/* A clock source as ticks per system cycle, num / den: the accumulator
   counts in units of 1/num cycle, a tick every den units. */
struct Rate {
  u32 num, den;
};

/* The dot clock runs at the video clock (11/7 of the system clock) divided by
   10, 8, 7, 5 or 4 for the display widths 256, 320, 368, 512 and 640. */
Rate dot_clock() {
  static const u32 kDivider[4] = {10, 8, 5, 4};
  u32 hres1 = 0, hres2 = 0;
  g_psx_devices.gpu_get_crtc_debug(nullptr, nullptr, nullptr, nullptr, &hres1, &hres2);
  return Rate{11, 7 * (hres2 ? 7u : kDivider[hres1 & 3u])};
}

Rate rate(int n) {
  const u32 src = (s_t[n].mode >> 8) & 3u;
  if (n == 0 && (src & 1u)) return dot_clock();
  if (n == 1 && (src & 1u)) return Rate{1, g_psx_video_timing.hblank_cycles ? g_psx_video_timing.hblank_cycles : 1};
  if (n == 2 && src >= 2) return Rate{1, 8};
  return Rate{1, 1};
}

void fire(int n) {
  Counter &t = s_t[n];
  t.fired++;
  if (t.mode & kToggle) {
    t.toggle ^= 1u;
    if (t.toggle) {
      t.mode &= ~kNoRequest;
      psx_irq_raise(PSX_IRQ_TIMER0 + n, PSX_IRQ_TIMER0 + n);
    } else {
      t.mode |= kNoRequest;
    }
  } else {
    t.mode &= ~kNoRequest;
    psx_irq_raise(PSX_IRQ_TIMER0 + n, PSX_IRQ_TIMER0 + n);
    t.mode |= kNoRequest;
  }
  if (!(t.mode & kRepeat)) t.mode &= ~(kIrqTarget | kIrqWrap);
}

void count_ticks(int n, u32 ticks) {
  Counter &t = s_t[n];
  while (ticks > 0) {
    const u32 to_target = t.count == t.target ? 0x10000u : ((u32)t.target - t.count) & 0xFFFFu;
    const u32 to_wrap = 0x10000u - t.count;
    u32 step = ticks < to_target ? ticks : to_target;
    if (to_wrap < step) step = to_wrap;
    const u32 old = t.count;
    t.count = (u16)(old + step);
    ticks -= step;
    if (step == to_target) {
      t.mode |= kReachedTarget;
      if (t.mode & kIrqTarget) fire(n);
      if (t.mode & kResetOnTarget) t.count = 0;
    }
    if (old + step > 0xFFFFu) {
      t.mode |= kReachedWrap;
      if (t.mode & kIrqWrap) fire(n);
    }
  }
}
/* `cycles` of counter n's clock source. */
void run(int n, u32 cycles) {
  const Rate r = rate(n);
  u32 ticks = cycles;
  if (r.den > 1) {
    const u64 acc = (u64)s_t[n].acc + (u64)cycles * r.num;
    if (acc <= 0xFFFFFFFFu) { /* the common short step: a 32-bit divide */
      ticks = (u32)acc / r.den;
      s_t[n].acc = (u32)acc % r.den;
    } else {
      ticks = (u32)(acc / r.den);
      s_t[n].acc = (u32)(acc % r.den);
    }
  }
  if (ticks) count_ticks(n, ticks);
}

/* A blank as a window [0, length) of a period in cycles, and where the step
   begins in it: horizontal blanks for counter 0, vertical for counter 1. */
struct Blank {
  u32 period, length, phase;
};

Blank blank_of(int n) {
  const u32 since = interrupts_get_cycles_since_vblank();
  const u32 line = g_psx_video_timing.hblank_cycles ? g_psx_video_timing.hblank_cycles : 1u;
  if (n == 0) return Blank{line, line / 4u, since % line}; /* about a quarter of a line */
  const u32 frame = g_psx_video_timing.vblank_cycles ? g_psx_video_timing.vblank_cycles : 1u;
  const u32 visible = psx_video_timing_is_pal() ? kPalVisibleLines : kNtscVisibleLines;
  const u32 lines = g_psx_video_timing.lines_per_frame > visible ? g_psx_video_timing.lines_per_frame - visible : 1u;
  return Blank{frame, lines * line, since % frame};
}

/* Sync modes of counters 0 and 1 against their blank: 0 pauses inside it,
   1 resets the count at its start, 2 resets at its start and pauses outside
   it, 3 pauses until its first start and then runs free. */
void run_gated(int n, u32 cycles, Blank b) {
  Counter &t = s_t[n];
  const u32 sm = (t.mode >> 1) & 3u;
  u32 at = b.phase;
  while (cycles) {
    const bool inside = at < b.length;
    const u32 to_edge = inside ? b.length - at : b.period - at;
    const u32 step = cycles < to_edge ? cycles : to_edge;
    const bool counts = sm == 0 ? !inside : sm == 1 ? true : sm == 2 ? inside : (t.mode & kReleased) != 0;
    if (counts) run(n, step);
    cycles -= step;
    at += step;
    if (at < b.period) continue;
    at = 0; /* a blank starts */
    if (sm == 1 || sm == 2) t.count = 0;
    if (sm == 3) t.mode |= kReleased;
  }
}
}  // namespace

namespace {
/* One field of all three counters, in counter order. */
template <typename F>
void each(F f) {
  for (Counter &t : s_t) f(t);
}

void visit_timers(PsxStateVisitor *v) {
  each([v](Counter &t) { psx_state_u16(v, &t.count); });
  each([v](Counter &t) { psx_state_u32(v, &t.mode); });
  each([v](Counter &t) { psx_state_u16(v, &t.target); });
  each([v](Counter &t) { psx_state_u32(v, &t.toggle); });
  each([v](Counter &t) { psx_state_u32(v, &t.acc); });
}

void visit_holds(PsxStateVisitor *v) {
  each([v](Counter &t) { psx_state_u32(v, &t.hold); });
  if (psx_state_reading(v))
    each([v](Counter &t) {
      if (t.hold > kModeWriteHold) psx_state_fail(v, "timer hold out of range");
    });
}

const PsxStateSection kTimers = {PSX_STATE_ID_TIMERS, "timers", 0, 0, visit_timers, nullptr};
const PsxStateSection kHolds = {PSX_STATE_ID_TIMER_HOLD, "timer_hold", 1, 1, visit_holds, nullptr};
}  // namespace

extern "C" void timers_init(void) {
  for (Counter &t : s_t) t = Counter{};
  psx_state_register(&kTimers);
  psx_state_register(&kHolds);
}

extern "C" u32 timers_read(u32 address) {
  const u32 p = address & 0x1FFFFFFFu;
  if (p < 0x1F801100u || p > 0x1F80112Fu) return 0;
  Counter &t = s_t[(p >> 4) & 3u];
  switch (p & 0xFu) {
    case 0:
      return t.count;
    case 4: {
      const u32 m = t.mode & kRegisterBits;
      t.mode &= ~(kReachedTarget | kReachedWrap);
      return m;
    }
    case 8:
      return t.target;
    default:
      return 0;
  }
}

extern "C" void timers_write(u32 address, u32 value) {
  const u32 p = address & 0x1FFFFFFFu;
  if (p < 0x1F801100u || p > 0x1F80112Fu) return;
  Counter &t = s_t[(p >> 4) & 3u];
  switch (p & 0xFu) {
    case 0:
      t.count = (u16)value;
      break;
    case 4:
      t.mode = (value & 0x3FFu) | kNoRequest;
      t.count = 0;
      t.toggle = 0;
      t.acc = 0;
      t.hold = kModeWriteHold;
      break;
    case 8:
      t.target = (u16)value;
      break;
    default:
      break;
  }
}

extern "C" void timers_advance(u32 cycles) {
  if (cycles == 0) return;
  for (int n = 0; n < 3; n++) {
    Counter &t = s_t[n];
    const u32 held = t.hold < cycles ? t.hold : cycles;
    t.hold -= held;
    const u32 rest = cycles - held;
    if (rest == 0) continue;
    const u32 mode = t.mode;
    if (!(mode & kSyncEnable)) {
      run(n, rest);
    } else if (n == 2) {
      const u32 sm = (mode >> 1) & 3u;
      if (sm == 1 || sm == 2) run(n, rest);
    } else {
      /* The held cycles pass the blank too: a blank starting in them
         releases sync mode 3 (modes 1 and 2 would reset a count still 0). */
      Blank b = blank_of(n);
      if (b.phase + held >= b.period && ((mode >> 1) & 3u) == 3u) t.mode |= kReleased;
      b.phase = (b.phase + held) % b.period;
      run_gated(n, rest, b);
    }
  }
}

extern "C" u32 timers_cycles_to_irq(u32 irq_mask) {
  u32 best = 0xFFFFFFFFu;
  for (int n = 0; n < 3; n++) {
    const Counter &t = s_t[n];
    if (!(irq_mask & (1u << (4 + n))) || !(t.mode & (kIrqTarget | kIrqWrap))) continue;
    if (n == 2 && (t.mode & kSyncEnable) && (((t.mode >> 1) & 3u) == 0 || ((t.mode >> 1) & 3u) == 3)) continue;
    u32 ticks = 0xFFFFFFFFu;
    if (t.mode & kIrqTarget) ticks = t.count == t.target ? 0x10000u : ((u32)t.target - t.count) & 0xFFFFu;
    if (t.mode & kIrqWrap) {
      const u32 to_wrap = 0x10000u - t.count;
      if (to_wrap < ticks) ticks = to_wrap;
    }
    const Rate r = rate(n);
    const u64 units = (u64)ticks * r.den;
    u64 cyc = units > t.acc ? (units - t.acc + r.num - 1) / r.num : 0;
    cyc += t.hold;
    if (cyc > 0xFFFFFFFEu) cyc = 0xFFFFFFFEu;
    if ((u32)cyc < best) best = (u32)cyc;
  }
  return best;
}

extern "C" void timers_get_snapshot(u16 count[3], u32 mode[3], u16 target[3], u32 toggle[3], u32 frac[3]) {
  for (int n = 0; n < 3; n++) {
    count[n] = s_t[n].count;
    mode[n] = s_t[n].mode;
    target[n] = s_t[n].target;
    toggle[n] = s_t[n].toggle;
    frac[n] = s_t[n].acc;
  }
}

extern "C" void timers_set_snapshot(const u16 count[3], const u32 mode[3], const u16 target[3], const u32 toggle[3],
                                    const u32 frac[3]) {
  for (int n = 0; n < 3; n++) {
    s_t[n].count = count[n];
    s_t[n].mode = mode[n];
    s_t[n].target = target[n];
    s_t[n].toggle = toggle[n];
    s_t[n].acc = frac[n];
  }
}
