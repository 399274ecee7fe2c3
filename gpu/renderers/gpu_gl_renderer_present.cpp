// OpenGL backend: presenting the display area from the scaled surface, or
// a native-wide surface, straight into the window (no read-back), with the
// box fit, the skip of unchanged pictures, area averaging when scaling
// down, scanlines and post gamma, and the present ring.
#include <algorithm>
#include <cmath>

#include "gpu/renderers/gpu_gl_renderer_internal.h"

namespace {

// Shows a rectangle of the scaled surface or a whole native-wide surface in the window, and avoids
// the work when the picture is the one already there. Drawing code marks 16 x 16 pixel tiles in
// g_gl.present_dirty; a present tests them, compares its rectangle and path with the last ones,
// and either skips or draws, records an event and swaps. It clears the tiles and stores the new
// rectangle after that, so an early exit keeps the marks. A positive force_present overrides the
// skip. Paths are 0 for VRAM, 1 for wide, 2 for CPU frames and 3 for blank.
bool s_expand_shift;  // 5-bit channels widened as c << 3
// Probe counters: presents skipped as unchanged, swaps, dirty marks.
unsigned long long s_probe_skip, s_probe_swap, s_probe_dirty_marks;

// The largest box of aspect num:den centred in a W x H window.
GlBox fit_box(int W, int H, int num, int den) {
  // Full width is tried first. At 4:3, 1920 x 1080 would need 1440 rows, so the height decides and
  // the box is 1440 x 1080 at x 240. The products are 64-bit, and num and den must not be zero.
  const int bh = (int)((long long)W * den / num);
  if (H >= bh) return GlBox{0, (H - bh) >> 1, W, bh};
  const int bw = (int)((long long)num * H / den);
  return GlBox{(W - bw) / 2, 0, bw, H};
}

// The tile rows and columns a rectangle (inclusive) touches, clamped to VRAM.
bool tile_span(int x1, int y1, int x2, int y2, int *r1, int *r2, unsigned long long *cols) {
  // The clamp comes first because the shifts below need columns 0 to 63 and rows 0 to 31. A
  // rectangle wholly outside, or an empty one, fails the next test.
  x1 = std::max(x1, 0), y1 = std::max(y1, 0), x2 = std::min(x2, 1023), y2 = std::min(y2, 511);
  if (x1 > x2 || y1 > y2) return false;
  // One bit per 16-pixel column: x 32 to 79 gives c1 = 2 and c2 = 4, so the mask is binary 11100.
  // Column 63 has its own case because a shift by 64 is undefined.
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
    // The row is tested before it is cleared, so the result tells the state on entry. Clearing
    // stays a separate statement so that it still runs once `any` is true.
    any = any || (s.present_dirty[r] & cols) != 0;
    if (clear) s.present_dirty[r] &= ~cols;
  }
  return any;
}

// The present's own program for a quad: filtering, scanlines, gamma and
// the 5-bit channel widening.
void present_program(const GlQuadSource &q, const GlBox &b, bool area, GLint filter) {
  const GlState &s = g_gl;
  const int S = std::max(q.scale, 1);
  gl.UseProgram(s.present.id);
  gl.Uniform1i(s.pr_u_tex, 0);
  // Without q.post the gamma is 1 and the scanline count below is 0, which turns both effects off
  // in the shader.
  gl.Uniform1f(s.pr_u_gamma, q.post ? s.gamma : 1.0f);
  gl.Uniform1i(s.pr_u_sharp, area ? 3 : 0);
  if (area) {
    gl.Uniform2f(s.pr_u_tex_size, (float)(q.tex_w * S), (float)(q.tex_h * S));
    // Box pixels per surface pixel; the shader inverts it to get the footprint. 1280 surface
    // pixels in a 640-pixel box give 0.5, a footprint of 2 texels.
    gl.Uniform2f(s.pr_u_sharp_scale, (float)b.w / (float)(q.w * S), (float)b.h / (float)(q.h * S));
  }
  // The shader multiplies v_uv.y, which spans the whole texture, by the line count. It therefore
  // has to be tex_h, not the height of the part shown; q.h and b.h give the magnification.
  gl_present_scanlines(s.pr_u_scanline, s.pr_u_scanline_strength, s.pr_u_scanline_lines, s.pr_u_scanline_scale,
                       q.post ? q.tex_h : 0, q.h, b.h);
  // With the host's expansion the surface's 5-bit channels reach the
  // window as c << 3 instead of stretched to 255.
  gl.Uniform1i(gl.GetUniformLocation(s.present.id, "u_vram5"),
               !s_expand_shift || !q.vram5 ? 0 : filter == GL_NEAREST ? 1 : 2);
}

}  // namespace

