// GTE projection and vector commands.
#include "devices/gte_projection.h"

namespace Morvathen::GTE {

namespace {

/* Row i (0..2) of M times (vx, vy, vz) plus t * 4096 under the accumulator rule. */
inline s64 mat_row(GTEState &s, int i, const s16 *m, s64 t, s32 vx, s32 vy, s32 vz) {
  s64 sum = acc(s, i + 1, t * 4096 + s64(m[3 * i]) * vx);
  sum = acc(s, i + 1, sum + s64(m[3 * i + 1]) * vy);
  return acc(s, i + 1, sum + s64(m[3 * i + 2]) * vz);
}

}  // namespace

u8 div_table_entry(u32 i) { return i < 257 ? kDivTable.v[i] : 0; }

u32 divide(GTEState &s, u16 h, u16 sz3) { return nr_divide(s, h, sz3); }

void gte_rtps_internal(GTEState &s, int vertex, bool last, u32 cmd) {
  project_vertex(s, vertex, last, cmd_shift(cmd), cmd_lm(cmd), translation_small(s));
}

void gte_rtps(GTEState &s, u32 cmd) { rtps_body(s, cmd); }

void gte_rtpt(GTEState &s, u32 cmd) { rtpt_body(s, cmd); }

void gte_nclip(GTEState &s, u32 cmd) { nclip_body(s, cmd); }

void gte_avsz3(GTEState &s, u32 cmd) { avsz3_body(s, cmd); }

void gte_avsz4(GTEState &s, u32 cmd) { avsz4_body(s, cmd); }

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
