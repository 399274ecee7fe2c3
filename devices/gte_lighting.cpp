// GTE lighting, depth-cue and colour commands, built from five steps.
#include "devices/gte_math.h"

namespace Morvathen::GTE {

namespace {

/* IR = LLM * V >> shift (three s16 products cannot overflow 44 bits). */
void light_transform(GTEState &s, const Vec16 &v, int shift, bool lm) {
  for (int i = 0; i < 3; ++i) {
    const s16 *row = s.LLM + 3 * i;
    const s64 sum = s64(row[0]) * v.x + s64(row[1]) * v.y + s64(row[2]) * v.z;
    set_mac_ir(s, i + 1, sum, shift, lm);
  }
}

/* IR = BK + LCM * IR, every row from the IR values before this step. */
void light_color(GTEState &s, int shift, bool lm) {
  const s64 ir1 = s.IR[1], ir2 = s.IR[2], ir3 = s.IR[3];
  s64 sums[3];
  for (int i = 0; i < 3; ++i) {
    const s16 *row = s.LCM + 3 * i;
    s64 sum = acc(s, i + 1, s64(s.BK[i]) * 4096 + row[0] * ir1);
    sum = acc(s, i + 1, sum + row[1] * ir2);
    sums[i] = acc(s, i + 1, sum + row[2] * ir3);
  }
  for (int i = 0; i < 3; ++i) set_mac_ir(s, i + 1, sums[i], shift, lm);
}

/* The RGBC colour scaled by IR: (R * IR1 * 16, G * IR2 * 16, B * IR3 * 16). */
void color_times_ir(const GTEState &s, s64 m[3]) {
  for (int i = 0; i < 3; ++i) m[i] = s64((s.RGBC >> (8 * i)) & 0xFF) * s.IR[i + 1] * 16;
}

void color_multiply(GTEState &s, int shift, bool lm) {
  s64 m[3];
  color_times_ir(s, m);
  for (int i = 0; i < 3; ++i) set_mac_ir(s, i + 1, m[i], shift, lm);
}

/* Moves m toward the far colour by IR0 / 0x1000. The first stage saturates
   without lm, so an intermediate below zero survives. */
void depth_cue_from_mac(GTEState &s, const s64 m[3], int shift, bool lm) {
  for (int i = 0; i < 3; ++i) {
    const s64 diff = acc(s, i + 1, s64(s.FC[i]) * 4096 - m[i]);
    const s64 v = diff >> shift;
    s.MAC[i + 1] = s32(v);
    s.IR[i + 1] = sat_ir(s, i + 1, v, false);
  }
  const s64 ir0 = s.IR[0];
  for (int i = 0; i < 3; ++i) set_mac_ir(s, i + 1, wrap44(m[i] + s.IR[i + 1] * ir0), shift, lm);
}

void depth_cue_color_times_ir(GTEState &s, int shift, bool lm) {
  s64 m[3];
  color_times_ir(s, m);
  depth_cue_from_mac(s, m, shift, lm);
}

}  // namespace

void gte_ncs_internal(GTEState &s, int vertex, u32 cmd) {
  const int shift = cmd_shift(cmd);
  const bool lm = cmd_lm(cmd);
  light_transform(s, s.V[vertex], shift, lm);
  light_color(s, shift, lm);
  push_rgb_from_mac(s);
}

void gte_nccs_internal(GTEState &s, int vertex, u32 cmd) {
  const int shift = cmd_shift(cmd);
  const bool lm = cmd_lm(cmd);
  light_transform(s, s.V[vertex], shift, lm);
  light_color(s, shift, lm);
  color_multiply(s, shift, lm);
  push_rgb_from_mac(s);
}

void gte_ncds_internal(GTEState &s, int vertex, u32 cmd) {
  const int shift = cmd_shift(cmd);
  const bool lm = cmd_lm(cmd);
  light_transform(s, s.V[vertex], shift, lm);
  light_color(s, shift, lm);
  depth_cue_color_times_ir(s, shift, lm);
  push_rgb_from_mac(s);
}

void gte_ncs(GTEState &s, u32 cmd) { gte_ncs_internal(s, 0, cmd); }
void gte_nccs(GTEState &s, u32 cmd) { gte_nccs_internal(s, 0, cmd); }
void gte_ncds(GTEState &s, u32 cmd) { gte_ncds_internal(s, 0, cmd); }

void gte_nct(GTEState &s, u32 cmd) {
  for (int v = 0; v < 3; ++v) gte_ncs_internal(s, v, cmd);
}
void gte_ncct(GTEState &s, u32 cmd) {
  for (int v = 0; v < 3; ++v) gte_nccs_internal(s, v, cmd);
}
void gte_ncdt(GTEState &s, u32 cmd) {
  for (int v = 0; v < 3; ++v) gte_ncds_internal(s, v, cmd);
}

void gte_cc(GTEState &s, u32 cmd) {
  const int shift = cmd_shift(cmd);
  const bool lm = cmd_lm(cmd);
  light_color(s, shift, lm);
  color_multiply(s, shift, lm);
  push_rgb_from_mac(s);
}

void gte_cdp(GTEState &s, u32 cmd) {
  const int shift = cmd_shift(cmd);
  const bool lm = cmd_lm(cmd);
  light_color(s, shift, lm);
  depth_cue_color_times_ir(s, shift, lm);
  push_rgb_from_mac(s);
}

static void depth_cue_rgb(GTEState &s, u32 rgb, u32 cmd) {
  const s64 m[3] = {s64(rgb & 0xFF) << 16, s64((rgb >> 8) & 0xFF) << 16, s64((rgb >> 16) & 0xFF) << 16};
  depth_cue_from_mac(s, m, cmd_shift(cmd), cmd_lm(cmd));
  push_rgb_from_mac(s);
}

void gte_dpcs(GTEState &s, u32 cmd) { depth_cue_rgb(s, s.RGBC, cmd); }

/* Each pass takes the FIFO's oldest entry, so the three pushes cue the old
   RGB0, RGB1 and RGB2 in turn. */
void gte_dpct(GTEState &s, u32 cmd) {
  for (int k = 0; k < 3; ++k) depth_cue_rgb(s, s.RGB[0], cmd);
}

void gte_dpcl(GTEState &s, u32 cmd) {
  depth_cue_color_times_ir(s, cmd_shift(cmd), cmd_lm(cmd));
  push_rgb_from_mac(s);
}

void gte_intpl(GTEState &s, u32 cmd) {
  const s64 m[3] = {s64(s.IR[1]) * 4096, s64(s.IR[2]) * 4096, s64(s.IR[3]) * 4096};
  depth_cue_from_mac(s, m, cmd_shift(cmd), cmd_lm(cmd));
  push_rgb_from_mac(s);
}

}  // namespace Morvathen::GTE
