/* The projection commands (RTPS, RTPT, NCLIP, AVSZ3, AVSZ4) as inline bodies:
   a 3D scene runs them for every polygon, so the record path compiles them
   together with its register moves. */
#ifndef MORV_DEVICES_GTE_PROJECTION_H
#define MORV_DEVICES_GTE_PROJECTION_H

#include "devices/gte_hooks.h"
#include "devices/gte_math.h"

namespace Morvathen::GTE {

/* Seed of the reciprocal: entry i = max(0, (0x40000 / (i + 0x100) + 1) / 2 - 0x101). */
struct DivTable {
  u8 v[257];
};
constexpr DivTable make_div_table() {
  DivTable t{};
  for (u32 i = 0; i < 257; ++i) {
    const s32 v = s32((0x40000u / (i + 0x100u) + 1u) / 2u) - 0x101;
    t.v[i] = u8(v > 0 ? v : 0);
  }
  return t;
}
inline constexpr DivTable kDivTable = make_div_table();

/* H / SZ3 as the hardware's unsigned Newton-Raphson divide; FLAG bit 17 on overflow. */
inline u32 nr_divide(GTEState &s, u32 h, u32 sz3) {
  if (h >= 2u * sz3) {
    s.FLAG |= 1u << 17;
    return 0x1FFFF;
  }
  const int z = __builtin_clz(sz3) - 16;
  const u64 n = u64(h) << z;
  s64 d = s64(sz3 << z);
  const s64 u = s64(kDivTable.v[(d - 0x7FC0) >> 7]) + 0x101;
  d = (0x2000080 - d * u) >> 8;
  d = (0x80 + d * u) >> 8;
  const u64 q = (n * u64(d) + 0x8000) >> 16;
  return q > 0x1FFFF ? 0x1FFFFu : u32(q);
}

/* With every |TR| below 2^30 no partial sum can reach 2^43 (three s16
   products add less than 2^32), so the per-addition checks can be skipped. */
inline bool translation_small(const GTEState &s) {
  const auto small = [](s32 t) { return t > -(1 << 30) && t < (1 << 30); };
  return small(s.TR[0]) & small(s.TR[1]) & small(s.TR[2]);
}

/* Row i (0..2) of RT times v plus TRi * 4096 under the accumulator rule. */
inline s64 rt_row(GTEState &s, int i, const Vec16 &v, bool small) {
  const s16 *m = s.RT + 3 * i;
  const s64 t = s64(s.TR[i]) * 4096;
  if (small) return t + s64(s32(m[0]) * v.x) + s64(s32(m[1]) * v.y) + s64(s32(m[2]) * v.z);
  s64 sum = acc(s, i + 1, t + s64(m[0]) * v.x);
  sum = acc(s, i + 1, sum + s64(m[1]) * v.y);
  return acc(s, i + 1, sum + s64(m[2]) * v.z);
}

inline s64 sat_screen(GTEState &s, s64 v, int flag_bit) {
  const s64 c = v < -0x400 ? -0x400 : v > 0x3FF ? 0x3FF : v;
  s.FLAG |= u32(c != v) << flag_bit;
  return c;
}

/* A vertex in view space: the IR pair the projection scales, and its depth. */
struct ViewPoint {
  s64 ir1, ir2;
  u16 sz3;
};

/* RT * V + TR into MAC1..3 and IR1..3, and the depth pushed into the Z FIFO. */
[[gnu::always_inline]] inline ViewPoint view_point(GTEState &s, int vertex, int shift, bool lm, bool small) {
  const Vec16 v = s.V[vertex];
  set_mac_ir(s, 1, rt_row(s, 0, v, small), shift, lm);
  set_mac_ir(s, 2, rt_row(s, 1, v, small), shift, lm);

  /* IR3 follows lm, but its flag looks at MAC3 >> 12 against the signed range. */
  const s64 m3 = rt_row(s, 2, v, small);
  const s64 v3 = m3 >> shift;
  s.MAC[3] = s32(v3);
  const s64 lo3 = lm ? 0 : -0x8000;
  s.IR[3] = s16(v3 < lo3 ? lo3 : v3 > 0x7FFF ? 0x7FFF : v3);
  const s32 z12 = s32(m3 >> 12);
  s.FLAG |= u32(z12 < -0x8000 || z12 > 0x7FFF) << 22;

  s.SZ[0] = s.SZ[1];
  s.SZ[1] = s.SZ[2];
  s.SZ[2] = s.SZ[3];
  const u16 sz3 = sat_z(s, z12);
  s.SZ[3] = sz3;
  return {s.IR[1], s.IR[2], sz3};
}

/* The perspective step: screen position from IR * (H / SZ3) + offset, pushed
   into the screen FIFO. */
[[gnu::always_inline]] inline void screen_point(GTEState &s, const ViewPoint &p, u32 q) {
  const s64 x = gte_hook_ws_project_x(p.ir1 * q, p.sz3);
  const s64 mac0x = x + s.OFX;
  const s64 mac0y = p.ir2 * q + s.OFY;
  mac0_check(s, mac0x);
  mac0_check(s, mac0y);
  const s64 sx = sat_screen(s, mac0x >> 16, 14);
  const s64 sy = sat_screen(s, mac0y >> 16, 13);
  const u32 sxy = (u32(sx) & 0xFFFF) | u32(sy) << 16;
  s.SXY[0] = s.SXY[1];
  s.SXY[1] = s.SXY[2];
  s.SXY[2] = s.SXY[3] = sxy;
  gte_hook_note_projection(mac0x, mac0y, p.sz3, sxy);
}

/* The depth-cue factor of the command's last vertex: MAC0 and IR0. */
[[gnu::always_inline]] inline void depth_cue_factor(GTEState &s, u32 q) {
  const s64 dq = s64(s.DQA) * q + s.DQB;
  s.MAC[0] = mac0_check(s, dq);
  const s64 ir0 = dq >> 12;
  const s64 c = ir0 < 0 ? 0 : ir0 > 0x1000 ? 0x1000 : ir0;
  s.FLAG |= u32(c != ir0) << 12;
  s.IR[0] = s16(c);
}

[[gnu::always_inline]] inline void project_vertex(GTEState &s, int vertex, bool last, int shift, bool lm, bool small) {
  const ViewPoint p = view_point(s, vertex, shift, lm, small);
  const u32 q = nr_divide(s, s.H, p.sz3);
  screen_point(s, p, q);
  if (last) depth_cue_factor(s, q);
}

[[gnu::always_inline]] inline void rtps_body(GTEState &s, u32 cmd) {
  project_vertex(s, 0, true, cmd_shift(cmd), cmd_lm(cmd), translation_small(s));
}

/* The divides are pure and a long chain of dependent steps each, so the three
   run side by side before the perspective steps and their hooks, which keep
   vertex order. */
[[gnu::always_inline]] inline void rtpt_body(GTEState &s, u32 cmd) {
  const int shift = cmd_shift(cmd);
  const bool lm = cmd_lm(cmd);
  const bool small = translation_small(s);
  const ViewPoint p0 = view_point(s, 0, shift, lm, small);
  const ViewPoint p1 = view_point(s, 1, shift, lm, small);
  const ViewPoint p2 = view_point(s, 2, shift, lm, small);
  const u32 q0 = nr_divide(s, s.H, p0.sz3);
  const u32 q1 = nr_divide(s, s.H, p1.sz3);
  const u32 q2 = nr_divide(s, s.H, p2.sz3);
  screen_point(s, p0, q0);
  screen_point(s, p1, q1);
  screen_point(s, p2, q2);
  depth_cue_factor(s, q2);
}

inline void nclip_body(GTEState &s, u32) {
  const s64 x0 = s16(s.SXY[0]), y0 = s16(s.SXY[0] >> 16);
  const s64 x1 = s16(s.SXY[1]), y1 = s16(s.SXY[1] >> 16);
  const s64 x2 = s16(s.SXY[2]), y2 = s16(s.SXY[2] >> 16);
  const s64 area = x0 * y1 + x1 * y2 + x2 * y0 - x0 * y2 - x1 * y0 - x2 * y1;
  s.MAC[0] = mac0_check(s, area);
  gte_hook_note_nclip(s.MAC[0], s.SXY[0], s.SXY[1], s.SXY[2], gte_hook_ws_precise_nclip_enabled());
}

inline void average_z(GTEState &s, s64 scale, s64 depth_sum) {
  const s64 v = scale * depth_sum;
  s.MAC[0] = mac0_check(s, v);
  s.OTZ = sat_z(s, v >> 12);
}

inline void avsz3_body(GTEState &s, u32) { average_z(s, s.ZSF3, s64(s.SZ[1]) + s.SZ[2] + s.SZ[3]); }

inline void avsz4_body(GTEState &s, u32) { average_z(s, s.ZSF4, s64(s.SZ[0]) + s.SZ[1] + s.SZ[2] + s.SZ[3]); }

}  // namespace Morvathen::GTE

#endif
