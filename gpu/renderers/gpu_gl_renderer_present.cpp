// OpenGL backend: presenting the display area from the scaled surface
// straight into the window (no read-back), with the box fit, the skip of
// unchanged pictures, area averaging when scaling down, scanlines and post
// gamma, and the present ring.
#include <algorithm>
#include <cmath>

#include "gpu/renderers/gpu_gl_renderer_internal.h"

namespace {

bool s_expand_shift;  // 5-bit channels widened as c << 3
// Probe counters: presents skipped as unchanged, swaps, dirty marks.
unsigned long long s_probe_skip, s_probe_swap, s_probe_dirty_marks;

// The largest box of aspect num:den centred in a W x H window.
GlBox fit_box(int W, int H, int num, int den) {
  const int bh = (int)((long long)W * den / num);
  if (H >= bh) return GlBox{0, (H - bh) >> 1, W, bh};
  const int bw = (int)((long long)num * H / den);
  return GlBox{(W - bw) / 2, 0, bw, H};
}

// The tile rows and columns a rectangle (inclusive) touches, clamped to VRAM.
bool tile_span(int x1, int y1, int x2, int y2, int *r1, int *r2, unsigned long long *cols) {
  x1 = std::max(x1, 0), y1 = std::max(y1, 0), x2 = std::min(x2, 1023), y2 = std::min(y2, 511);
  if (x1 > x2 || y1 > y2) return false;
  const int c1 = x1 >> 4, c2 = x2 >> 4;
  *cols = (c2 == 63 ? ~0ull : ((1ull << (c2 + 1)) - 1)) & ~((1ull << c1) - 1);
  *r1 = y1 >> 4;
  *r2 = y2 >> 4;
  return true;
}

// Whether a tile of the rectangle changed; `clear` clears them.
bool tiles(int x1, int y1, int x2, int y2, bool clear) {
  GlState &s = g_gl;
  int r1, r2;
  unsigned long long cols;
  if (!tile_span(x1, y1, x2, y2, &r1, &r2, &cols)) return false;
  bool any = false;
  for (int r = r1; r <= r2; ++r) {
    any = any || (s.present_dirty[r] & cols) != 0;
    if (clear) s.present_dirty[r] &= ~cols;
  }
  return any;
}

// The source rectangle of the scaled surface (VRAM pixels) into the box;
// area averaging when the surface is more than 1.25 times the box.
void present_quad(int sx, int sy, int sw, int sh, bool linear, const GlBox &b, int H) {
  const GlState &s = g_gl;
  const GlSurfaceView v = gl_hiw_view(sx, sw);
  const int S = v.scale;
  const bool area = S >= 2 && b.w > 0 && b.h > 0 && sw > 0 && sh > 0 &&
                    ((double)(sw * S) / b.w > 1.25 || (double)(sh * S) / b.h > 1.25);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.Viewport(b.x, H - b.y - b.h, b.w, b.h);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, v.tex);
  const GLint filter = area || linear ? GL_LINEAR : GL_NEAREST;
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  gl.UseProgram(s.present.id);
  gl.Uniform1i(s.pr_u_tex, 0);
  gl.Uniform1f(s.pr_u_gamma, s.gamma);
  gl.Uniform1i(s.pr_u_sharp, area ? 3 : 0);
  if (area) {
    gl.Uniform2f(s.pr_u_tex_size, (float)(v.cols * S), 512.0f * S);
    gl.Uniform2f(s.pr_u_sharp_scale, (float)b.w / (float)(sw * S), (float)b.h / (float)(sh * S));
  }
  gl_present_scanlines(s.pr_u_scanline, s.pr_u_scanline_strength, s.pr_u_scanline_lines, s.pr_u_scanline_scale, 512, sh,
                       b.h);
  // Row 0 is VRAM row 0. Linear samples stay half a surface pixel inside
  // the rectangle so that nothing beside it bleeds in; nearest samples span
  // it whole, so that every pixel becomes a block of one size.
  const float inset = filter == GL_LINEAR ? 0.5f / (float)S : 0.0f;
  const float cols = (float)v.cols;
  gl.Uniform4f(s.pr_u_uv_rect, ((float)(sx - v.x0) + inset) / cols, ((float)sy + inset) / 512.0f,
               ((float)(sx - v.x0 + sw) - inset) / cols, ((float)(sy + sh) - inset) / 512.0f);
  // With the host's expansion the surface's 5-bit channels reach the
  // window as c << 3 instead of stretched to 255.
  const GLint vram5 = gl.GetUniformLocation(s.present.id, "u_vram5");
  gl.Uniform1i(vram5, !s_expand_shift ? 0 : filter == GL_NEAREST ? 1 : 2);
  gl.BindVertexArray(s.vao[2]);
  gl_draw_arrays(GL_TRIANGLES, 0, 3);
  gl.Uniform1i(vram5, 0);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  gl_reset_draw_state();
}

}  // namespace

