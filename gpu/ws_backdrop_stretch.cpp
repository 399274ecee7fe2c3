// Backdrop stretch of native-wide output: the settings the renderers read,
// the verdict per primitive and the figures of the last presented frame.
#include "gpu/gpu_ws.h"
#include "gpu/gpu_ws_backdrop.h"
#include "gpu/gpu_ws_debug.h"
#include "gpu/gpu_ws_hooks.h"

int g_ws_bd_stretch_on = 1;
int g_ws_bd_stretch_pct;
int g_ws_bd_phase_thresh = 24;
int g_ws_bd_phase_mode = 1;

int g_bdg_applied, g_bdg_prims, g_bdg_cur, g_bdg_base, g_bdg_w, g_bdg_off;
u32 g_bdg_src_lo, g_bdg_src_hi;

namespace {

// The figures of the frame being drawn.
struct Frame {
  int applied, prims, cur, base, w, off;
};
Frame s_frame;

// Without the phase: an untagged primitive that stays within the threshold
// of the 4:3 frame is backdrop.
bool within_frame(int base, int n, float x_lo, float x_hi) {
  if (gpu_ws_prim_is_tagged()) return false;
  const float t = (float)g_ws_bd_phase_thresh;
  return x_lo >= (float)base - t && x_hi <= (float)(base + n) + t;
}

// A textured primitive's verdict: the machinery's phase answer (0 none, 1
// stretch, 2 edge stretch), or the frame test.
int textured_verdict(int base, int n, float x_lo, float x_hi) {
  return g_ws_bd_phase_mode ? gpu_ws_prim_in_backdrop() : within_frame(base, n, x_lo, x_hi) ? 1 : 0;
}

}  // namespace

extern "C" {

int gpu_ws_backdrop_stretch(int width, int margin, int base, int textured, float x_lo, float x_hi, float *factor,
                            float *centre) {
  const int n = width - 2 * margin;
  if (!g_ws_bd_stretch_on || width <= 0 || n <= 0) return 0;
  s_frame.cur = 1;
  s_frame.base = base;
  s_frame.w = width;
  s_frame.off = margin;
  ++s_frame.prims;
  const int verdict = textured ? textured_verdict(base, n, x_lo, x_hi) : gpu_ws_nw_flat_backdrop_enabled() ? 1 : 0;
  if (verdict == 0) return 0;
  const float f = g_ws_bd_stretch_pct < 1 ? (float)width / (float)n : (float)g_ws_bd_stretch_pct / 100.0f;
  *factor = verdict == 2 ? -(g_ws_tex_edge_pct < 1 ? f : (float)g_ws_tex_edge_pct / 100.0f) : f;
  *centre = (float)base + (float)n * 0.5f;
  if (*factor != 1.0f) ++s_frame.applied;
  return 1;
}

float gpu_ws_stretch_x(float x, float factor, float centre, float half) {
  if (factor >= 0.0f) return (x - centre) * factor + centre;
  const float s = -factor, h = half / s, l = centre - h, r = centre + h;
  if (x < l) return l + (x - l) * s;
  if (x > r) return r + (x - r) * s;
  return x;
}

void gpu_ws_backdrop_frame_snapshot(void) {
  g_bdg_applied = s_frame.applied;
  g_bdg_prims = s_frame.prims;
  g_bdg_cur = s_frame.cur;
  g_bdg_base = s_frame.base;
  g_bdg_w = s_frame.w;
  g_bdg_off = s_frame.off;
  s_frame = Frame{};
  psx_ws_dbg_gate_frame_snapshot();
  if (!gpu_ws_debug_gate_source_range(&g_bdg_src_lo, &g_bdg_src_hi)) g_bdg_src_lo = g_bdg_src_hi = 0;
}

}  // extern "C"
