// OpenGL backend: native-wide surfaces. Each frame buffer being drawn (up
// to four, keyed by VRAM x) has a surface wider than the console's display
// at the output scale, encoded as the scaled surface is; every flushed batch
// is drawn once more into the current surface, shifted and without the
// drawing area's column clip. Uploads, fills and copies concern VRAM alone.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "gpu/renderers/gpu_gl_renderer_internal.h"
#include "gpu/renderers/gpu_sw_renderer.h"

namespace {

bool gpu_ready() {
  return g_gl.raster_ok && gl_make_current();
}

void free_slot(GlWideSlot &sl) {
  gl.DeleteFramebuffers(1, &sl.fbo);
  gl.DeleteRenderbuffers(1, &sl.rb);
  gl.DeleteTextures(1, &sl.tex);
  sl = GlWideSlot{};
}

// The slot of frame buffer `fx`, made when `create` and a slot is free;
// -1 when none (no slot is ever evicted).
int surf_for(int fx, bool create) {
  GlState &s = g_gl;
  GlWideState &w = s.wide;
  if (w.w <= 0) return -1;
  for (int i = 0; i < GL_WIDE_SLOTS; ++i)
    if (w.slot[i].fbo && w.slot[i].base == fx) return i;
  if (!create) return -1;
  const int S = s.out_scale, W = w.w * S, H = 512 * S;
  if (s.max_dim > 0 && (W > s.max_dim || H > s.max_dim)) {
    if (!w.refused_told)
      std::printf("morvathen: GL native-wide surface %dx%d at %dx exceeds the GPU limit %d; presenting 4:3\n", W, H, S,
                  s.max_dim);
    w.refused_told = true;
    return -1;
  }
  int i = 0;
  while (i < GL_WIDE_SLOTS && w.slot[i].fbo) ++i;
  if (i == GL_WIDE_SLOTS) return -1;
  GlWideSlot &sl = w.slot[i];
  sl.tex = gl_make_texture(GL_RGB5_A1, W, H, GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
  gl.GenRenderbuffers(1, &sl.rb);
  gl.BindRenderbuffer(GL_RENDERBUFFER, sl.rb);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, W, H);
  gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
  if (!sl.tex || !gl_make_fbo(&sl.fbo, sl.tex, sl.rb)) {
    free_slot(sl);
    return -1;
  }
  gl.BindFramebuffer(GL_FRAMEBUFFER, sl.fbo);
  gl.Disable(GL_SCISSOR_TEST);
  gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.StencilMask(0xFF);
  gl.ClearColor(0, 0, 0, 0);
  gl.ClearStencil(0);
  gl.Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  sl.base = fx;
  return i;
}

// Clears the given column spans (x, width at the output scale) of rows
// first..end of slot `i` to `colour`, stencil to its mask bit.
void clear_spans(int i, int first, int end, const int (*spans)[2], int n, u16 colour) {
  GlState &s = g_gl;
  float rgb[3];
  hw_c15_rgb(colour, rgb);
  gl.BindFramebuffer(GL_FRAMEBUFFER, s.wide.slot[i].fbo);
  gl.Enable(GL_SCISSOR_TEST);
  gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.StencilMask(0xFF);
  gl.ClearColor(rgb[0], rgb[1], rgb[2], (colour & 0x8000) ? 1.0f : 0.0f);
  gl.ClearStencil((colour & 0x8000) ? 1 : 0);
  for (int j = 0; j < n; ++j) {
    if (spans[j][1] <= 0) continue;
    gl.Scissor(spans[j][0], first, spans[j][1], end - first);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  gl.ClearColor(0, 0, 0, 0);
  gl.ClearStencil(0);
  gl.Disable(GL_SCISSOR_TEST);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The 4:3 frame's columns of the scaled surface over the centre of slot
// i, whose frame buffer begins at VRAM x `fx` (centre-copy mode without a
// view: drawing inside the frame reached only the scaled surface).
void blit_center(int i, int fx) {
  const GlState &s = g_gl;
  const GlWideState &w = s.wide;
  const int n = std::min(w.w - 2 * w.offset, 1024 - fx);
  if (!s.wide_fast || w.view_enabled || w.w <= 0 || n <= 0 || fx < 0) return;
  gl_hiw_flush_queue();
  // The tile showing the frame when there is one (its detail at the output
  // scale), else the scaled surface, enlarged to the output scale.
  const GlSurfaceView v = gl_hiw_view(fx, n);
  const int S = v.scale, O = s.out_scale;
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, v.fbo);
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, w.slot[i].fbo);
  gl.Disable(GL_SCISSOR_TEST);
  gl.BlitFramebuffer((fx - v.x0) * S, 0, (fx - v.x0 + n) * S, 512 * S, w.offset * O, 0, (w.offset + n) * O, 512 * O,
                     GL_COLOR_BUFFER_BIT, GL_NEAREST);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Rows first..first+rows of slot i (at the output scale) in the read-out
// format, each row of the output `stride_bytes` long; the pixels written.
int read_rows(int i, int first, int rows, u32 *dst, int stride_bytes) {
  GlState &s = g_gl;
  if (i < 0 || !dst || rows <= 0) return 0;
  gl_flush_batches();
  gl_hiw_flush_queue();
  gl_flush_cpu_upload();
  blit_center(i, s.wide.slot[i].base);
  const int W = s.wide.w * s.out_scale;
  std::vector<u16> pixels;
  try {
    pixels.resize((size_t)W * rows);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, s.wide.slot[i].fbo);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 2);
  gl.ReadPixels(0, first, W, rows, GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV, pixels.data());
  gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  for (int r = 0; r < rows; ++r) {
    u32 *row = (u32 *)((u8 *)dst + (size_t)r * stride_bytes);
    for (int c = 0; c < W; ++c) row[c] = gr_readout_pixel(pixels[(size_t)r * W + c]);
  }
  return rows * W;
}

}  // namespace

