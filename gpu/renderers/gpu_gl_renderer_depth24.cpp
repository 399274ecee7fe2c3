// OpenGL backend while the console displays a 24-bit picture (movies): the
// shared policy keeps movie frames in the CPU copy; the band they cover is
// brought up to date from it when the 24-bit display ends, or earlier when
// a read-back would otherwise overwrite the CPU copy with it.
#include "gpu/renderers/gpu_gl_renderer_internal.h"

void gl_d24_upload_policy() {
  GlState &s = g_gl;
  HwRect left;
  if (!hw_depth24_follow(s.d24, &left) || s.d24.on) return;
  // Leaving: what stayed behind goes up with the next upload flush, before
  // anything draws from it or presents it. (Entering keeps earlier writes.)
  if (left.valid && s.raster_ok) gl_up_add(left.x1, left.y1, left.x2, left.y2);
  gl_renderer_invalidate_present();
}

bool gl_d24_skip_transfer(int x, int y, int w, int h) {
  return hw_depth24_skip_transfer(g_gl.d24, x, y, w, h);
}

void gl_d24_before_readback() {
  GlState &s = g_gl;
  const HwRect &r = s.d24.band;
  if (!r.valid) return;
  if (s.cpu_dirty.valid && !s.cpu_dirty.overlaps(r.x1, r.y1, r.x2, r.y2)) return;
  gl_up_add(r.x1, r.y1, r.x2, r.y2);
  s.d24.band = HwRect{};
}
