// Widescreen joins the GPU's primitive path, the GTE's projections and the
// interpreter's guest code sites through their hook tables.
#include "core/psx_ws_hooks.h"
#include "devices/gte_hooks.h"
#include "devices/gte_ws.h"
#include "gpu/gpu_ws.h"
#include "gpu/gpu_ws_bg2d.h"
#include "gpu/gpu_ws_debug.h"
#include "gpu/gpu_ws_hooks.h"
#include "gpu/ws_sites.h"
#include "gpu/ws_state.h"

namespace {

// Connects the widescreen functions to the GPU, the GTE and the interpreter by filling their hook
// tables. gpu_ws_install_hooks registers the GPU and GTE tables once, while the interpreter's
// table is switched in and out by sync_interp_hooks as the mode and margin override change. The
// small functions here adapt widescreen state to the form the hooks expect, above all view_packet,
// which turns the current view into a shift and pads for one packet.
void reset_scene() {
  gpu_ws_reset_scene_state();
  gpu_ws_reset_tags();
}

// Sprite-tagged polygons are HUD, not evidence of a wide scene; with
// widescreen off nothing asks for the evidence.
void note_overhang(s32 min_x, s32 max_x) {
  if (gpu_ws_mode() != WS_MODE_OFF && !psx_ws_prim_is_tagged()) ws_note_overhang_polygon(min_x, max_x);
}

// The packet's view while a view anchor is active, and one neutral view when
// it stops; left-HUD packets and HUD primitives keep no shift or pads.
int view_packet(u32 source_addr, int *active, int *shift, int *pad_left, int *pad_right) {
  // Remembers the previous call's state so that the end of a view is reported once: on, on, off,
  // off returns 1, 1, 1, 0, and the third call delivers zero shift and pads with active at 0.
  static bool was_active;
  const bool on = ws_view_active();
  if (!on && !was_active) return 0;
  was_active = on;
  GpuWsView v{};
  if (on) ws_view_packet(source_addr, &v);
  const ws::Config &c = ws::config();
  const u32 a = ws::phys(source_addr);
  // Fixed HUD elements must not move with the background, so the view's shift and pads are dropped
  // for them after the lookup.
  if ((c.left_hud_lo < c.left_hud_hi && a >= c.left_hud_lo && a < c.left_hud_hi) || gpu_ws_prim_hud_side() != 0)
    v.shift = v.pad_left = v.pad_right = 0;
  *active = on ? 1 : 0;
  *shift = v.shift;
  *pad_left = v.pad_left;
  *pad_right = v.pad_right;
  return 1;
}

PsxWsHooks interp_sites() {
  PsxWsHooks h{};
  h.site_branch = psx_ws_site_branch;
  h.site_slti_at = psx_ws_site_slti_at;
  h.site_sltiu_at = psx_ws_site_sltiu_at;
  h.site_slt_at = psx_ws_site_slt_at;
  h.site_sltu_at = psx_ws_site_sltu_at;
  h.site_addi_at = psx_ws_site_addi_at;
  h.site_ori_at = psx_ws_site_ori_at;
  h.site_lui_at = psx_ws_site_lui_at;
  h.site_sub_at = psx_ws_site_sub_at;
  h.site_load = psx_ws_site_load;
  h.site_store_half = psx_ws_site_store_half;
  h.auto_cull_on = psx_ws_auto_cull_on;
  h.is_cull_w_imm = psx_ws_is_cull_w_imm;
  h.func_has_screen_cull = psx_ws_func_has_screen_cull;
  h.cull_bltz_at = psx_ws_cull_bltz_at;
  h.cull_bltz = psx_ws_cull_bltz;
  h.cull_slti = psx_ws_cull_slti;
  h.cull_sltiu = psx_ws_cull_sltiu;
  h.backdrop_preload = psx_ws_backdrop_preload;
  h.backdrop_value = psx_ws_backdrop_value;
  h.backdrop_ring_note = psx_ws_backdrop_ring_note;
  h.backdrop_kind_at = psx_ws_backdrop_kind_at;
  h.backdrop_camera_addr = psx_ws_backdrop_camera_addr;
  // The address is handed over, not the value, so the interpreter and the backdrop code share one
  // flag.
  h.bd_from_interp = &g_ws_bd_from_interp;
  return h;
}

// Static storage keeps the address given to psx_set_ws_hooks valid for the whole run.
const PsxWsHooks s_interp_sites = interp_sites();
bool s_installed;

}  // namespace

namespace ws {

void sync_interp_hooks() {
  const Config &c = config();
  // A margin override of 0 counts as set, since negative values alone mean no override. When
  // nothing is widened the interpreter gets a null table.
  const bool widened = c.mode != WS_MODE_OFF || c.margin_override >= 0;
  // Until installation is done this passes null, so gpu_ws_configure may run before
  // gpu_ws_install_hooks without exposing the table early.
  psx_set_ws_hooks(s_installed && widened ? &s_interp_sites : nullptr);
}

}  // namespace ws

extern "C" void gpu_ws_install_hooks(void) {
  GpuWidescreenHooks gpu{};
  gpu.reset_scene = reset_scene;
  gpu.note_gp0_command = ws_note_gp0_command;
  gpu.note_overhang_polygon = note_overhang;
  gpu.view_packet = view_packet;
  gpu.prim_in_backdrop = psx_ws_prim_in_backdrop;
  gpu.prim_is_tagged = psx_ws_prim_is_tagged;
  gpu.census_append = ws_census_append;
  gpu.sprite_transform = ws_sprt_fixed_transform;
  gpu.ui_transform_rect = ws_auto_ui_transform_rect;
  gpu.ui_transform_quad = ws_auto_ui_transform_quad;
  gpu.prepass_linked_list = ws_ui_prepass_linked_list;
  gpu.validate_linked_list_header = ws_ui_validate_linked_list_header;
  gpu.validate_linked_list_node = ws_ui_validate_linked_list_node;
  // Receives the same table, so it has to run before gpu_ws_set_hooks hands the table over.
  ws::native_wide_hooks(&gpu);
  gpu_ws_set_hooks(&gpu);
  GteHooks gte{};
  // Starts from the hooks already registered, so the entries not set below keep their current
  // functions.
  gte_get_hooks(&gte);
  gte.ws_note_project = psx_ws_note_gte_project;
  gte.ws_precise_nclip_enabled = gpu_ws_precise_nclip_enabled;
  gte.ws_project_x = gte_ws_project_x;
  gte_set_hooks(&gte);
  // Has to precede the sync, which would otherwise pass a null table; the sync then picks up a
  // mode configured earlier.
  s_installed = true;
  ws::sync_interp_hooks();
}
