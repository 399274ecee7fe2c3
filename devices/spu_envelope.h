/* The rate rule that ADSR envelopes and volume sweeps share, stepped once per
   44.1 kHz frame. A 7-bit rate r picks a step (+7..+4 or -8..-5, scaled up by
   2^((0x2F - r) >> 2) for fast rates) and a counter increment (0x8000, scaled
   down for slow rates); the level moves by one step each time the counter
   reaches 0x8000. */
#ifndef MORV_DEVICES_SPU_ENVELOPE_H
#define MORV_DEVICES_SPU_ENVELOPE_H

#include "devices/spu_internal.h"

struct SpuRate {
  s32 step;
  s32 inc;
};

/* Step and increment of each rate before the exponential adjustments,
   [decreasing][rate]. */
struct SpuRateTable {
  SpuRate entry[2][128];
};

constexpr SpuRateTable spu_make_rate_table() {
  SpuRateTable t{};
  for (u32 d = 0; d < 2; ++d) {
    for (u32 r = 0; r < 128; ++r) {
      s32 step = d ? (s32)(r & 3u) - 8 : 7 - (s32)(r & 3u);
      s32 inc = 0x8000;
      if (r < 0x2Cu) step *= 1 << ((0x2Fu - r) >> 2);
      if (r >= 0x30u) inc = 0x8000 >> ((r - 0x2Cu) >> 2);
      t.entry[d][r] = {step, inc};
    }
  }
  return t;
}

inline constexpr SpuRateTable kSpuRates = spu_make_rate_table();

/* m: the current magnitude (0-0x7FFF). A release never advances at rate 0x7C and up. */
static inline SpuRate spu_rate(u32 r, bool decreasing, bool exponential, s32 m, bool release) {
  SpuRate k = kSpuRates.entry[decreasing][r];
  if (exponential) {
    if (decreasing) {
      k.step = (k.step * m) >> 15;
    } else if (m >= 0x6000) {
      if (r < 0x28u) {
        k.step >>= 2;
      } else if (r < 0x2Cu) {
        k.step >>= 1;
        k.inc >>= 1;
      } else {
        k.inc >>= 2;
      }
    }
  }
  if (k.inc == 0 && r <= (release ? 0x7Bu : 0x7Eu)) k.inc = 1;
  return k;
}

/* One frame of the counter: true when the level moves this frame. Unsigned
   arithmetic keeps restored counters of any value well defined. */
static inline bool spu_rate_tick(s32 &counter, s32 inc) {
  const u32 next = (u32)counter + (u32)inc;
  if (next & 0x8000u) {
    counter = 0;
    return true;
  }
  counter = (s32)next;
  return false;
}

/* ADSR: low register at voice offset 0x8, high at 0xA. */
static inline void spu_envelope_step(SpuVoice &v, u16 lo, u16 hi) {
  s32 level = v.env_level;
  if (v.env_phase == SPU_ATTACK) {
    if (level != 0x7FFF) {
      const SpuRate k = spu_rate((lo >> 8) & 0x7Fu, false, (lo & 0x8000u) != 0, level, false);
      if (spu_rate_tick(v.env_counter, k.inc)) {
        level += k.step;
        if (level > 0x7FFF) level = 0x7FFF;
      }
      v.env_level = (u16)level;
      return;
    }
    v.env_phase = SPU_DECAY;
  }
  if (v.env_phase == SPU_DECAY) {
    const SpuRate k = spu_rate(((lo >> 4) & 0xFu) * 4u, true, true, level, false);
    if (spu_rate_tick(v.env_counter, k.inc)) {
      level += k.step;
      if (level < 0) level = 0;
      if (level < (s32)(((lo & 0xFu) + 1u) * 0x800u)) v.env_phase = SPU_SUSTAIN;
    }
  } else if (v.env_phase == SPU_SUSTAIN) {
    const SpuRate k = spu_rate((hi >> 6) & 0x7Fu, (hi & 0x4000u) != 0, (hi & 0x8000u) != 0, level, false);
    if (spu_rate_tick(v.env_counter, k.inc)) {
      level += k.step;
      level = level < 0 ? 0 : (level > 0x7FFF ? 0x7FFF : level);
    }
  } else {
    const SpuRate k = spu_rate((hi & 0x1Fu) * 4u, true, (hi & 0x20u) != 0, level, true);
    if (spu_rate_tick(v.env_counter, k.inc)) {
      level += k.step;
      if (level < 0) level = 0;
    }
  }
  v.env_level = (u16)level;
  if (v.env_phase == SPU_RELEASE && level == 0) v.active = 0;
}

/* Volume sweep of a register in sweep mode: bits 0-6 rate, 12 negative phase,
   13 decreasing, 14 exponential. */
static inline void spu_sweep_step(SpuSweepEnv &e, u16 reg) {
  const bool negative = (reg & 0x1000u) != 0;
  s32 m;
  if (!negative)
    m = e.level < 0 ? 0 : e.level;
  else
    m = e.level > 0 ? 0 : (e.level == -0x8000 ? 0x7FFF : -e.level);
  const SpuRate k = spu_rate(reg & 0x7Fu, (reg & 0x2000u) != 0, (reg & 0x4000u) != 0, m, false);
  if (!spu_rate_tick(e.counter, k.inc)) return;
  m += k.step;
  m = m < 0 ? 0 : (m > 0x7FFF ? 0x7FFF : m);
  e.level = (s16)(negative ? -m : m);
}

#endif
