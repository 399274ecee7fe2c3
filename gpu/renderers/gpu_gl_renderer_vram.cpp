// OpenGL backend: coherence of the three VRAM copies (the CPU copy, the
// integer copy and the scaled surface), fills, copies, the mask-bit stencil
// and the read-outs. CPU writes land in the CPU copy and are queued for
// upload; GPU draws land in the scaled surface and are packed into the
// integer copy when a texture reads them, and read back into the CPU copy
// when a CPU reader needs them.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "gpu/gpu.h"
#include "gpu/gpu_vram_dirty.h"
#include "gpu/renderers/gpu_gl_renderer_internal.h"
#include "gpu/renderers/gpu_sw_renderer.h"

namespace {

bool gpu_draws() {
  return g_gl.raster_ok && gl_make_current();
}

void full_screen_triangle() {
  gl.BindVertexArray(g_gl.vao[2]);
  gl_draw_arrays(GL_TRIANGLES, 0, 3);
}

// The scaled surface's colour into the scratch at the same place.
void surface_to_scratch(int x, int y, int w, int h, int to_x, int to_y) {
  const int S = g_gl.scale;
  gl.Disable(GL_SCISSOR_TEST);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, g_gl.hr_fbo);
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, g_gl.scratch_fbo);
  gl.BlitFramebuffer(x * S, y * S, (x + w) * S, (y + h) * S, to_x * S, to_y * S, (to_x + w) * S, (to_y + h) * S,
                     GL_COLOR_BUFFER_BIT, GL_NEAREST);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Stencil of the second pass of a two-pass blit (source pixels with bit 15).
void stp_pass_stencil(int mask_check) {
  if (mask_check) {
    gl.StencilFunc(GL_EQUAL, 0, 1);
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
  } else {
    gl.StencilFunc(GL_ALWAYS, 1, 1);
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  }
}

// One copy whose source rows are not written by it: the whole source goes
// to the scratch before anything is drawn.
void copy_block(int sx, int sy, int dx, int dy, int w, int h) {
  GlState &s = g_gl;
  const int S = s.scale;
  HwCopyPiece pieces[9];
  const int n = hw_copy_pieces(sx, sy, dx, dy, w, h, pieces);
  for (int k = 0; k < n; ++k) {
    const HwCopyPiece &p = pieces[k];
    surface_to_scratch((sx + p.j) & 1023, (sy + p.i) & 511, p.w, p.h, p.j, p.i);
  }
  gl_bind_surface(false);
  gl.Disable(GL_BLEND);
  gl.UseProgram(s.blit.id);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, s.scratch_tex);
  gl.Uniform1i(s.blit_u_div, 1);
  gl.Uniform1i(s.blit_u_maskset, s.mask_set);
  for (int k = 0; k < n; ++k) {
    const HwCopyPiece &p = pieces[k];
    const int tx = (dx + p.j) & 1023, ty = (dy + p.i) & 511;
    gl.Scissor(tx * S, ty * S, p.w * S, p.h * S);
    gl.Uniform2i(s.blit_u_off, (p.j - tx) * S, (p.i - ty) * S);
    gl_stencil_for(s.mask_set, s.mask_check);
    gl.Uniform1i(s.blit_u_stp, 1);
    gl_draw_vram_quad(tx, ty, p.w, p.h);
    stp_pass_stencil(s.mask_check);
    gl.Uniform1i(s.blit_u_stp, 2);
    gl_draw_vram_quad(tx, ty, p.w, p.h);
    gl_mark_gpu_drawn(tx, ty, tx + p.w - 1, ty + p.h - 1);
  }
  gl.BindTexture(GL_TEXTURE_2D, 0);
  gl_reset_draw_state();
  gl_hiw_copy(sx, sy, dx, dy, pieces, n);
}

}  // namespace

void gl_draw_vram_quad(int x, int y, int w, int h) {
  GlState &s = g_gl;
  const float X0 = (float)x, Y0 = (float)y, X1 = (float)(x + w), Y1 = (float)(y + h);
  const float q[12] = {X0, Y0, X1, Y0, X0, Y1, X1, Y0, X0, Y1, X1, Y1};
  gl.BindVertexArray(s.vao[2]);
  gl.BindBuffer(GL_ARRAY_BUFFER, s.vbo[2]);
  gl.BufferData(GL_ARRAY_BUFFER, sizeof q, q, GL_STREAM_DRAW);
  gl_draw_arrays(GL_TRIANGLES, 0, 6);
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
}