GlBox gl_present_box(int W, int H, bool force_4_3) {
  return force_4_3 ? fit_box(W, H, 4, 3) : fit_box(W, H, g_gl.aspect_num, g_gl.aspect_den);
}

bool gl_window_size(int *W, int *H) {
  const GlState &s = g_gl;
  *W = *H = 0;
  if (s.host.drawable_size) s.host.drawable_size(s.host.user, W, H);
  return *W > 0 && *H > 0;
}

void gl_present_clear_window() {
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.Disable(GL_SCISSOR_TEST);
  gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  gl.Clear(GL_COLOR_BUFFER_BIT);
}

// Scanlines follow `lines` source rows and fade in between 1x and 2x.
void gl_present_scanlines(GLint on_loc, GLint strength_loc, GLint lines_loc, GLint scale_loc, int lines, int src_h,
                          int out_h) {
  const GlState &s = g_gl;
  const bool on = s.scanline_on && lines > 0 && src_h > 0 && out_h > 0;
  gl.Uniform1i(on_loc, on ? 1 : 0);
  if (!on) return;
  gl.Uniform1f(strength_loc, s.scanline_strength);
  gl.Uniform1f(lines_loc, (float)lines);
  gl.Uniform1f(scale_loc, (float)out_h / (float)src_h);
}

void gl_present_record(int path, int sx, int sy, int sw, int sh, const GlBox &b) {
  GlState &s = g_gl;
  GlPresentEvent &e = s.pres_ring[s.pres_seq & 4095];
  e = GlPresentEvent{(u32)s.pres_seq, (u8)path, (s16)sx,  (s16)sy,  (s16)sw,
                     (s16)sh,         (s16)b.x, (s16)b.y, (s16)b.w, (s16)b.h};
  ++s.pres_seq;
}

void gl_present_swap() {
  GlState &s = g_gl;
  gl_overlay_compose();
  if (s.host.swap) s.host.swap(s.host.user);
  ++s_probe_swap;
  if (s.force_present > 0) --s.force_present;
}

void gl_present_dirty_mark(int x1, int y1, int x2, int y2) {
  int r1, r2;
  unsigned long long cols;
  if (!tile_span(x1, y1, x2, y2, &r1, &r2, &cols)) return;
  ++s_probe_dirty_marks;
  for (int r = r1; r <= r2; ++r) g_gl.present_dirty[r] |= cols;
}

void gl_present_reset() {
  GlState &s = g_gl;
  for (unsigned long long &r : s.present_dirty) r = ~0ull;
  s.last_path = -1;
}

