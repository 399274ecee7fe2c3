/* Arithmetic shared by the GTE commands: 44-bit accumulators with their
   overflow flags, IR/colour/Z saturation and the colour FIFO push. */
#ifndef MORV_DEVICES_GTE_MATH_H
#define MORV_DEVICES_GTE_MATH_H

#include "devices/gte.h"

namespace Morvathen::GTE {

inline int cmd_shift(u32 cmd) { return (cmd & (1u << 19)) ? 12 : 0; }
inline bool cmd_lm(u32 cmd) { return (cmd >> 10) & 1; }

/* The checks below are branch-free (compare, shift, or): saturation is
   data-dependent and would mispredict on real geometry. */

/* Lane i = 1..3. Checks a partial MACi sum, then wraps it to 44 bits. */
inline s64 acc(GTEState &s, int i, s64 v) {
  s.FLAG |= u32(v >= (s64(1) << 43)) << (31 - i) | u32(v < -(s64(1) << 43)) << (28 - i);
  return (v << 20) >> 20;
}

inline s64 wrap44(s64 v) { return (v << 20) >> 20; }

/* IRi from the shifted value, lower bound -0x8000 or 0 (lm). */
inline s16 sat_ir(GTEState &s, int i, s64 v, bool lm) {
  const s64 lo = lm ? 0 : -0x8000;
  const s64 c = v < lo ? lo : v > 0x7FFF ? 0x7FFF : v;
  s.FLAG |= u32(c != v) << (25 - i);
  return s16(c);
}

/* MACi = low 32 bits of the shifted sum, IRi its saturation. */
inline void set_mac_ir(GTEState &s, int i, s64 sum, int shift, bool lm) {
  const s64 v = sum >> shift;
  s.MAC[i] = s32(v);
  s.IR[i] = sat_ir(s, i, v, lm);
}

/* MAC0 overflow check on a full-width value; returns its low 32 bits. */
inline s32 mac0_check(GTEState &s, s64 v) {
  s.FLAG |= u32(v > 0x7FFFFFFFll) << 16 | u32(v < -0x80000000ll) << 15;
  return s32(v);
}

inline u16 sat_z(GTEState &s, s64 v) {
  const s64 c = v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v;
  s.FLAG |= u32(c != v) << 18;
  return u16(c);
}

inline u32 sat_color(GTEState &s, int i, s32 v) {
  const s32 c = v < 0 ? 0 : v > 0xFF ? 0xFF : v;
  s.FLAG |= u32(c != v) << (22 - i);
  return u32(c);
}

/* Colour FIFO push from MAC1..MAC3 with CODE from RGBC. */
inline void push_rgb_from_mac(GTEState &s) {
  const u32 r = sat_color(s, 1, s.MAC[1] >> 4);
  const u32 g = sat_color(s, 2, s.MAC[2] >> 4);
  const u32 b = sat_color(s, 3, s.MAC[3] >> 4);
  s.RGB[0] = s.RGB[1];
  s.RGB[1] = s.RGB[2];
  s.RGB[2] = r | g << 8 | b << 16 | (s.RGBC & 0xFF000000u);
}

inline void finish_flag(GTEState &s) { s.FLAG |= u32((s.FLAG & kFlagSummaryMask) != 0) << 31; }

}  // namespace Morvathen::GTE

#endif