void gl_mark_gpu_drawn(int x1, int y1, int x2, int y2) {
  GlState &s = g_gl;
  if (!s.pass_active) s.pb_valid = false;
  if (x1 > x2 || y1 > y2) return;
  s.pack_dirty.add(x1, y1, x2, y2);
  // Under dual raster the CPU copy drew the same itself and stays the authority.
  if (!s.dual) {
    s.gpu_dirty = true;
    s.cpu_dirty.add(x1, y1, x2, y2);
  }
  gl_present_dirty_mark(x1, y1, x2, y2);
}

// Coalesces a CPU-written rectangle into the upload queue.
void gl_up_add(int x1, int y1, int x2, int y2) {
  GlState &s = g_gl;
  const GlRect r{std::max(x1, 0), std::max(y1, 0), std::min(x2, 1023), std::min(y2, 511), true};
  if (r.x1 > r.x2 || r.y1 > r.y2) return;
  if (!s.pass_active) s.pb_valid = false;
  for (int i = 0; i < s.up_n; ++i) {
    GlRect &q = s.up_rects[i];
    if (q.inside(r)) {
      q = r;
      return;
    }
    if (r.inside(q)) return;
    if (q.y1 == r.y1 && q.y2 == r.y2 && r.x1 <= q.x2 + 1 && q.x1 <= r.x2 + 1) {
      q.x1 = std::min(q.x1, r.x1);
      q.x2 = std::max(q.x2, r.x2);
      return;
    }
    if (q.x1 == r.x1 && q.x2 == r.x2 && r.y1 <= q.y2 + 1 && q.y1 <= r.y2 + 1) {
      q.y1 = std::min(q.y1, r.y1);
      q.y2 = std::max(q.y2, r.y2);
      return;
    }
  }
  if (s.up_n == GL_UPLOAD_RECTS) {
    if (!gl_make_current()) {
      // Without the context the queue collapses into one bounding rectangle.
      GlRect all = r;
      for (int i = 0; i < s.up_n; ++i) all.add(s.up_rects[i].x1, s.up_rects[i].y1, s.up_rects[i].x2, s.up_rects[i].y2);
      s.up_rects[0] = all;
      s.up_n = 1;
      return;
    }
    gl_flush_cpu_upload();
  }
  s.up_rects[s.up_n++] = r;
}

void gl_up_add_transfer(int x, int y, int w, int h) {
  int r[4][4];
  const int n = hw_vram_wrap_rects(x, y, w, h, r);
  for (int k = 0; k < n; ++k) gl_up_add(r[k][0], r[k][1], r[k][0] + r[k][2] - 1, r[k][1] + r[k][3] - 1);
}

// Both GPU copies of every queued rectangle from the CPU copy: colour,
// alpha and stencil bit 0 follow each pixel's bit 15.
void gl_flush_cpu_upload() {
  GlState &s = g_gl;
  if (!s.up_n) return;
  gl_flush_batches();
  gl_hiw_flush_queue();
  GlRect rects[GL_UPLOAD_RECTS];
  const int n = s.up_n;
  std::copy(s.up_rects, s.up_rects + n, rects);
  s.up_n = 0;
  const bool timed = gl_perf_diag();
  const unsigned long long t0 = timed ? gl_now_ns() : 0;
  // The console's pixel layout is GL's 1-5-5-5 reversed: no conversion.
  gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 1024);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 2);
  for (int k = 0; k < n; ++k) {
    const GlRect &r = rects[k];
    const int w = r.x2 - r.x1 + 1, h = r.y2 - r.y1 + 1;
    const u16 *at = s.vram + (size_t)r.y1 * 1024 + r.x1;
    gl.BindTexture(GL_TEXTURE_2D, s.up_tex);
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, r.x1, r.y1, w, h, GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV, at);
    gl.BindTexture(GL_TEXTURE_2D, s.raw_tex);
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, r.x1, r.y1, w, h, GL_RED_INTEGER, GL_UNSIGNED_SHORT, at);
    gl_present_dirty_mark(r.x1, r.y1, r.x2, r.y2);
    gl_coh_record(GL_COH_UPLOAD, r.x1, r.y1, r.x2, r.y2);
    s.counters.texture_uploads += 2;
    s.upload_diag.pixels += (unsigned long long)w * h;
  }
  ++s.upload_diag.flushes;
  s.upload_diag.rects += (unsigned long long)n;
  const unsigned long long t1 = timed ? gl_now_ns() : 0;
  s.upload_diag.upload_ns += t1 - t0;
  gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  const int S = s.scale;
  gl_bind_surface(false);
  gl.Disable(GL_BLEND);
  gl.UseProgram(s.blit.id);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, s.up_tex);
  gl.Uniform1i(s.blit_u_maskset, 0);
  gl.Uniform1i(s.blit_u_div, S);
  gl.Uniform2i(s.blit_u_off, 0, 0);
  gl.Enable(GL_STENCIL_TEST);
  gl.StencilMask(1);
  gl.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  for (int k = 0; k < n; ++k) {
    const GlRect &r = rects[k];
    const int w = r.x2 - r.x1 + 1, h = r.y2 - r.y1 + 1;
    gl.Scissor(r.x1 * S, r.y1 * S, w * S, h * S);
    for (int pass = 1; pass <= 2; ++pass) {
      gl.StencilFunc(GL_ALWAYS, pass - 1, 1);
      gl.Uniform1i(s.blit_u_stp, pass);
      gl_draw_vram_quad(r.x1, r.y1, w, h);
    }
  }
  gl.BindTexture(GL_TEXTURE_2D, 0);
  gl_reset_draw_state();
  gl_hiw_upload(rects, n);
  if (timed) s.upload_diag.flush_ns += gl_now_ns() - t0;
}