// Draws q into box b, whose y counts from the window's top; H turns that into OpenGL's bottom-up
// rows. A bound user shader replaces present_program, filter choice included.
void gl_present_target_quad(const GlQuadSource &q, bool linear, const GlBox &b, int H) {
  const GlState &s = g_gl;
  const int S = std::max(q.scale, 1);
  // Averaging starts above 1.25 surface pixels per box pixel on either axis: 320 columns at scale
  // 4 are 1280, so a 960-pixel box (1.33) averages and an 1100-pixel one (1.16) does not. The size
  // tests guard the divisions.
  const bool area = S >= 2 && b.w > 0 && b.h > 0 && q.w > 0 && q.h > 0 &&
                    ((double)(q.w * S) / b.w > 1.25 || (double)(q.h * S) / b.h > 1.25);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.Viewport(b.x, H - b.y - b.h, b.w, b.h);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, q.tex);
  GLint uv_rect = s.pr_u_uv_rect;
  // This runs before the filter is chosen, since the choice depends on its result, and it may
  // redirect uv_rect to the location in its own program.
  const bool user = gl_user_shader_bind(q, b, &uv_rect);
  const GLint filter = (user ? gl_user_shader_linear() : area || linear) ? GL_LINEAR : GL_NEAREST;
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  // The program has to be in use before the rectangle is set below, because glUniform writes to
  // the current program.
  if (!user) present_program(q, b, area, filter);
  // Linear samples stay half a surface pixel inside the rectangle so that
  // nothing beside it bleeds in; nearest samples span it whole, so that
  // every pixel becomes a block of one size. A VRAM-shaped surface has its
  // row 0 at the top, a copy of the window at the bottom.
  const float inset = filter == GL_LINEAR ? 0.5f / (float)S : 0.0f;
  const float tw = (float)q.tex_w, th = (float)q.tex_h;
  const float top = ((float)q.y + inset) / th, bottom = ((float)(q.y + q.h) - inset) / th;
  gl.Uniform4f(uv_rect, ((float)q.x + inset) / tw, q.top_down ? top : bottom, ((float)(q.x + q.w) - inset) / tw,
               q.top_down ? bottom : top);
  // The present's vertex shader makes its triangle from the vertex index, but a core profile still
  // needs a vertex array bound to draw.
  gl.BindVertexArray(s.vao[2]);
  gl_draw_arrays(GL_TRIANGLES, 0, 3);
  // gl_renderer_present draws with this same program and does not set u_vram5, so a value left
  // here would darken CPU frames.
  if (!user) gl.Uniform1i(gl.GetUniformLocation(s.present.id, "u_vram5"), 0);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl.BindTexture(GL_TEXTURE_2D, 0);
  gl_reset_draw_state();
}
GlBox gl_present_box(int W, int H, bool force_4_3) {
  return force_4_3 ? fit_box(W, H, 4, 3) : fit_box(W, H, g_gl.aspect_num, g_gl.aspect_den);
}

bool gl_window_size(int *W, int *H) {
  const GlState &s = g_gl;
  *W = *H = 0;
  // Without a host callback both sizes stay 0 and the result is false, which makes the presents
  // give up before they draw.
  if (s.host.drawable_size) s.host.drawable_size(s.host.user, W, H);
  return *W > 0 && *H > 0;
}

void gl_present_clear_window() {
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  // glClear honours the scissor, so one left enabled would leave part of the window uncleared.
  gl.Disable(GL_SCISSOR_TEST);
  gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  gl.Clear(GL_COLOR_BUFFER_BIT);
}

