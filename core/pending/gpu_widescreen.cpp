// Weak stand-ins for the widescreen machinery the GPU path calls: widescreen
// off, every primitive passes unchanged.
#include "gpu/gpu_ws_hooks.h"

#define WEAK extern "C" __attribute__((weak))

extern "C" {
__attribute__((weak)) int g_ws_bd_stretch_on = 1;
__attribute__((weak)) int g_ws_bd_stretch_pct = 0;
__attribute__((weak)) int g_ws_tex_edge_pct = 0;
__attribute__((weak)) int g_ws_bd_phase_mode = 1;
__attribute__((weak)) int g_ws_bd_phase_thresh = 24;
}

WEAK void ws_gpu_reset_scene(void) {}
WEAK void ws_note_gp0_command(u32) {}
WEAK int ws_view_packet(u32, int *, int *, int *, int *) {
  return 0;
}
WEAK void ws_census_append(u32, const u32 *, u32) {}
WEAK void ws_note_overhang_polygon(s32, s32) {}
WEAK void ws_nw_sync_target(void) {}
WEAK void ws_note_display_start(u32) {}
WEAK void ws_nw_display_blanked(void) {}
WEAK void ws_nw_note_fill(s32, s32, s32, u16) {}
WEAK s32 ws_nw_hud_shift(s32, s32) {
  return 0;
}
WEAK void ws_nw_widen_draw_area(s32 *, s32 *) {}
WEAK int ws_expand_fullscreen_rect(s32 *, s32 *, s32 *, s32 *) {
  return 0;
}
WEAK void ws_nw_backdrop_stretch_quad(s32 *, const s32 *) {}
WEAK s32 ws_sprt_fixed_transform(s32 *, s32, s32) {
  return 0;
}
WEAK int ws_auto_ui_transform_rect(s32 *, s32, s32 *, s32) {
  return 0;
}
WEAK void ws_auto_ui_transform_quad(s32 *, const s32 *) {}
WEAK int gpu_ws_precise_nclip_switch(void) {
  return 0;
}
WEAK int psx_ws_prim_in_backdrop(void) {
  return 0;
}

/* DMA list bookkeeping: with widescreen off there is no UI prepass, only the
   GPU's ordering-table rank follows the list (-1 outside one). */
#include "devices/dma_hooks.h"
#include "gpu/gpu.h"
WEAK void gpu_ws_begin_linked_list(void) {
  gpu_set_gp0_ot_rank(0xFFFFu);
}
WEAK void gpu_ws_end_linked_list(void) {
  gpu_set_gp0_ot_rank(0xFFFFu);
}
WEAK void gpu_ws_prepass_linked_list(u32) {}
WEAK void gpu_ws_validate_linked_list_header(u32, u32) {}
WEAK void gpu_ws_validate_linked_list_node(u32, u32) {}
WEAK void gpu_ws_restore_linked_list_rank(s32 rank) {
  gpu_set_gp0_ot_rank((u16)rank);
}