// The drawn rectangle of the scaled surface into the integer copy: each
// pixel from the top-left sub-pixel of its S x S block.
void gl_pack_flush() {
  GlState &s = g_gl;
  if (!s.pack_dirty.valid) return;
  gl_hiw_flush_queue();
  const GlRect r = s.pack_dirty;
  s.pack_dirty = GlRect{};
  gl.BindFramebuffer(GL_FRAMEBUFFER, s.raw_fbo);
  gl.Viewport(0, 0, 1024, 512);
  gl.Enable(GL_SCISSOR_TEST);
  gl.Scissor(r.x1, r.y1, r.x2 - r.x1 + 1, r.y2 - r.y1 + 1);
  gl.Disable(GL_BLEND);
  gl.Disable(GL_STENCIL_TEST);
  gl.UseProgram(s.pack.id);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, s.hr_tex);
  full_screen_triangle();
  gl.BindTexture(GL_TEXTURE_2D, 0);
  ++s.counters.packs;
  gl_coh_record(GL_COH_PACK, r.x1, r.y1, r.x2, r.y2);
  gl_reset_draw_state();
}

void gl_ensure_cpu() {
  GlState &s = g_gl;
  gl_d24_before_readback();
  gl_flush_batches();
  gl_flush_cpu_upload();
  gl_pack_flush();
  const GlRect r = s.cpu_dirty.valid ? s.cpu_dirty : GlRect{0, 0, 1023, 511, true};
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, s.raw_fbo);
  gl.PixelStorei(GL_PACK_ROW_LENGTH, 1024);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 2);
  gl.ReadPixels(r.x1, r.y1, r.x2 - r.x1 + 1, r.y2 - r.y1 + 1, GL_RED_INTEGER, GL_UNSIGNED_SHORT,
                s.vram + (size_t)r.y1 * 1024 + r.x1);
  gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  gpu_vram_dirty_mark_rect(r.x1, r.y1, r.x2 - r.x1 + 1, r.y2 - r.y1 + 1);
  s.gpu_dirty = false;
  s.cpu_dirty = GlRect{};
  ++s.counters.readbacks;
  gl_coh_record(GL_COH_READBACK, r.x1, r.y1, r.x2, r.y2);
}

void gl_read_rule() {
  if (g_gl.raster_ok && g_gl.gpu_dirty && gl_make_current()) gl_ensure_cpu();
}

void gl_stencil_from_scratch(int off_x, int off_y) {
  GlState &s = g_gl;
  gl.Disable(GL_BLEND);
  gl.Enable(GL_STENCIL_TEST);
  gl.StencilMask(1);
  gl.ClearStencil(0);
  gl.Clear(GL_STENCIL_BUFFER_BIT);
  gl.StencilFunc(GL_ALWAYS, 1, 1);
  gl.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  gl.UseProgram(s.stencil.id);
  gl.Uniform2i(s.stencil_u_off, off_x, off_y);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, s.scratch_tex);
  full_screen_triangle();
  gl.Uniform2i(s.stencil_u_off, 0, 0);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  gl_reset_draw_state();
}