extern "C" {

void gl_renderer_present_vram(int x, int y, int w, int h, int smooth, int force_4_3) {
  GlState &s = g_gl;
  if (!s.raster_ok || !gl_make_current()) return;
  gl_flush_batches();
  gl_d24_upload_policy();
  gl_flush_cpu_upload();
  const bool drawn = tiles(x, y, x + w - 1, y + h - 1, false);
  if (s.force_present < 1 && s.last_path == 0 && x == s.last_x && y == s.last_y && w == s.last_w && h == s.last_h &&
      !drawn && !gl_interp_active() && !gl_overlay_pending()) {
    ++s.pres_skipped;
    ++s_probe_skip;
    return;
  }
  int W, H;
  if (!gl_window_size(&W, &H)) return;
  if (w > 0 && h > 0 && gl_interp_present(x, y, w, h, smooth != 0, force_4_3 != 0, drawn)) {
    if (s.force_present > 0) --s.force_present;
  } else {
    const GlBox b = gl_present_box(W, H, force_4_3 != 0);
    gl_present_backdrop(W, H, b);
    if (w > 0 && h > 0) present_quad(x, y, w, h, smooth != 0, b, H);
    gl_present_record(0, x, y, w, h, b);
    gl_present_swap();
  }
  tiles(x, y, x + w - 1, y + h - 1, true);
  gl_coh_record(GL_COH_PRESENT, x, y, x + w - 1, y + h - 1);
  s.last_path = 0;
  s.last_x = x, s.last_y = y, s.last_w = w, s.last_h = h;
}

void gl_renderer_present_blank(void) {
  GlState &s = g_gl;
  int W, H;
  if (!s.raster_ok || !gl_make_current() || !gl_window_size(&W, &H)) return;
  gl_interp_reset_history();
  gl_present_clear_window();
  gl_present_record(3, 0, 0, 0, 0, GlBox{0, 0, W, H});
  gl_present_swap();
  s.last_path = 3;
}

void gl_renderer_invalidate_present(void) {
  gl_present_reset();
  gl_interp_reset_history();
  g_gl.force_present = 8;
}

void gl_renderer_present_probe_reset(void) {
  s_probe_skip = s_probe_swap = s_probe_dirty_marks = 0;
}

void gl_renderer_present_probe_take(unsigned long long *skips, unsigned long long *swaps,
                                    unsigned long long *dirty_marks, int *force_remaining) {
  if (skips) *skips = s_probe_skip;
  if (swaps) *swaps = s_probe_swap;
  if (dirty_marks) *dirty_marks = s_probe_dirty_marks;
  if (force_remaining) *force_remaining = g_gl.force_present;
  gl_renderer_present_probe_reset();
}

int gl_renderer_present_rect_dirty(int x, int y, int w, int h) {
  if (!g_gl.raster_ok || w < 1 || h < 1) return 0;
  return tiles(x, y, x + w - 1, y + h - 1, false) ? 1 : 0;
}

void gl_renderer_set_channel_shift(int on) {
  s_expand_shift = on != 0;
}

void gl_renderer_set_display_aspect(int num, int den) {
  const bool ok = num >= 1 && den >= 1;
  g_gl.aspect_num = ok ? num : 4;
  g_gl.aspect_den = ok ? den : 3;
}

void gl_renderer_set_scanlines(int enabled, float strength) {
  g_gl.scanline_on = enabled ? 1 : 0;
  g_gl.scanline_strength = std::isnan(strength) ? 0.0f : std::clamp(strength, 0.0f, 1.0f);
}

int gl_renderer_get_scanlines(float *strength) {
  if (strength) *strength = g_gl.scanline_strength;
  return g_gl.scanline_on;
}

// A new curve redraws the next presents even when the picture is unchanged.
void gl_renderer_set_post_gamma(float gamma) {
  GlState &s = g_gl;
  float g = std::isfinite(gamma) ? std::clamp(gamma, 0.5f, 3.0f) : 1.0f;
  if (std::fabs(g - 1.0f) <= 0.005f) g = 1.0f;
  if (g == s.gamma) return;
  s.gamma = g;
  gl_present_reset();
  s.force_present = std::max(s.force_present, 2);
}

float gl_renderer_get_post_gamma(void) {
  return g_gl.gamma;
}

unsigned long long gl_renderer_pres_total(void) {
  return g_gl.pres_seq;
}

unsigned long long gl_renderer_pres_skipped(void) {
  return g_gl.pres_skipped;
}

int gl_renderer_pres_get(unsigned long long seq, GlPresentEvent *out) {
  const GlState &s = g_gl;
  if (seq >= s.pres_seq || s.pres_seq - seq > 4096) return 0;
  if (out) *out = s.pres_ring[seq & 4095];
  return 1;
}

}  // extern "C"
