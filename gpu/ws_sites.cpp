// The widened result of one guest instruction at a widescreen site, for code
// that runs the instruction itself (generated code calls these only at the
// addresses its configuration lists). Each asks the site queries in the
// order the interpreter asks them; the first that answers wins, otherwise the
// instruction's own result stands.
#include "gpu/ws_sites.h"

#include "gpu/gpu_ws.h"

namespace {

// Works out the value or branch decision of a single guest instruction, replacing it when a site
// query claims the address. Most instructions come as a pair: the `_at` form reports whether a
// site answered, and the other form computes the ordinary result first and lets the `_at` form
// overwrite it. Branches, loads and halfword stores have a single form that hands back the given
// value when nothing applies. No state is kept here; the bounds come from the margin functions.
u32 imm16(u32 word) {
  return word & 0xFFFFu;
}
s32 simm16(u32 word) {
  return s32(s16(u16(word)));
}
u32 opcode(u32 word) {
  return word >> 26;
}

}  // namespace

extern "C" {

int psx_ws_site_branch(u32 pc, u32 word, u32 rs_value, int take) {
  const s32 v = s32(rs_value);
  if (opcode(word) == 1) {
    // Under opcode 1 the rt field selects the branch: 0 is BLTZ and 1 is BGEZ. Other kinds keep
    // the given decision.
    const u32 kind = (word >> 16) & 0x1F;
    if (kind == 0 && psx_ws_is_cull_bltz_site(pc)) take = psx_ws_cull_bltz(v);
    if (kind == 1 && psx_ws_is_cull_bgez_site(pc)) take = psx_ws_cull_bgez(v);
  }
  // Comes last so that it also overrides a widened decision: with a positive margin the branch is
  // never taken here, and otherwise it goes as computed.
  if (take && psx_ws_is_cull_branch_keep_site(pc) && psx_ws_x_margin() > 0) return 0;
  return take;
}

int psx_ws_site_slti_at(const u32 *gpr, u32 pc, u32 word, u32 rs_value, u32 *out) {
  const s32 v = s32(rs_value);
  const int plain = v < simm16(word);
  int r = plain;
  // These two queries see the plain result and may replace it outright, so they come before the
  // ones that only move the bound.
  if (psx_ws_aspect_cone_site(gpr, pc, word, plain, &r) || psx_ws_cull_keep_site(pc, word, plain, &r))
    return *out = u32(r), 1;
  if (psx_ws_is_cull_depth_site(pc)) return *out = v < psx_ws_depth_bound(simm16(word)), 1;
  // Passes the immediate without sign extension, because the called function extends it itself.
  if (psx_ws_is_cull_slti_lower_site(pc)) return *out = u32(psx_ws_cull_slti_lower(v, s32(imm16(word)))), 1;
  if (psx_ws_is_cull_slti_site(pc)) return *out = u32(psx_ws_cull_slti(v, s32(imm16(word)))), 1;
  return 0;
}

u32 psx_ws_site_slti(const u32 *gpr, u32 pc, u32 word, u32 rs_value) {
  u32 r = s32(rs_value) < simm16(word);
  psx_ws_site_slti_at(gpr, pc, word, rs_value, &r);
  return r;
}

int psx_ws_site_sltiu_at(u32 pc, u32 word, u32 rs_value, u32 *out) {
  // SLTIU sign-extends its immediate and then compares unsigned, so 0xFFFF stands for 0xFFFFFFFF.
  const u32 bound = u32(simm16(word));
  const int plain = rs_value < bound;
  int r = plain;
  if (psx_ws_cull_keep_site(pc, word, plain, &r)) return *out = u32(r), 1;
  if (psx_ws_is_cull_depth_site(pc)) return *out = rs_value < u32(psx_ws_depth_bound(simm16(word))), 1;
  if (psx_ws_is_cull_vxrange_site(pc)) return *out = u32(psx_ws_cull_vxrange(s32(rs_value), s32(imm16(word)))), 1;
  // Goes with the bias sites in psx_ws_site_addi_at, which add the margin once to the value.
  // Doubling it in the bound then opens both ends: a margin of 60 turns a bound of 400 into 520.
  if (psx_ws_is_cull_range_site(pc)) return *out = rs_value < bound + 2u * u32(psx_ws_activation_margin()), 1;
  return 0;
}

u32 psx_ws_site_sltiu(u32 pc, u32 word, u32 rs_value) {
  u32 r = rs_value < u32(simm16(word));
  psx_ws_site_sltiu_at(pc, word, rs_value, &r);
  return r;
}

int psx_ws_site_slt_at(const u32 *gpr, u32 pc, u32 word, u32 rs_value, u32 rt_value, u32 *out) {
  const int plain = s32(rs_value) < s32(rt_value);
  int r = plain;
  // The bound is in a register here, so there is no immediate to widen and only whole-result
  // replacements are asked.
  if (psx_ws_aspect_cone_site(gpr, pc, word, plain, &r) || psx_ws_cull_keep_site(pc, word, plain, &r))
    return *out = u32(r), 1;
  return 0;
}

u32 psx_ws_site_slt(const u32 *gpr, u32 pc, u32 word, u32 rs_value, u32 rt_value) {
  u32 r = s32(rs_value) < s32(rt_value);
  psx_ws_site_slt_at(gpr, pc, word, rs_value, rt_value, &r);
  return r;
}

int psx_ws_site_sltu_at(u32 pc, u32 word, u32 rs_value, u32 rt_value, u32 *out) {
  int r = rs_value < rt_value;
  // r can be both input and output because the plain result is passed by value.
  if (psx_ws_cull_keep_site(pc, word, r, &r)) return *out = u32(r), 1;
  return 0;
}

u32 psx_ws_site_sltu(u32 pc, u32 word, u32 rs_value, u32 rt_value) {
  u32 r = rs_value < rt_value;
  psx_ws_site_sltu_at(pc, word, rs_value, rt_value, &r);
  return r;
}

int psx_ws_site_addi_at(u32 pc, u32 word, u32 rs_value, u32 *out) {
  int r = 0;
  if (psx_ws_angle_site(pc, word, &r)) return *out = u32(r), 1;
  const u32 rs = (word >> 21) & 31, rt = (word >> 16) & 31;
  // ADDIU from register zero loads a constant, which is what a signed bound looks like. With M =
  // 53, -160 becomes -213. A target of register zero is skipped, since writes to it have no
  // effect.
  if (opcode(word) == 0x09 && rs == 0 && rt != 0 && psx_ws_is_signed_x_bound_site(pc, word))
    return *out = u32(psx_ws_screen_x_bound(simm16(word))), 1;
  const u32 sum = rs_value + u32(simm16(word));
  // A lower bias moves down by the activation margin and an ordinary bias moves up; with a zero
  // margin both give the plain sum.
  if (psx_ws_is_cull_bias_lower_site(pc)) return *out = sum - u32(psx_ws_activation_margin()), 1;
  if (psx_ws_is_cull_bias_site(pc)) return *out = sum + u32(psx_ws_activation_margin()), 1;
  return 0;
}

u32 psx_ws_site_addi(u32 pc, u32 word, u32 rs_value) {
  u32 r = rs_value + u32(simm16(word));
  psx_ws_site_addi_at(pc, word, rs_value, &r);
  return r;
}

int psx_ws_site_ori_at(u32 pc, u32 word, u32 *out) {
  const u32 rs = (word >> 21) & 31, rt = (word >> 16) & 31;
  // ORI zero-extends, so unlike the ADDIU case the constant is never negative and the bound can
  // only move up or stay zero.
  if (rs != 0 || rt == 0 || !psx_ws_is_signed_x_bound_site(pc, word)) return 0;
  *out = u32(psx_ws_screen_x_bound(s32(imm16(word))));
  return 1;
}

u32 psx_ws_site_ori(u32 pc, u32 word, u32 rs_value) {
  u32 r = rs_value | imm16(word);
  psx_ws_site_ori_at(pc, word, &r);
  return r;
}

int psx_ws_site_lui_at(u32 pc, u32 word, u32 *out) {
  // LUI puts the constant in the upper half, and the bound is scaled rather than offset, so the
  // fixed-point position does not matter: 0x00A00000 (160) with M = 53 becomes 0x00D50000 (213).
  if (!psx_ws_is_signed_x_bound_site(pc, word)) return 0;
  *out = u32(psx_ws_player_x_bound(s32(imm16(word) << 16)));
  return 1;
}

u32 psx_ws_site_lui(u32 pc, u32 word) {
  u32 r = imm16(word) << 16;
  psx_ws_site_lui_at(pc, word, &r);
  return r;
}

int psx_ws_site_sub_at(u32 pc, u32 word, u32 rt_value, u32 *out) {
  // Only a subtraction from register zero, a negation, qualifies. The result is -(M + rt), so 16
  // with M = 53 gives -69.
  if (((word >> 21) & 31) != 0 || !psx_ws_is_cull_negsub_site(pc)) return 0;
  *out = 0u - (u32(psx_ws_x_margin()) + rt_value);
  return 1;
}

u32 psx_ws_site_sub(u32 pc, u32 word, u32 rs_value, u32 rt_value) {
  u32 r = rs_value - rt_value;
  psx_ws_site_sub_at(pc, word, rt_value, &r);
  return r;
}

u32 psx_ws_site_load(u32 pc, u32 word, u32 value) {
  // The plane and clip bound sites apply to LW alone; the clip edge query below is asked for
  // halfword loads too.
  if (opcode(word) == 0x23) {
    if (psx_ws_is_cull_plane_nx_site(pc)) return u32(psx_ws_plane_nx(s32(value)));
    if (psx_ws_is_cull_xclip_load_site(pc)) return u32(psx_ws_xclip_bound(s32(value)));
  }
  if (psx_ws_is_cull_clip_edge_x_load_site(pc)) return u32(psx_ws_clip_edge_x(s32(value), psx_ws_clip_edge_width()));
  return value;
}

u32 psx_ws_site_store_half(u32 pc, u32 value) {
  // The halfword is sign-extended first so that positions left of the screen stay negative while
  // being stretched.
  if (psx_ws_is_backdrop_site(pc)) return u32(psx_ws_backdrop_x(s32(s16(u16(value)))));
  return value;
}

}  // extern "C"