// Stencil bit 0 of every pixel from its alpha (the mask bit).
void gl_rebuild_stencil() {
  GlState &s = g_gl;
  surface_to_scratch(0, 0, 1024, 512, 0, 0);
  gl.BindFramebuffer(GL_FRAMEBUFFER, s.hr_fbo);
  gl.Viewport(0, 0, 1024 * s.scale, 512 * s.scale);
  gl.Disable(GL_SCISSOR_TEST);
  gl_stencil_from_scratch(0, 0);
  gl_hiw_rebuild_stencil();
  s.stencil_valid = true;
}

extern "C" {

// A fill wraps at both VRAM edges and ignores the drawing area and the mask
// bits: scissored clears of colour, alpha and stencil together.
void glb_fill_rect(int x, int y, int w, int h, u16 colour) {
  const bool gpu = gpu_draws();
  if (!gpu || g_gl.dual) sw_fill_rect(x, y, w, h, colour);
  if (!gpu) return;
  if (w < 1 || h < 1 || !gl_pass_allows("fill", x, y, w, h, false)) return;
  GlState &s = g_gl;
  gl_flush_batches();
  gl_flush_cpu_upload();
  const int S = s.scale;
  int ax[2], aw[2], ay[2], ah[2];
  const int nx = hw_wrap_pieces(x & 1023, std::min(w, 1024), 1024, ax, aw);
  const int ny = hw_wrap_pieces(y & 511, std::min(h, 512), 512, ay, ah);
  gl_bind_surface(false);
  gl.ClearColor((float)(colour & 31) / 31.0f, (float)((colour >> 5) & 31) / 31.0f, (float)((colour >> 10) & 31) / 31.0f,
                colour & 0x8000 ? 1.0f : 0.0f);
  gl.ClearStencil(colour & 0x8000 ? 1 : 0);
  gl.StencilMask(1);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      gl.Scissor(ax[i] * S, ay[j] * S, aw[i] * S, ah[j] * S);
      gl.Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
      gl_mark_gpu_drawn(ax[i], ay[j], ax[i] + aw[i] - 1, ay[j] + ah[j] - 1);
    }
  gl_reset_draw_state();
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) gl_hiw_clear_rect(ax[i], ay[j], aw[i], ah[j], colour);
  gl_coh_record(GL_COH_FILL, x, y, x + w - 1, y + h - 1);
}

// A copy wraps at the VRAM edges in x and y independently. Rows are copied
// as if one by one from the top: when the destination lies k rows below
// the source and they overlap, bands of k rows go one after the other, so
// rows already written are read again as the console does.
void glb_copy_rect(int src_x, int src_y, int dst_x, int dst_y, int w, int h) {
  const bool gpu = gpu_draws();
  if (!gpu || g_gl.dual) sw_copy_rect(src_x, src_y, dst_x, dst_y, w, h);
  if (!gpu) return;
  if (w < 1 || h < 1 || !gl_pass_allows("copy", dst_x, dst_y, w, h, false)) return;
  gl_flush_batches();
  gl_d24_upload_policy();
  gl_flush_cpu_upload();
  w = std::min(w, 1024);
  h = std::min(h, 512);
  const int sx = src_x & 1023, sy = src_y & 511, dx = dst_x & 1023, dy = dst_y & 511;
  const int k = (dy - sy + 512) & 511;
  const int band = k > 0 && k < h ? k : h;
  for (int r = 0; r < h; r += band) copy_block(sx, (sy + r) & 511, dx, (dy + r) & 511, w, std::min(band, h - r));
  gl_coh_record(GL_COH_COPY_SRC, sx, sy, sx + w - 1, sy + h - 1);
  gl_coh_record(GL_COH_COPY_DST, dx, dy, dx + w - 1, dy + h - 1);
}

void glb_vram_write(int x, int y, u16 value) {
  if (!gl_pass_allows("poke", x, y, 1, 1, false)) return;
  sw_vram_write(x, y, value);
  gl_d24_upload_policy();
  if (g_gl.raster_ok) gl_up_add(x & 1023, y & 511, x & 1023, y & 511);
}

u16 glb_vram_read(int x, int y) {
  gl_read_rule();
  return sw_vram_read(x, y);
}

