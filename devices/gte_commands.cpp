// GTE projection and vector commands.
#include <array>

#include "devices/gte_hooks.h"
#include "devices/gte_math.h"

namespace Morvathen::GTE {

namespace {

/* Seed of the reciprocal: entry i = max(0, (0x40000 / (i + 0x100) + 1) / 2 - 0x101). */
constexpr std::array<u8, 257> make_div_table() {
  std::array<u8, 257> t{};
  for (u32 i = 0; i < 257; ++i) {
    const s32 v = s32((0x40000u / (i + 0x100u) + 1u) / 2u) - 0x101;
    t[i] = u8(v > 0 ? v : 0);
  }
  return t;
}
constexpr std::array<u8, 257> kDivTable = make_div_table();

inline s64 sat_screen(GTEState &s, s64 v, u32 flag_bit) {
  if (v < -0x400) {
    s.FLAG |= flag_bit;
    return -0x400;
  }
  if (v > 0x3FF) {
    s.FLAG |= flag_bit;
    return 0x3FF;
  }
  return v;
}

/* Row i (0..2) of M times (vx, vy, vz) plus t * 4096 under the accumulator rule. */
inline s64 mat_row(GTEState &s, int i, const s16 *m, s64 t, s32 vx, s32 vy, s32 vz) {
  s64 sum = acc(s, i + 1, t * 4096 + s64(m[3 * i]) * vx);
  sum = acc(s, i + 1, sum + s64(m[3 * i + 1]) * vy);
  return acc(s, i + 1, sum + s64(m[3 * i + 2]) * vz);
}

inline s16 sx_of(u32 w) { return s16(w); }
inline s16 sy_of(u32 w) { return s16(w >> 16); }

}  // namespace

u8 div_table_entry(u32 i) { return i < 257 ? kDivTable[i] : 0; }

u32 divide(GTEState &s, u16 h, u16 sz3) {
  if (u32(h) >= 2u * sz3) {
    s.FLAG |= 1u << 17;
    return 0x1FFFF;
  }
  const int z = __builtin_clz(u32(sz3)) - 16;
  const u64 n = u64(h) << z;
  s64 d = s64(u32(sz3) << z);
  const s64 u = s64(kDivTable[(d - 0x7FC0) >> 7]) + 0x101;
  d = (0x2000080 - d * u) >> 8;
  d = (0x80 + d * u) >> 8;
  const u64 q = (n * u64(d) + 0x8000) >> 16;
  return q > 0x1FFFF ? 0x1FFFFu : u32(q);
}

/* With every |TR| below 2^30 no partial sum can reach 2^43 (three s16
   products add less than 2^32), so the per-addition checks can be skipped. */
inline bool translation_small(const GTEState &s) {
  for (s32 t : s.TR)
    if (t >= (1 << 30) || t <= -(1 << 30)) return false;
  return true;
}

inline s64 plain_row(const s16 *m, s64 t, s32 vx, s32 vy, s32 vz) {
  return t * 4096 + s64(m[0] * vx) + s64(m[1] * vy) + s64(m[2] * vz);
}

void gte_rtps_internal(GTEState &s, int vertex, bool last, u32 cmd) {
  const int shift = cmd_shift(cmd);
  const bool lm = cmd_lm(cmd);
  const Vec16 v = s.V[vertex];
  s64 m1, m2, m3;
  if (translation_small(s)) {
    m1 = plain_row(s.RT, s.TR[0], v.x, v.y, v.z);
    m2 = plain_row(s.RT + 3, s.TR[1], v.x, v.y, v.z);
    m3 = plain_row(s.RT + 6, s.TR[2], v.x, v.y, v.z);
  } else {
    m1 = mat_row(s, 0, s.RT, s.TR[0], v.x, v.y, v.z);
    m2 = mat_row(s, 1, s.RT, s.TR[1], v.x, v.y, v.z);
    m3 = mat_row(s, 2, s.RT, s.TR[2], v.x, v.y, v.z);
  }
  set_mac_ir(s, 1, m1, shift, lm);
  set_mac_ir(s, 2, m2, shift, lm);

  /* IR3 follows lm, but its flag looks at MAC3 >> 12 against the signed range. */
  const s64 v3 = m3 >> shift;
  s.MAC[3] = s32(v3);
  const s64 lo3 = lm ? 0 : -0x8000;
  s.IR[3] = s16(v3 < lo3 ? lo3 : v3 > 0x7FFF ? 0x7FFF : v3);
  const s32 z12 = s32(m3 >> 12);
  if (z12 < -0x8000 || z12 > 0x7FFF) s.FLAG |= 1u << 22;

  s.SZ[0] = s.SZ[1];
  s.SZ[1] = s.SZ[2];
  s.SZ[2] = s.SZ[3];
  s.SZ[3] = sat_z(s, z12);

  const u32 q = divide(s, s.H, s.SZ[3]);
  const s64 x = gte_ws_project_x(s64(s.IR[1]) * q, s.SZ[3]);
  const s64 mac0x = x + s.OFX;
  const s64 mac0y = s64(s.IR[2]) * q + s.OFY;
  mac0_check(s, mac0x);
  mac0_check(s, mac0y);
  const s64 sx = sat_screen(s, mac0x >> 16, 1u << 14);
  const s64 sy = sat_screen(s, mac0y >> 16, 1u << 13);
  const u32 sxy = (u32(sx) & 0xFFFF) | u32(sy) << 16;
  s.SXY[0] = s.SXY[1];
  s.SXY[1] = s.SXY[2];
  s.SXY[2] = s.SXY[3] = sxy;
  gte_precision_note_projection(mac0x, mac0y, s.SZ[3], sxy);

  if (last) {
    const s64 dq = s64(s.DQA) * q + s.DQB;
    s.MAC[0] = mac0_check(s, dq);
    const s64 ir0 = dq >> 12;
    if (ir0 < 0) {
      s.IR[0] = 0;
      s.FLAG |= 1u << 12;
    } else if (ir0 > 0x1000) {
      s.IR[0] = 0x1000;
      s.FLAG |= 1u << 12;
    } else {
      s.IR[0] = s16(ir0);
    }
  }
}

void gte_rtps(GTEState &s, u32 cmd) { gte_rtps_internal(s, 0, true, cmd); }

void gte_rtpt(GTEState &s, u32 cmd) {
  gte_rtps_internal(s, 0, false, cmd);
  gte_rtps_internal(s, 1, false, cmd);
  gte_rtps_internal(s, 2, true, cmd);
}

void gte_nclip(GTEState &s, u32) {
  const s64 x0 = sx_of(s.SXY[0]), y0 = sy_of(s.SXY[0]);
  const s64 x1 = sx_of(s.SXY[1]), y1 = sy_of(s.SXY[1]);
  const s64 x2 = sx_of(s.SXY[2]), y2 = sy_of(s.SXY[2]);
  const s64 area = x0 * y1 + x1 * y2 + x2 * y0 - x0 * y2 - x1 * y0 - x2 * y1;
  s.MAC[0] = mac0_check(s, area);
  gte_precision_note_nclip(s.MAC[0], s.SXY[0], s.SXY[1], s.SXY[2], gpu_ws_precise_nclip_enabled());
}

static void average_z(GTEState &s, s64 scale, s64 depth_sum) {
  const s64 v = scale * depth_sum;
  s.MAC[0] = mac0_check(s, v);
  s.OTZ = sat_z(s, v >> 12);
}

void gte_avsz3(GTEState &s, u32) { average_z(s, s.ZSF3, s64(s.SZ[1]) + s.SZ[2] + s.SZ[3]); }

void gte_avsz4(GTEState &s, u32) { average_z(s, s.ZSF4, s64(s.SZ[0]) + s.SZ[1] + s.SZ[2] + s.SZ[3]); }

void gte_op(GTEState &s, u32 cmd) {
  const int shift = cmd_shift(cmd);
  const bool lm = cmd_lm(cmd);
  const s64 d1 = s.RT[0], d2 = s.RT[4], d3 = s.RT[8];
  const s64 ir1 = s.IR[1], ir2 = s.IR[2], ir3 = s.IR[3];
  set_mac_ir(s, 1, ir3 * d2 - ir2 * d3, shift, lm);
  set_mac_ir(s, 2, ir1 * d3 - ir3 * d1, shift, lm);
  set_mac_ir(s, 3, ir2 * d1 - ir1 * d2, shift, lm);
}

void gte_sqr(GTEState &s, u32 cmd) {
  const int shift = cmd_shift(cmd);
  const bool lm = cmd_lm(cmd);
  for (int i = 1; i <= 3; ++i) set_mac_ir(s, i, s64(s.IR[i]) * s.IR[i], shift, lm);
}

void gte_gpf(GTEState &s, u32 cmd) {
  const int shift = cmd_shift(cmd);
  const bool lm = cmd_lm(cmd);
  const s64 ir0 = s.IR[0];
  for (int i = 1; i <= 3; ++i) set_mac_ir(s, i, s64(s.IR[i]) * ir0, shift, lm);
  push_rgb_from_mac(s);
}

/* MAC + IR * IR0; the pre-shifted MAC goes through the accumulator check, so a
   large MAC with sf set can flag an overflow that the final shift undoes. */
void gte_gpl(GTEState &s, u32 cmd) {
  const int shift = cmd_shift(cmd);
  const bool lm = cmd_lm(cmd);
  const s64 ir0 = s.IR[0];
  for (int i = 1; i <= 3; ++i) {
    const s64 sum = acc(s, i, s64(s.MAC[i]) * (s64(1) << shift) + s64(s.IR[i]) * ir0);
    set_mac_ir(s, i, sum, shift, lm);
  }
  push_rgb_from_mac(s);
}

void gte_mvmva(GTEState &s, u32 cmd) {
  const int shift = cmd_shift(cmd);
  const bool lm = cmd_lm(cmd);
  const u32 mx = (cmd >> 17) & 3, vsel = (cmd >> 15) & 3, cv = (cmd >> 13) & 3;

  s16 garbage[9];
  const s16 *m;
  if (mx == 0) {
    m = s.RT;
  } else if (mx == 1) {
    m = s.LLM;
  } else if (mx == 2) {
    m = s.LCM;
  } else {
    const s16 r16 = s16((s.RGBC & 0xFF) << 4);
    garbage[0] = s16(-r16);
    garbage[1] = r16;
    garbage[2] = s.IR[0];
    garbage[3] = garbage[4] = garbage[5] = s.RT[2];
    garbage[6] = garbage[7] = garbage[8] = s.RT[4];
    m = garbage;
  }
  s32 vx, vy, vz;
  if (vsel < 3) {
    vx = s.V[vsel].x;
    vy = s.V[vsel].y;
    vz = s.V[vsel].z;
  } else {
    vx = s.IR[1];
    vy = s.IR[2];
    vz = s.IR[3];
  }
  static const s32 kZero[3] = {0, 0, 0};
  const s32 *t = cv == 0 ? s.TR : cv == 1 ? s.BK : cv == 2 ? s.FC : kZero;

  if (cv != 2) {
    s64 sums[3];
    for (int i = 0; i < 3; ++i) sums[i] = mat_row(s, i, m, t[i], vx, vy, vz);
    for (int i = 0; i < 3; ++i) set_mac_ir(s, i + 1, sums[i], shift, lm);
    return;
  }
  /* Far-colour translation: the translation and first column reach the flags
     (accumulator, and an IR check without lm) but not the results. */
  s64 rest[3];
  for (int i = 0; i < 3; ++i) {
    const s64 first = acc(s, i + 1, s64(t[i]) * 4096 + s64(m[3 * i]) * vx);
    sat_ir(s, i + 1, first >> shift, false);
    rest[i] = wrap44(s64(m[3 * i + 1]) * vy + s64(m[3 * i + 2]) * vz);
  }
  for (int i = 0; i < 3; ++i) set_mac_ir(s, i + 1, rest[i], shift, lm);
}

}  // namespace Morvathen::GTE