void gl_wide_free_all() {
  GlWideState &w = g_gl.wide;
  for (GlWideSlot &sl : w.slot)
    if (sl.fbo || sl.tex || sl.rb) free_slot(sl);
  w.cur = -1;
}

bool gl_wide_target_begin(const GlProgram &p, const float *v, int stride, int n, float xscale, float xcenter) {
  const GlState &s = g_gl;
  const GlWideState &w = s.wide;
  if (w.cur < 0 || w.w <= 0) return false;
  // In centre-copy mode a batch inside the 4:3 frame is left to the copy.
  const int frame_w = w.w - 2 * w.offset;
  if (s.wide_fast && !w.view_enabled && xscale == 0.0f && frame_w > 0 && n > 0) {
    float lo = v[0], hi = v[0];
    for (int k = 1; k < n; ++k) lo = std::min(lo, v[(size_t)k * stride]), hi = std::max(hi, v[(size_t)k * stride]);
    if (std::floor(lo) >= (float)w.cur_base && std::ceil(hi) < (float)(w.cur_base + frame_w)) return false;
  }
  const int S = s.out_scale;
  if (s.ws_ablate != 3) gl.BindFramebuffer(GL_FRAMEBUFFER, w.slot[w.cur].fbo);
  gl.Viewport(0, 0, w.w * S, 512 * S);
  // The drawing area's rows clip as in VRAM; its columns only the insets.
  int y1 = std::max(s.area_y1, 0), y2 = std::min(s.area_y2, 511);
  if (s.pass_active) y1 = std::max(y1, s.pass_y), y2 = std::min(y2, s.pass_y + s.pass_h - 1);
  gl.Enable(GL_SCISSOR_TEST);
  int x, n_x;
  hw_wide_clip_columns(w.w, w.pad_left, w.pad_right, S, &x, &n_x);
  gl.Scissor(x, y1 * S, n_x, std::max(0, (y2 - y1 + 1) * S));
  gl.Disable(GL_BLEND);
  gl.Disable(GL_STENCIL_TEST);
  gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.Uniform1f(p.u_xoff, hw_wide_x_shift(w));
  gl.Uniform1f(p.u_xhalf, (float)w.w * 0.5f);
  gl.Uniform1f(p.u_xscale, xscale);
  gl.Uniform1f(p.u_xcenter, xcenter);
  if (s.ws_ablate != 2) return true;
  gl_wide_target_end(p);
  return false;
}

void gl_wide_target_end(const GlProgram &p) {
  gl.Uniform1f(p.u_xoff, 0.0f);
  gl.Uniform1f(p.u_xhalf, 512.0f);
  gl.Uniform1f(p.u_xscale, 0.0f);
  gl.Uniform1f(p.u_xcenter, 0.0f);
}

bool gl_wide_surface(int fx, GLuint *fbo, GLuint *tex) {
  const int i = surf_for(fx, false);
  if (i < 0) return false;
  blit_center(i, fx);
  *fbo = g_gl.wide.slot[i].fbo;
  *tex = g_gl.wide.slot[i].tex;
  return true;
}

