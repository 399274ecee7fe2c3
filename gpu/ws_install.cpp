// Widescreen joins the GPU's primitive path and the GTE's projections
// through their hook tables.
#include "devices/gte_hooks.h"
#include "devices/gte_ws.h"
#include "gpu/gpu_ws.h"
#include "gpu/gpu_ws_hooks.h"

extern "C" void gpu_ws_install_hooks(void) {
  GpuWidescreenHooks gpu{};
  gpu.reset_scene = gpu_ws_reset_scene_state;
  gpu.note_overhang_polygon = ws_note_overhang_polygon;
  gpu_ws_set_hooks(&gpu);
  GteHooks gte{};
  gte.ws_note_project = psx_ws_note_gte_project;
  gte.ws_precise_nclip_enabled = gpu_ws_precise_nclip_enabled;
  gte.ws_project_x = gte_ws_project_x;
  gte_set_hooks(&gte);
}