// The GPU core has put a transfer's pixels into the CPU copy already.
void glb_vram_transfer_in(int x, int y, int w, int h, const u16 *src) {
  if (!gl_pass_allows("upload", x, y, w, h, true)) return;
  sw_vram_transfer_in(x, y, w, h, src);
  gl_coh_record(GL_COH_TRANSFER_IN, x, y, x + w - 1, y + h - 1);
  gl_d24_upload_policy();
  if (src && g_gl.raster_ok && !gl_d24_skip_transfer(x, y, w, h)) gl_up_add_transfer(x, y, w, h);
}

void glb_vram_transfer_out(int x, int y, int w, int h, u16 *dst) {
  gl_read_rule();
  sw_vram_transfer_out(x, y, w, h, dst);
}

int glb_render_display(u32 *dst, int stride_bytes, int capacity, int x, int y, int w, int h) {
  gl_read_rule();
  return sw_render_display(dst, stride_bytes, capacity, x, y, w, h);
}

// The display area at the internal scale, read from the scaled surface.
int glb_render_display_hires(u32 *dst, int stride_bytes, int capacity, int x, int y, int w, int h) {
  GlState &s = g_gl;
  if (!gpu_draws() || s.out_scale < 2) return glb_render_display(dst, stride_bytes, capacity, x, y, w, h);
  if (!dst || w < 1 || h < 1) return 0;
  gl_flush_batches();
  gl_flush_cpu_upload();
  w = std::min(w, 1024);
  h = std::min(h, 512);
  const GlSurfaceView v = gl_hiw_view(x & 1023, w);
  const int S = v.scale;
  if (S < 2) return glb_render_display(dst, stride_bytes, capacity, x, y, w, h);
  int ax[2], aw[2], ay[2], ah[2];
  const int nx = hw_wrap_pieces(x & 1023, w, 1024, ax, aw), ny = hw_wrap_pieces(y & 511, h, 512, ay, ah);
  const int W = w * S, H = h * S;
  std::vector<u16> pixels((size_t)W * H);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, v.fbo);
  gl.PixelStorei(GL_PACK_ROW_LENGTH, W);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 2);
  for (int j = 0, oy = 0; j < ny; oy += ah[j] * S, ++j)
    for (int i = 0, ox = 0; i < nx; ox += aw[i] * S, ++i)
      gl.ReadPixels((ax[i] - v.x0) * S, ay[j] * S, aw[i] * S, ah[j] * S, GL_RGBA, GL_UNSIGNED_SHORT_1_5_5_5_REV,
                    pixels.data() + (size_t)oy * W + ox);
  gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  ++s.counters.readbacks;
  const int rows = gr_rows_that_fit(stride_bytes, capacity, W, H);
  for (int r = 0; r < rows; ++r) {
    u32 *row = (u32 *)((u8 *)dst + (size_t)r * stride_bytes);
    for (int c = 0; c < W; ++c) row[c] = gr_readout_pixel(pixels[(size_t)r * W + c]);
  }
  return W * rows;
}

}  // extern "C"

extern "C" {

void gl_renderer_sync_cpu(void) {
  gl_read_rule();
}

void gl_renderer_set_cpu_auth_dual(int on) {
  GlState &s = g_gl;
  if ((on != 0) == s.dual) return;
  if (on) {
    gl_read_rule();  // what the GPU drew so far joins the CPU copy first
    s.dual = true;
    if (s.raster_ok) std::printf("morvathen: GL dual raster on: the software rasteriser keeps VRAM, the card presents\n");
    return;
  }
  // The GPU copy takes over from the authority's pixels.
  s.dual = false;
  gl_renderer_restage_vram_after_savestate();
}

int gl_renderer_cpu_auth_dual(void) {
  return g_gl.dual ? 1 : 0;
}

void gl_renderer_flush_cpu_uploads(void) {
  if (!g_gl.raster_ok || !gl_make_current()) return;
  gl_flush_batches();
  gl_flush_cpu_upload();
}

void gl_renderer_restage_vram_after_savestate(void) {
  GlState &s = g_gl;
  if (!s.raster_ok || !s.vram || !gl_make_current()) return;
  s.fb_n = s.tb_n = 0;
  s.up_n = 0;
  s.pack_dirty = s.cpu_dirty = GlRect{};
  s.gpu_dirty = false;
  // Everything goes up: nothing of a movie stays behind.
  hw_depth24_restaged(s.d24);
  gl_up_add(0, 0, 1023, 511);
  gl_flush_cpu_upload();
}

}  // extern "C"
