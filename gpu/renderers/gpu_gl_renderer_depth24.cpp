// OpenGL backend while the console displays a 24-bit picture (movies): the
// picture is presented from the CPU copy, so movie frames written into the
// scan-out band are not uploaded. The band's GPU copies are brought up to
// date from the CPU copy when the 24-bit display ends, or earlier when a
// read-back would otherwise overwrite the CPU copy with them.
#include <algorithm>

#include "gpu/gpu.h"
#include "gpu/renderers/gpu_gl_renderer_internal.h"

namespace {

// VRAM columns and rows the current display scans out: a 24-bit pixel takes
// one and a half VRAM words.
GlRect scanout_band() {
  GpuDisplayInfo d{};
  gpu_get_display_info(&d);
  const int x = (int)(d.display_x & 1023), y = (int)(d.display_y & 511);
  const int w = std::max(8, ((int)d.width * 3 + 1) / 2), h = std::max(1, (int)d.height);
  return GlRect{x, y, std::min(x + w - 1, 1023), std::min(y + h - 1, 511), true};
}

bool overlaps_wrapped(const GlRect &band, int x, int y, int w, int h) {
  x &= 1023;
  y &= 511;
  const bool cols = x <= band.x2 && (x + w - 1 >= band.x1 || x + w - 1 >= 1024 + band.x1);
  const bool rows = y <= band.y2 && (y + h - 1 >= band.y1 || y + h - 1 >= 512 + band.y1);
  return cols && rows;
}

// The pieces of a transfer (it wraps at both VRAM edges) into a rectangle record.
void add_wrapped(GlRect &r, int x, int y, int w, int h) {
  int pieces[4][4];
  const int n = hw_vram_wrap_rects(x, y, w, h, pieces);
  for (int i = 0; i < n; ++i)
    r.add(pieces[i][0], pieces[i][1], pieces[i][0] + pieces[i][2] - 1, pieces[i][1] + pieces[i][3] - 1);
}

}  // namespace

void gl_d24_upload_policy() {
  GlState &s = g_gl;
  const bool d = gpu_display_is_depth24() != 0;
  if (d == s.d24_skip_up) return;
  s.d24_skip_up = d;
  // Entering: earlier CPU writes still go up; only the movie frames from
  // now on stay behind. Leaving: what stayed behind goes up with the next
  // upload flush, before anything draws from it or presents it.
  const GlRect r = s.d24_skip_fb;
  s.d24_skip_fb = GlRect{};
  if (d) return;
  if (r.valid && s.raster_ok) gl_up_add(r.x1, r.y1, r.x2, r.y2);
  gpu_depth24_upload_span_reset();
  gl_renderer_invalidate_present();
}

bool gl_d24_skip_transfer(int x, int y, int w, int h) {
  GlState &s = g_gl;
  if (!s.d24_skip_up || !gpu_display_is_depth24()) return false;
  if (w <= 256 && h <= 256) return false;
  const GlRect band = scanout_band();
  if (!overlaps_wrapped(band, x, y, w, h)) return false;
  const int bw = band.x2 - band.x1 + 1, bh = band.y2 - band.y1 + 1;
  const bool frame_shaped = h >= bh - 8 && h <= bh + 16 && w * 4 >= bw * 3;
  if (!frame_shaped && (long long)w * h * 2 < (long long)bw * bh) return false;
  if (w > 1023 && h > 511) {
    s.d24_skip_fb = GlRect{};
    return false;
  }
  add_wrapped(s.d24_skip_fb, x, y, w, h);
  return true;
}

void gl_d24_before_readback() {
  GlState &s = g_gl;
  const GlRect &r = s.d24_skip_fb;
  if (!r.valid) return;
  if (s.cpu_dirty.valid && !s.cpu_dirty.overlaps(r.x1, r.y1, r.x2, r.y2)) return;
  gl_up_add(r.x1, r.y1, r.x2, r.y2);
  s.d24_skip_fb = GlRect{};
}
