// The widescreen hook table and its forwarders.
#include "gpu/gpu_ws_hooks.h"

#include "core/psx_hook_call.h"
#include "gpu/gpu.h"

namespace {
// Static storage starts zeroed, so each member is null and no hook runs until a table is set.
GpuWidescreenHooks s_hooks;
}  // namespace

extern "C" {

// Replaces the whole table and merges nothing: a member left null drops the hook registered before
// it. Because the table is copied, the caller's structure need not outlive the call.
void gpu_ws_set_hooks(const GpuWidescreenHooks *hooks) {
  s_hooks = hooks ? *hooks : GpuWidescreenHooks{};
}

void gpu_ws_reset_scene(void) {
  psx_hook_or_zero(s_hooks.reset_scene);
}
void gpu_ws_note_gp0_command(u32 opcode) {
  psx_hook_or_zero(s_hooks.note_gp0_command, opcode);
}
// The forwarder writes none of the four outputs itself, so a caller that reads them after a 0
// answer must have set them beforehand.
int gpu_ws_view_packet(u32 source_addr, int *active, int *shift, int *pad_left, int *pad_right) {
  return psx_hook_or_zero(s_hooks.view_packet, source_addr, active, shift, pad_left, pad_right);
}
void gpu_ws_census_append(u32 source_addr, const u32 *cmd, u32 words) {
  psx_hook_or_zero(s_hooks.census_append, source_addr, cmd, words);
}
void gpu_ws_note_overhang_polygon(s32 min_x, s32 max_x) {
  psx_hook_or_zero(s_hooks.note_overhang_polygon, min_x, max_x);
}
void gpu_ws_sync_target(void) {
  psx_hook_or_zero(s_hooks.sync_target);
}
void gpu_ws_note_display_start(u32 x) {
  psx_hook_or_zero(s_hooks.note_display_start, x);
}
void gpu_ws_display_blanked(void) {
  psx_hook_or_zero(s_hooks.display_blanked);
}
void gpu_ws_note_fill(s32 x, s32 y, s32 height, u16 colour) {
  psx_hook_or_zero(s_hooks.note_fill, x, y, height, colour);
}
s32 gpu_ws_hud_shift(s32 x, s32 width) {
  return psx_hook_or_zero(s_hooks.hud_shift, x, width);
}
void gpu_ws_widen_draw_area(s32 *left, s32 *right) {
  psx_hook_or_zero(s_hooks.widen_draw_area, left, right);
}
int gpu_ws_expand_fullscreen_rect(s32 *x, s32 *y, s32 *width, s32 *height) {
  return psx_hook_or_zero(s_hooks.expand_fullscreen_rect, x, y, width, height);
}
void gpu_ws_backdrop_stretch_quad(s32 xs[4], const s32 ys[4]) {
  psx_hook_or_zero(s_hooks.backdrop_stretch_quad, xs, ys);
}
// Here 0 means "keep the sprite's width", so the neutral answer does not ask for an empty sprite.
s32 gpu_ws_sprite_transform(s32 *x, s32 y, s32 width) {
  return psx_hook_or_zero(s_hooks.sprite_transform, x, y, width);
}
int gpu_ws_ui_transform_rect(s32 *x, s32 y, s32 *width, s32 height) {
  return psx_hook_or_zero(s_hooks.ui_transform_rect, x, y, width, height);
}
void gpu_ws_ui_transform_quad(s32 xs[4], const s32 ys[4]) {
  psx_hook_or_zero(s_hooks.ui_transform_quad, xs, ys);
}
int gpu_ws_precise_nclip_switch(void) {
  return psx_hook_or_zero(s_hooks.precise_nclip_switch);
}
int gpu_ws_prim_in_backdrop(void) {
  return psx_hook_or_zero(s_hooks.prim_in_backdrop);
}
int gpu_ws_prim_is_tagged(void) {
  return psx_hook_or_zero(s_hooks.prim_is_tagged);
}

// The rank is reset before the hook runs, so a rank the hook sets itself is not overwritten.
void gpu_ws_begin_linked_list(void) {
  gpu_set_gp0_ot_rank(0xFFFFu);
  psx_hook_or_zero(s_hooks.begin_linked_list);
}
// Without this reset, primitives sent after the walk could keep a rank left over from the list.
void gpu_ws_end_linked_list(void) {
  gpu_set_gp0_ot_rank(0xFFFFu);
  psx_hook_or_zero(s_hooks.end_linked_list);
}
void gpu_ws_prepass_linked_list(u32 list_address) {
  psx_hook_or_zero(s_hooks.prepass_linked_list, list_address);
}
void gpu_ws_validate_linked_list_header(u32 node_address, u32 header) {
  psx_hook_or_zero(s_hooks.validate_linked_list_header, node_address, header);
}
void gpu_ws_validate_linked_list_node(u32 node_address, u32 word_count) {
  psx_hook_or_zero(s_hooks.validate_linked_list_node, node_address, word_count);
}
// The GPU takes the low 16 bits, so a saved -1 becomes 0xFFFF, the value used outside a list. The
// hook gets the full signed rank.
void gpu_ws_restore_linked_list_rank(s32 rank) {
  gpu_set_gp0_ot_rank((u16)rank);
  psx_hook_or_zero(s_hooks.restore_linked_list_rank, rank);
}

}  // extern "C"