// Scanlines follow `lines` source rows and fade in between 1x and 2x.
void gl_present_scanlines(GLint on_loc, GLint strength_loc, GLint lines_loc, GLint scale_loc, int lines, int src_h,
                          int out_h) {
  const GlState &s = g_gl;
  // The height tests guard the ratio below. When off, the other uniforms keep their old values,
  // since the shader does not read them.
  const bool on = s.scanline_on && lines > 0 && src_h > 0 && out_h > 0;
  gl.Uniform1i(on_loc, on ? 1 : 0);
  if (!on) return;
  gl.Uniform1f(strength_loc, s.scanline_strength);
  gl.Uniform1f(lines_loc, (float)lines);
  gl.Uniform1f(scale_loc, (float)out_h / (float)src_h);
}

// Has to run before the swap: the probe reads the back buffer, whose contents are undefined
// afterwards.
void gl_present_record(int path, int sx, int sy, int sw, int sh, const GlBox &b) {
  GlState &s = g_gl;
  // The low 12 bits pick the slot, so event 4096 overwrites event 0; gl_renderer_pres_get relies
  // on the same mask.
  GlPresentEvent &e = s.pres_ring[s.pres_seq & 4095];
  e = GlPresentEvent{};
  e.frame = (u32)s.pres_seq;
  // The lower bound of 1 avoids a division by zero with a clock slower than 1000 ticks a second.
  e.time_ms = (u32)(gl_clock_ticks() / std::max(gl_clock_rate() / 1000, 1ull));
  e.path = (u8)path;
  e.src_x = (s16)sx, e.src_y = (s16)sy, e.src_w = (s16)sw, e.src_h = (s16)sh;
  e.dst_x = (s16)b.x, e.dst_y = (s16)b.y, e.dst_w = (s16)b.w, e.dst_h = (s16)b.h;
  ++s.pres_seq;
  int W, H;
  if (!s.pres_probe || !gl_window_size(&W, &H)) return;
  e.gl_error = (u16)gl.GetError();
  u8 px[4] = {};
  gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  if (b.w > 0 && b.h > 0) {
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // The box's centre pixel, with the row flipped: a 480-row box filling a 480-row window reads
    // row 239.
    gl.ReadPixels(b.x + b.w / 2, H - 1 - (b.y + b.h / 2), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    e.win_r = px[0], e.win_g = px[1], e.win_b = px[2];
  }
  if (path == 0 && sw > 0 && sh > 0) {
    const GlSurfaceView v = gl_hiw_view(sx, sw);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, v.fbo);
    // The same centre in the surface, relative to the view's first column and scaled. With sx 320,
    // x0 256, sw 320 and scale 2 it reads column 448; rows need no flip here.
    gl.ReadPixels((sx - v.x0 + sw / 2) * v.scale, (sy + sh / 2) * v.scale, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    e.src_r = px[0], e.src_g = px[1], e.src_b = px[2];
    e.src_read = 1;
  }
  gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

void gl_present_swap() {
  GlState &s = g_gl;
  gl_overlay_compose();
  if (s.host.swap) s.host.swap(s.host.user);
  ++s_probe_swap;
  s.scene_prims = s.scene_prims_tex = 0;  // the next scene begins
  // Presents that gl_interp_present handles do not come through here, so their callers count down
  // themselves.
  if (s.force_present > 0) --s.force_present;
}

void gl_apply_swap_interval() {
  GlState &s = g_gl;
  // A host result of 0 means the interval was accepted. A refused negative interval falls back to
  // 1 below; a refused zero or positive one is left as requested.
  if (!s.host.swap_interval || s.host.swap_interval(s.host.user, s.swap_interval) == 0 || s.swap_interval >= 0) return;
  s.host.swap_interval(s.host.user, 1);
  s.swap_interval = 1;
}

extern "C" void gl_renderer_set_swap_interval(int interval) {
  // Stored before the context is checked, so the request is kept even when it cannot be applied
  // yet.
  g_gl.swap_interval = interval;
  if (g_gl.raster_ok && gl_make_current()) gl_apply_swap_interval();
}

void gl_present_dirty_mark(int x1, int y1, int x2, int y2) {
  // Drawing that reaches a native-wide surface's margins alone marks the
  // edge tiles of its rows (wide presents look at whole rows).
  if (g_gl.wide.cur >= 0) x1 = std::clamp(x1, 0, 1023), x2 = std::clamp(x2, 0, 1023);
  int r1, r2;
  unsigned long long cols;
  if (!tile_span(x1, y1, x2, y2, &r1, &r2, &cols)) return;
  ++s_probe_dirty_marks;
  // Marks accumulate until a present of those tiles clears them.
  for (int r = r1; r <= r2; ++r) g_gl.present_dirty[r] |= cols;
}

void gl_present_reset() {
  GlState &s = g_gl;
  // Sets all tiles dirty, and path -1 equals none of the recorded paths, so the next present
  // cannot be skipped.
  for (unsigned long long &r : s.present_dirty) r = ~0ull;
  s.last_path = -1;
}

extern "C" {

void gl_renderer_present_vram(int x, int y, int w, int h, int smooth, int force_4_3) {
  GlState &s = g_gl;
  if (!s.raster_ok || !gl_make_current()) return;
  // Queued drawing and uploads go out before the tiles are tested, so the test and the picture
  // both include them.
  gl_flush_batches();
  gl_d24_upload_policy();
  gl_flush_cpu_upload();
  // Tested without clearing: if the window has no size the function returns below, and the marks
  // must survive for the next present.
  const bool drawn = tiles(x, y, x + w - 1, y + h - 1, false);
  if (s.force_present < 1 && s.last_path == 0 && x == s.last_x && y == s.last_y && w == s.last_w && h == s.last_h &&
      !drawn && !gl_interp_active() && !gl_overlay_pending() && !gl_guard_armed()) {
    ++s.pres_skipped;
    ++s_probe_skip;
    return;
  }
  int W, H;
  if (!gl_window_size(&W, &H)) return;
  const GlSurfaceView v = gl_hiw_view(x, w);
  // A true result means the interpolation has taken over this picture, so the ordinary draw,
  // record and swap are left out.
  if (w > 0 && h > 0 && gl_interp_present(v, 0, x, y, w, h, smooth != 0, force_4_3 != 0, drawn)) {
    gl_hold_capture_native_fbo(v, x, y, w, h, force_4_3 != 0, smooth != 0);
    if (s.force_present > 0) --s.force_present;
  } else {
    const GlBox b = gl_present_box(W, H, force_4_3 != 0);
    gl_present_backdrop(W, H, b);
    if (w > 0 && h > 0)
      gl_present_target_quad(gl_guard_armed() ? gl_guard_pass(v, x, y, w, h)
                                              : GlQuadSource{v.tex, v.cols, 512, x - v.x0, y, w, h, v.scale, true,
                                                             true, true},
                             smooth != 0, b, H);
    gl_present_record(0, x, y, w, h, b);
    gl_hold_capture_drawable();
    gl_present_swap();
  }
  // Cleared once the picture has been handled, so marks made from here on belong to the next
  // present.
  tiles(x, y, x + w - 1, y + h - 1, true);
  gl_coh_record(GL_COH_PRESENT, x, y, x + w - 1, y + h - 1);
  gl_renderer_guard_step(-1);
  s.last_path = 0;
  s.last_x = x, s.last_y = y, s.last_w = w, s.last_h = h;
}

// Returns 1 when the wide surface took the present, including a skipped picture or a window
// without size, and 0 when there is no such surface or no context.
int gl_renderer_present_wide_fbo(int fx, int y, int h, int smooth) {
  GlState &s = g_gl;
  GLuint fbo = 0, tex = 0;
  const int ww = s.wide.w;
  if (!s.raster_ok || !gl_make_current() || ww <= 0) return 0;
  gl_flush_batches();
  gl_d24_upload_policy();
  gl_flush_cpu_upload();
  if (!gl_wide_surface(fx, &fbo, &tex)) return 0;
  // Drawing into the margins marks VRAM's edge tiles: whole rows count.
  const bool drawn = tiles(0, y, 1023, y + h - 1, false);
  if (s.force_present < 1 && s.last_path == 1 && fx == s.last_x && y == s.last_y && ww == s.last_w && h == s.last_h &&
      !drawn && !gl_interp_active() && !gl_overlay_pending()) {
    ++s.pres_skipped;
    ++s_probe_skip;
    return 1;
  }
  int W, H;
  if (!gl_window_size(&W, &H)) return 1;
  const GlSurfaceView v{tex, fbo, 0, ww, s.out_scale};
  if (h > 0 && gl_interp_present(v, 1, 0, y, ww, h, smooth != 0, false, drawn)) {
    gl_hold_capture_native_fbo(v, 0, y, ww, h, false, smooth != 0);
    if (s.force_present > 0) --s.force_present;
  } else {
    const GlBox b = gl_present_box(W, H, false);
    if (b.w != W || b.h != H) gl_present_clear_window();  // no bezel behind a wide picture
    if (h > 0)
      gl_present_target_quad(GlQuadSource{tex, ww, 512, 0, y, ww, h, s.out_scale, true, true, true}, smooth != 0, b, H);
    gl_present_record(1, 0, y, ww, h, b);
    gl_hold_capture_drawable();
    gl_present_swap();
  }
  tiles(0, y, 1023, y + h - 1, true);
  gl_coh_record(GL_COH_PRESENT, 0, y, ww - 1, y + h - 1);
  s.last_path = 1;
  // The quad starts at column 0, so fx is remembered instead: it tells which wide surface was
  // shown.
  s.last_x = fx, s.last_y = y, s.last_w = ww, s.last_h = h;
  return 1;
}

void gl_renderer_present_blank(void) {
  GlState &s = g_gl;
  int W, H;
  if (!s.raster_ok || !gl_make_current() || !gl_window_size(&W, &H)) return;
  // Drops the captured pictures so that later frames are not blended with ones from before the
  // blank.
  gl_interp_reset_history();
  gl_present_clear_window();
  gl_present_record(3, 0, 0, 0, 0, GlBox{0, 0, W, H});
  gl_hold_capture_drawable();
  gl_present_swap();
  // Differs from paths 0 and 1, so the next VRAM or wide present draws even if its tiles are
  // unchanged.
  s.last_path = 3;
}

void gl_renderer_invalidate_present(void) {
  gl_present_reset();
  gl_interp_reset_history();
  gl_hold_drop();
  // Keeps the skip off until eight presents have counted this down.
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
  // Reading also restarts the three counters, even those whose pointer was null; force_present is
  // left alone.
  gl_renderer_present_probe_reset();
}

int gl_renderer_present_rect_dirty(int x, int y, int w, int h) {
  if (!g_gl.raster_ok || w < 1 || h < 1) return 0;
  // Leaves the marks in place, so asking does not make the next present skip.
  return tiles(x, y, x + w - 1, y + h - 1, false) ? 1 : 0;
}

void gl_renderer_set_channel_shift(int on) {
  s_expand_shift = on != 0;
}

void gl_renderer_set_display_aspect(int num, int den) {
  // Both terms are replaced together, so 16:0 becomes 4:3 and fit_box never divides by zero
  // through this setter.
  const bool ok = num >= 1 && den >= 1;
  g_gl.aspect_num = ok ? num : 4;
  g_gl.aspect_den = ok ? den : 3;
}

void gl_renderer_set_scanlines(int enabled, float strength) {
  g_gl.scanline_on = enabled ? 1 : 0;
  // NaN is caught first because clamp would pass it through.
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
  // Values such as 1.004 snap to exactly 1, for which the shader skips its pow.
  if (std::fabs(g - 1.0f) <= 0.005f) g = 1.0f;
  if (g == s.gamma) return;
  s.gamma = g;
  gl_present_reset();
  // The maximum keeps a longer run, such as the eight of gl_renderer_invalidate_present, from
  // being cut short.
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
  // The first test keeps the subtraction from wrapping. With 5000 events recorded, 904 to 4999 can
  // still be read.
  if (seq >= s.pres_seq || s.pres_seq - seq > 4096) return 0;
  if (out) *out = s.pres_ring[seq & 4095];
  return 1;
}

}  // extern "C"
