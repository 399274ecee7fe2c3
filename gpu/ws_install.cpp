// Widescreen joins the GPU's primitive path and the GTE's projections
// through their hook tables.
#include "devices/gte_hooks.h"
#include "devices/gte_ws.h"
#include "gpu/gpu_ws.h"
#include "gpu/gpu_ws_debug.h"
#include "gpu/gpu_ws_hooks.h"
#include "gpu/ws_state.h"

namespace {

void reset_scene() {
  gpu_ws_reset_scene_state();
  gpu_ws_reset_tags();
}

// Sprite-tagged polygons are HUD, not evidence of a wide scene; with
// widescreen off nothing asks for the evidence.
void note_overhang(s32 min_x, s32 max_x) {
  if (gpu_ws_mode() != WS_MODE_OFF && !psx_ws_prim_is_tagged()) ws_note_overhang_polygon(min_x, max_x);
}

}  // namespace

extern "C" void gpu_ws_install_hooks(void) {
  GpuWidescreenHooks gpu{};
  gpu.reset_scene = reset_scene;
  gpu.note_gp0_command = ws_note_gp0_command;
  gpu.note_overhang_polygon = note_overhang;
  gpu.prim_in_backdrop = psx_ws_prim_in_backdrop;
  gpu.census_append = ws_census_append;
  gpu.sprite_transform = ws_sprt_fixed_transform;
  gpu.ui_transform_rect = ws_auto_ui_transform_rect;
  gpu.ui_transform_quad = ws_auto_ui_transform_quad;
  gpu.prepass_linked_list = ws_ui_prepass_linked_list;
  gpu.validate_linked_list_header = ws_ui_validate_linked_list_header;
  gpu.validate_linked_list_node = ws_ui_validate_linked_list_node;
  ws::native_wide_hooks(&gpu);
  gpu_ws_set_hooks(&gpu);
  GteHooks gte{};
  gte_get_hooks(&gte);
  gte.ws_note_project = psx_ws_note_gte_project;
  gte.ws_precise_nclip_enabled = gpu_ws_precise_nclip_enabled;
  gte.ws_project_x = gte_ws_project_x;
  gte_set_hooks(&gte);
}