extern "C" {

void glb_wide_configure(int width, int margin) {
  GlState &s = g_gl;
  if (!gpu_ready()) return sw_wide_configure(width, margin);
  GlWideState &w = s.wide;
  if (width == w.w && margin == w.offset) return;
  gl_flush_batches();
  gl_hiw_flush_queue();
  if (width < 1) {
    gl_wide_free_all();
    w.w = w.offset = 0;
    return;
  }
  if (width != w.w) {
    gl_wide_free_all();
    w.refused_told = false;
  }
  w.w = width;
  w.offset = margin;
}

void glb_wide_set_view(int enabled, int shift, int pad_left, int pad_right) {
  GlState &s = g_gl;
  if (!gpu_ready()) return sw_wide_set_view(enabled, shift, pad_left, pad_right);
  hw_wide_set_view(s.wide, enabled, shift, pad_left, pad_right, gl_flush_batches);
}

void glb_wide_set_target(int fx) {
  GlState &s = g_gl;
  if (!gpu_ready()) return sw_wide_set_target(fx);
  GlWideState &w = s.wide;
  if (s.ws_ablate == 1) {  // nothing is routed into wide surfaces
    if (w.cur >= 0) gl_flush_batches();
    w.cur = -1;
    return;
  }
  if (w.cur < 0 || w.slot[w.cur].base != fx) {
    gl_flush_batches();
    w.cur = surf_for(fx, true);
  }
  w.cur_base = fx;
}

void glb_wide_disable_target(void) {
  if (!gpu_ready()) return sw_wide_disable_target();
  if (g_gl.wide.cur < 0) return;
  gl_flush_batches();
  g_gl.wide.cur = -1;
}

void glb_wide_clear(int fx, int y, int h, u16 colour) {
  GlState &s = g_gl;
  if (!gpu_ready()) return sw_wide_clear(fx, y, h, colour);
  if (s.wide.w <= 0 || s.ws_ablate == 1) return;
  gl_flush_batches();
  gl_hiw_flush_queue();
  const int i = surf_for(fx, true);
  int first, end;
  if (i < 0 || !hw_wide_rows(s.out_scale, y, h, &first, &end)) return;
  const int spans[1][2] = {{0, s.wide.w * s.out_scale}};
  clear_spans(i, first, end, spans, 1, colour);
}

void glb_wide_clear_margins(int fx, int y, int h, u16 colour, int flags) {
  GlState &s = g_gl;
  if (!gpu_ready()) return sw_wide_clear_margins(fx, y, h, colour, flags);
  if (s.wide.w <= 0 || s.wide.offset <= 0 || s.ws_ablate == 1) return;
  gl_flush_batches();
  gl_hiw_flush_queue();
  const int i = surf_for(fx, true);
  int first, end;
  int spans[2][2];
  if (i < 0 || !hw_wide_rows(s.out_scale, y, h, &first, &end) ||
      !hw_wide_margin_spans(s.out_scale, s.wide.w, s.wide.offset, flags, spans))
    return;
  clear_spans(i, first, end, spans, 2, colour);
}

// Rows y..y+h of frame buffer fx's surface at the output scale in the
// read-out format of the VRAM display; the number of pixels written.
int glb_render_wide_display(u32 *dst, int stride_bytes, int fx, int y, int h) {
  GlState &s = g_gl;
  if (!gpu_ready()) return sw_render_wide_display(dst, stride_bytes, fx, y, h);
  int first, end;
  if (!hw_wide_rows(s.out_scale, y, h, &first, &end)) return 0;
  return read_rows(surf_for(fx, false), first, end - first, dst, stride_bytes);
}

// The whole surface of frame buffer fx, rows tightly packed, when
// `capacity` pixels hold it; its size in `*w_out` x `*h_out`.
int glb_wide_dump_full(u32 *dst, int capacity, int *w_out, int *h_out, int fx) {
  GlState &s = g_gl;
  if (!gpu_ready()) return sw_wide_dump_full(dst, capacity, w_out, h_out, fx);
  const int W = s.wide.w * s.out_scale, H = 512 * s.out_scale;
  if (W <= 0 || (long long)capacity < (long long)W * H) return 0;
  const int n = read_rows(surf_for(fx, false), 0, H, dst, W * 4);
  if (n && w_out) *w_out = W;
  if (n && h_out) *h_out = H;
  return n;
}

void gl_renderer_set_wide_fast(int on) {
  GlState &s = g_gl;
  if ((on != 0) == s.wide_fast) return;
  if (gpu_ready()) gl_flush_batches();
  s.wide_fast = on != 0;
}
int gl_renderer_get_wide_fast(void) {
  return g_gl.wide_fast ? 1 : 0;
}

void gl_renderer_set_ws_ablate(int mode) {
  GlState &s = g_gl;
  mode = mode >= 0 && mode <= 3 ? mode : 0;
  if (mode == s.ws_ablate) return;
  if (gpu_ready()) gl_flush_batches();
  s.ws_ablate = mode;
}
int gl_renderer_get_ws_ablate(void) {
  return g_gl.ws_ablate;
}

}  // extern "C"
