#include "frontend/gl_presentation.h"

#include "frontend/mod_setters.h"
#include "frontend/present_cadence.h"
#include "gpu/renderers/gpu_gl_renderer.h"

extern "C" {

void gl_presentation_apply_interpolation(void) {
  if (!gl_renderer_active()) return;
  const double guest_hz = g_frame_period_ms > 0 ? 1000.0 / g_frame_period_ms : 59.94;
  gl_renderer_set_interpolation(g_frame_interpolation, g_frame_interpolation_blend, g_host_refresh_hz,
                                g_frame_interpolation_fps, guest_hz);
  gl_renderer_set_interpolation_source(g_frame_interpolation_source);
}

void gl_presentation_apply(void) {
  if (!gl_renderer_active()) return;
  double strength = 0.5;
  const int on = psx_video_get_scanlines(&strength);
  gl_renderer_set_scanlines(on, float(strength));
  gl_presentation_apply_interpolation();
}

}  // extern "C"
