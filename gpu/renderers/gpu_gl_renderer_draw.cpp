// OpenGL backend: primitive batches and the drawing operations. Primitives
// are appended to one of two vertex batches (untextured, textured) and drawn
// with one call when the batch's state key changes, when it fills up, or
// when another operation needs the surfaces current. At most one batch holds
// vertices, so drawing order is kept.
#include <algorithm>
#include <cmath>

#include "gpu/renderers/gpu_gl_renderer_internal.h"
#include "gpu/renderers/gpu_hw_triangles.h"
#include "gpu/renderers/gpu_sw_renderer.h"

namespace {

bool gpu_draws() {
  return g_gl.raster_ok && gl_make_current();
}

// A primitive of the current scene: true when the card draws it.
bool scene_prim(bool textured) {
  // A primitive the card cannot draw is left out of the counters, so the textured share covers GPU
  // primitives alone.
  if (!gpu_draws()) return false;
  ++g_gl.scene_prims;
  if (textured) ++g_gl.scene_prims_tex;
  return true;
}

// The bounds of a primitive, clipped to the drawing area, as drawn on the GPU;
// sub-pixel vertices reach one pixel further.
void mark_prim_dirty(const float *xs, const float *ys, int n, bool sub_pixel = false) {
  const GlState &s = g_gl;
  float x1 = xs[0], x2 = xs[0], y1 = ys[0], y2 = ys[0];
  for (int i = 1; i < n; ++i) {
    x1 = std::min(x1, xs[i]);
    x2 = std::max(x2, xs[i]);
    y1 = std::min(y1, ys[i]);
    y2 = std::max(y2, ys[i]);
  }
  // The near edges round down and the far edges round up, so partly covered pixels are included.
  // With x from 10.2 to 20.4, the marked range is 10 to 21, or 10 to 22 with sub_pixel, before
  // clipping to the drawing area and VRAM.
  const int ix1 = std::max({(int)std::floor(x1), s.area_x1, 0}), iy1 = std::max({(int)std::floor(y1), s.area_y1, 0});
  const float more = sub_pixel ? 1.0f : 0.0f;
  const int ix2 = std::min({(int)std::ceil(x2 + more), s.area_x2, 1023});
  const int iy2 = std::min({(int)std::ceil(y2 + more), s.area_y2, 511});
  gl_mark_gpu_drawn(ix1, iy1, ix2, iy2);
  gl_coh_record(GL_COH_PRIM, ix1, iy1, ix2, iy2);
}

void before_flat_prim() {
  // Textured triangles already queued come earlier in drawing order, so they go out first. The
  // 24-bit policy runs before up_n is tested because it can itself add a rectangle to upload.
  gl_flush_tex_batch();
  gl_d24_upload_policy();
  if (g_gl.up_n) gl_flush_cpu_upload();
}

// Makes room for `n` flat vertices of the given key, for a primitive
// spanning x_lo..x_hi (`precise`: with sub-pixel vertices).
float *flat_room(GLenum mode, int n, bool precise, float x_lo, float x_hi) {
  GlState &s = g_gl;
  const int semi = hw_prim_semi(g_gl);
  float xcenter;
  const float xscale = hw_wide_stretch(s.wide, precise, false, x_lo, x_hi, &xcenter);
  // The stored key describes the queued vertices, so it is compared only while there are any. A
  // different key draws them before the fields below are overwritten.
  if (s.fb_n && (s.fb_mode != mode || s.fb_semi != semi || s.fb_mask != s.mask_set || s.fb_xscale != xscale ||
                 s.fb_xcenter != xcenter))
    gl_flush_flat_batch();
  // A flush empties the batch, so the new vertices then start at index 0. This relies on n never
  // exceeding GL_BATCH_MAX; the callers here ask for 3 or 6.
  if (s.fb_n + n > GL_BATCH_MAX) gl_flush_flat_batch();
  s.fb_xscale = xscale, s.fb_xcenter = xcenter;
  s.fb_mode = mode;
  s.fb_semi = semi;
  s.fb_mask = s.mask_set;
  float *v = s.fb + (size_t)s.fb_n * GL_FLAT_FLOATS;
  // The vertices count as queued before they are written: the caller must fill all n through the
  // returned pointer before anything can flush.
  s.fb_n += n;
  return v;
}

// Writes one vertex of seven floats and moves the caller's pointer past it. The number and order
// must agree with GL_FLAT_FLOATS and the vertex layout. Dithering travels with each vertex, so a
// change of it does not split the batch.
void put_flat(float *&v, float x, float y, float r, float g, float b) {
  *v++ = x;
  *v++ = y;
  *v++ = r;
  *v++ = g;
  *v++ = b;
  *v++ = g_gl.mask_set ? 1.0f : 0.0f;
  *v++ = (float)g_gl.dither;
}

void geometry_triangle(const int *x, const int *y, const float (*rgb)[3]) {
  float fx[3], fy[3];
  hw_vertex_positions(g_gl, x, y, fx, fy);
  // This can draw queued work and upload, so it comes before the new primitive is marked as drawn
  // and before flat_room hands out space.
  before_flat_prim();
  mark_prim_dirty(fx, fy, 3, g_gl.pc_valid);
  float *v =
      flat_room(GL_TRIANGLES, 3, g_gl.pc_valid, std::min({fx[0], fx[1], fx[2]}), std::max({fx[0], fx[1], fx[2]}));
  for (int i = 0; i < 3; ++i) put_flat(v, fx[i], fy[i], rgb[i][0], rgb[i][1], rgb[i][2]);
}

// A line as the quad of hw_line_quad.
void geometry_line(int x0, int y0, const float *c0, int x1, int y1, const float *c1) {
  before_flat_prim();
  const float bx[2] = {(float)x0, (float)x1}, by[2] = {(float)y0, (float)y1};
  // The bounds come from the two end points and not from the quad, so the extra pixel of sub_pixel
  // is asked for: a line from x = 10 to 20 marks 10 to 21.
  mark_prim_dirty(bx, by, 2, true);
  HwLineQuad q;
  hw_line_quad(x0, y0, x1, y1, &q);
  float *v = flat_room(GL_TRIANGLES, 6, false, std::min(bx[0], bx[1]), std::max(bx[0], bx[1]));
  for (int k = 0; k < 6; ++k) {
    // Each quad corner belongs to one end of the line and takes that end's colour, which gives a
    // shaded line its gradient.
    const float *c = q.end[k] ? c1 : c0;
    put_flat(v, q.x[k], q.y[k], c[0], c[1], c[2]);
  }
}

// A textured primitive reads what the GPU drew into its page or CLUT: pack
// the scaled surface into the integer copy first. A bank is its own page,
// and its own CLUT unless the CLUT is live (the page's test is then only
// cautious).
void pack_if_sampled(const HwPage &p, u16 clut_x, u16 clut_y) {
  const GlState &s = g_gl;
  // With a bank that supplies its own CLUT nothing is read from VRAM, so no drawing there can
  // matter.
  if (s.selected_bank && !s.selected_live_clut) return;
  if (!hw_samples_drawn(s.pack_dirty, p, clut_x, clut_y)) return;
  // Queued primitives are part of what may be sampled. They must land on the scaled surface before
  // it is packed, or the texture would miss them.
  gl_flush_batches();
  gl_pack_flush();
}

struct TexVertex {
  float x, y, u, v, r, g, b;
};

// Why the queued textured triangles must be drawn before the next one
// (GlBatchDiag's reasons), or -1.
int batch_break(int key, bool alone, float xscale, float xcenter) {
  const GlState &s = g_gl;
  // An empty batch has no state to conflict with. Below, the first matching reason is the one
  // counted, even if several apply; reason 4 is not returned here.
  if (!s.tb_n) return -1;
  if (s.tb_bank != s.selected_bank || s.tb_live_clut != s.selected_live_clut) return 0;
  // Keys 0 to 3 break the batch even when they are equal, because they need two passes per
  // triangle. Keys -1 and 4 may run on as long as the key stays the same.
  if (s.tb_semi != key || (key >= 0 && key <= 3)) return 1;
  if (s.tb_mask != s.mask_set || s.mask_check) return 2;
  if (s.tb_filter != s.tex_filter) return 3;
  if (!std::equal(s.tw, s.tw + 4, s.tb_twin)) return 5;
  // The last reason gathers what is left: triangles that must stand alone, a full buffer, or
  // another wide stretch, which is set once for a whole draw.
  if (alone || s.tb_alone || s.tb_n + 3 > GL_BATCH_MAX || s.tb_xscale != xscale || s.tb_xcenter != xcenter) return 6;
  return -1;
}

// Queues one textured triangle with its sampling limits and the stretch of
// its primitive's wide draw.
void queue_textured(const TexVertex *tv, int lim_u0, int lim_v0, int lim_u1, int lim_v1, u16 clut_x, u16 clut_y,
                    u16 texpage, int raw, float xscale, float xcenter) {
  GlState &s = g_gl;
  const HwPage p = hw_decode_page(texpage);
  // Uploads come first and packing second, so the integer copy that will be sampled holds both the
  // CPU's writes and the GPU's drawing.
  gl_d24_upload_policy();
  if (s.up_n) gl_flush_cpu_upload();
  pack_if_sampled(p, clut_x, clut_y);
  const float xs[3] = {tv[0].x, tv[1].x, tv[2].x}, ys[3] = {tv[0].y, tv[1].y, tv[2].y};
  mark_prim_dirty(xs, ys, 3, s.pc_valid);
  // Untextured primitives queued earlier are drawn now, which keeps the rule that only one batch
  // holds vertices.
  gl_flush_flat_batch();
  // semi is -1 for opaque, otherwise the blend mode 0 to 3. Without the mask check, modes 0, 1 and
  // 3 share key 4 and can be mixed in one batch, while mode 2 keeps key 2.
  const int semi = hw_prim_semi(g_gl);
  // Modes 0, 1 and 3 without the mask check take one dual-source pass.
  const int key = semi < 0 ? -1 : (!s.mask_check && semi != 2) ? 4 : semi;
  // Two-pass draws and mask-tested draws must not overlap inside one call.
  const bool alone = (key >= 0 && key <= 3) || s.mask_check;
  const int why = batch_break(key, alone, xscale, xcenter);
  if (why >= 0) {
    ++s.batch_breaks[why];
    gl_flush_tex_batch();
  }
  // The new state is stored only after the possible flush above, which still draws with the old
  // one.
  s.tb_bank = s.selected_bank;
  s.tb_live_clut = s.selected_live_clut;
  s.tb_semi = key;
  s.tb_mask = s.mask_set;
  s.tb_filter = s.tex_filter;
  std::copy(s.tw, s.tw + 4, s.tb_twin);
  s.tb_alone = alone;
  s.tb_xscale = xscale, s.tb_xcenter = xcenter;
  float *v = s.tb + (size_t)s.tb_n * GL_TEX_FLOATS;
  for (int i = 0; i < 3; ++i) {
    // The order of these 20 floats is the vertex layout, so both must change together. Page, CLUT,
    // limits and blend mode travel with each vertex, which lets triangles with different ones
    // share a draw call. The mode is shifted by one: opaque is 0, mode 3 is 4.
    const float f[GL_TEX_FLOATS] = {tv[i].x,
                                    tv[i].y,
                                    tv[i].u,
                                    tv[i].v,
                                    tv[i].r,
                                    tv[i].g,
                                    tv[i].b,
                                    (float)s.dither,
                                    (float)p.x,
                                    (float)p.y,
                                    (float)(clut_x & 1023),
                                    (float)(clut_y & 511),
                                    (float)p.depth,
                                    (float)raw,
                                    (float)lim_u0,
                                    (float)lim_v0,
                                    (float)lim_u1,
                                    (float)lim_v1,
                                    (float)(semi + 1),
                                    s.pq_valid ? s.pq[i] : 0.0f};
    v = std::copy(f, f + GL_TEX_FLOATS, v);
  }
  s.tb_n += 3;
  // A triangle that must stand alone is drawn at once, so a following one cannot join it and
  // overlap it within a call.
  if (alone) gl_flush_tex_batch();
}

// A triangle's texel coordinates are planes anchored half a texel up, as
// the console's interpolation is: sampling floors u + 0.5, which rounds.
void textured_triangle(const int *x, const int *y, const int *u, const int *v, const float (*rgb)[3], u16 clut_x,
                       u16 clut_y, u16 texpage, int raw) {
  float fx[3], fy[3];
  hw_vertex_positions(g_gl, x, y, fx, fy);
  TexVertex tv[3];
  for (int i = 0; i < 3; ++i)
    tv[i] = TexVertex{fx[i], fy[i], (float)u[i] + 0.5f, (float)v[i] + 0.5f, rgb[i][0], rgb[i][1], rgb[i][2]};
  float xcenter;
  const float xscale = hw_wide_stretch(g_gl.wide, g_gl.pc_valid, true, std::min({fx[0], fx[1], fx[2]}),
                                       std::max({fx[0], fx[1], fx[2]}), &xcenter);
  // The limits 0 to 255 span a whole page, so a triangle's sampling is not narrowed further,
  // unlike that of a rectangle.
  queue_textured(tv, 0, 0, 255, 255, clut_x, clut_y, texpage, raw, xscale, xcenter);
}

void textured_rect(int x, int y, int w, int h, int u0, int v0, int u1, int v1, u16 clut_x, u16 clut_y, u16 texpage) {
  int lu0, lu1, lv0, lv1;
  // The texture coordinates go in by pointer and may come back adjusted, so this precedes the
  // building of the vertices.
  hw_rect_axis(&u0, &u1, &lu0, &lu1);
  hw_rect_axis(&v0, &v1, &lv0, &lv1);
  float rgb[3][3];
  hw_modulation_rgb(g_gl, rgb);
  const float *c = rgb[0];
  // The far edges are exclusive: x = 10 with w = 16 spans 10 to 26 and covers pixels 10 to 25.
  const float X0 = (float)x, Y0 = (float)y, X1 = (float)(x + w), Y1 = (float)(y + h);
  const TexVertex a[3] = {{X0, Y0, (float)u0, (float)v0, c[0], c[1], c[2]},
                          {X1, Y0, (float)u1, (float)v0, c[0], c[1], c[2]},
                          {X0, Y1, (float)u0, (float)v1, c[0], c[1], c[2]}};
  const TexVertex b[3] = {{X1, Y0, (float)u1, (float)v0, c[0], c[1], c[2]},
                          {X0, Y1, (float)u0, (float)v1, c[0], c[1], c[2]},
                          {X1, Y1, (float)u1, (float)v1, c[0], c[1], c[2]}};
  // Rectangles take no sub-pixel or perspective values and are never dithered.
  GlState &s = g_gl;
  // queue_textured reads these fields from the shared state, so they are saved, cleared for both
  // triangles and put back afterwards. An early return in between would leave them cleared for
  // later primitives.
  const bool pc = s.pc_valid, pq = s.pq_valid;
  const int dither = s.dither;
  s.pc_valid = s.pq_valid = false;
  s.dither = 0;
  float xcenter;
  // The stretch is worked out once from the whole rectangle. Separate values for the two halves
  // could pull them apart along the shared diagonal and would split the batch.
  const float xscale = hw_wide_stretch(s.wide, false, true, X0, X1, &xcenter);
  queue_textured(a, lu0, lv0, lu1, lv1, clut_x, clut_y, texpage, g_gl.mod_raw, xscale, xcenter);
  queue_textured(b, lu0, lv0, lu1, lv1, clut_x, clut_y, texpage, g_gl.mod_raw, xscale, xcenter);
  s.pc_valid = pc;
  s.pq_valid = pq;
  s.dither = dither;
}

}  // namespace

// The passes of one textured batch: opaque texels (bit 15 clear) of a
// semi-transparent primitive are drawn unblended, the others blended; the
// mask test and set are stencil state.
void gl_tex_draw_passes(int n, int key, int mask_set, int mask_check, bool track) {
  GlState &s = g_gl;
  // The key is -1 for opaque batches, so it is raised to 0 for the shader.
  gl.Uniform1i(s.tex_u_semimode, std::max(key, 0));
  auto pass = [n](int semipass) {
    gl.Uniform1i(g_gl.tex_u_semipass, semipass);
    gl_draw_arrays(GL_TRIANGLES, 0, n);
  };
  auto stp_stencil = [mask_check]() {
    gl.Enable(GL_STENCIL_TEST);
    gl.StencilMask(1);
    // Only pixels whose mask bit is 0 pass, and INVERT under write mask 1 turns that 0 into 1.
    // REPLACE would not do, since the reference value here is 0.
    if (mask_check) {
      gl.StencilFunc(GL_EQUAL, 0, 1);
      gl.StencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
    } else {
      gl.StencilFunc(GL_ALWAYS, 1, 1);
      gl.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    }
  };
  if (key < 0) {
    gl_stencil_for(mask_set, mask_check);
    pass(0);
    if (!mask_check) {
      // Texels with bit 15 wrote alpha 1 over stencil = mask set.
      if (!mask_set && track) s.stencil_valid = false;
      return;
    }
    // The first pass drew the colours. This one touches the stencil alone, marking the pixels of
    // the texels it keeps, so that later mask-checked draws leave them untouched. The colour mask
    // must be turned on again before returning, as it applies to every later draw.
    gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl.StencilFunc(GL_EQUAL, 0, 1);
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
    pass(2);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    return;
  }
  if (key == 4) {
    gl.Enable(GL_BLEND);
    gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    // Colour becomes source + destination * the alpha of the shader's second output, so each texel
    // chooses how much background stays: a factor of 0 replaces it, 1 adds to it, and 0.5 keeps
    // 0.3 of a destination of 0.6. Stored alpha is simply the source's.
    gl.BlendFuncSeparate(GL_ONE, GL_SRC1_ALPHA, GL_ONE, GL_ZERO);
    if (mask_set) {
      gl_stencil_for(1, 0);
    } else {
      // With the stencil test off the stencil is not written, so it no longer follows the alpha
      // just drawn and is declared invalid.
      gl.Disable(GL_STENCIL_TEST);
      if (track) s.stencil_valid = false;
    }
    pass(0);
    return;
  }
  // The unblended texels go first under the ordinary mask state. Blending and the stencil that
  // sets the mask bit are switched on only for the second pass.
  gl_stencil_for(mask_set, mask_check);
  pass(1);
  gl_apply_psx_blend(key);
  stp_stencil();
  pass(2);
}

void gl_flush_flat_batch() {
  GlState &s = g_gl;
  // An empty batch returns before any GL call, so callers may flush freely.
  if (!s.fb_n) return;
  gl_bind_surface(true);
  gl.UseProgram(s.geo.id);
  // Mode 3 adds a quarter of the source, and the shader is told to scale for it.
  gl.Uniform1i(s.geo_u_quarter, s.fb_semi == 3);
  gl.BindVertexArray(s.vao[0]);
  gl.BindBuffer(GL_ARRAY_BUFFER, s.vbo[0]);
  gl.BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)s.fb_n * GL_FLAT_FLOATS * 4, s.fb, GL_STREAM_DRAW);
  const auto draw = [&s]() {
    if (s.fb_semi >= 0)
      gl_apply_psx_blend(s.fb_semi);
    else
      gl.Disable(GL_BLEND);
    // The mask set value was stored with the batch, but the mask check is read at draw time, so
    // queued vertices have to be flushed before the check changes.
    gl_stencil_for(s.fb_mask, s.mask_check);
    gl_draw_arrays(s.fb_mode, 0, s.fb_n);
  };
  draw();
  // The wide picture gets the same vertices a second time. If gl_hiw_enqueue takes them, nothing
  // more is drawn here; otherwise they are drawn at once, provided that gl_wide_target_begin
  // accepts. This has to come before fb_n is cleared.
  if (!gl_hiw_enqueue(2, s.fb, s.fb_n, GL_FLAT_FLOATS, s.fb_xscale, s.fb_xcenter) &&
      gl_wide_target_begin(s.geo, s.fb, GL_FLAT_FLOATS, s.fb_n, s.fb_xscale, s.fb_xcenter)) {
    draw();
    gl_wide_target_end(s.geo);
  }
  s.fb_n = 0;
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  gl_reset_draw_state();
}

void gl_flush_tex_batch() {
  GlState &s = g_gl;
  if (!s.tb_n) return;
  // Empty flushes return above, so the counter holds textured batches really drawn; flat ones are
  // not included.
  ++s.batch_flushes;
  gl_bind_surface(true);
  gl.UseProgram(s.tex.id);
  // Texels from the bank or VRAM; the CLUT from the bank unless it is live.
  gl.ActiveTexture(GL_TEXTURE1);
  gl.BindTexture(GL_TEXTURE_2D, s.tb_bank && !s.tb_live_clut ? s.tb_bank : s.raw_tex);
  gl.ActiveTexture(GL_TEXTURE0);
  gl.BindTexture(GL_TEXTURE_2D, s.tb_bank ? s.tb_bank : s.raw_tex);
  gl.Uniform4i(s.tex_u_twin, s.tb_twin[0], s.tb_twin[1], s.tb_twin[2], s.tb_twin[3]);
  gl.Uniform1i(s.tex_u_maskset, s.tb_mask);
  gl.Uniform1i(s.tex_u_filter, s.tb_filter);
  gl.BindVertexArray(s.vao[1]);
  gl.BindBuffer(GL_ARRAY_BUFFER, s.vbo[1]);
  gl.BufferData(GL_ARRAY_BUFFER, (GLsizeiptr)s.tb_n * GL_TEX_FLOATS * 4, s.tb, GL_STREAM_DRAW);
  // As with flat batches, the mask check is the current one and not a copy stored with the
  // vertices.
  gl_tex_draw_passes(s.tb_n, s.tb_semi, s.tb_mask, s.mask_check, true);
  if (!gl_hiw_enqueue(1, s.tb, s.tb_n, GL_TEX_FLOATS, s.tb_xscale, s.tb_xcenter) &&
      gl_wide_target_begin(s.tex, s.tb, GL_TEX_FLOATS, s.tb_n, s.tb_xscale, s.tb_xcenter)) {
    gl_tex_draw_passes(s.tb_n, s.tb_semi, s.tb_mask, s.mask_check, true);
    gl_wide_target_end(s.tex);
  }
  s.tb_n = 0;
  s.tb_alone = false;
  gl_end_textured_draw();
}

void gl_flush_batches() {
  // The order of the two calls does not affect the picture, because at most one of the batches has
  // anything to draw.
  gl_flush_flat_batch();
  gl_flush_tex_batch();
}

namespace {
// The shared triangle helpers receive this table and call back into the file: gpu_draws to ask
// whether the card can draw, then the untextured or the textured routine.
const HwTriangleSink TRIANGLES{&g_gl, gpu_draws, geometry_triangle, textured_triangle};
}  // namespace

extern "C" {

void glb_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, u16 colour) {
  // scene_prim has to stand first: it also counts the primitive, and with the operands swapped
  // nothing would be counted outside dual mode.
  if (scene_prim(false) && g_gl.dual) sw_draw_flat_triangle(x0, y0, x1, y1, x2, y2, colour);
  hw_flat_triangle(TRIANGLES, x0, y0, x1, y1, x2, y2, colour);
}

void glb_draw_gouraud_triangle(int x0, int y0, u32 c0, int x1, int y1, u32 c1, int x2, int y2, u32 c2) {
  if (scene_prim(false) && g_gl.dual) sw_draw_gouraud_triangle(x0, y0, c0, x1, y1, c1, x2, y2, c2);
  hw_gouraud_triangle(TRIANGLES, x0, y0, c0, x1, y1, c1, x2, y2, c2);
}

void glb_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1, int x2, int y2, int u2,
                                int v2, u16 clut_x, u16 clut_y, u16 texpage) {
  if (scene_prim(true) && g_gl.dual)
    sw_draw_textured_triangle(x0, y0, u0, v0, x1, y1, u1, v1, x2, y2, u2, v2, clut_x, clut_y, texpage);
  hw_textured_triangle(TRIANGLES, x0, y0, u0, v0, x1, y1, u1, v1, x2, y2, u2, v2, clut_x, clut_y, texpage);
}

void glb_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, u32 c0, int x1, int y1, int u1, int v1, u32 c1,
                                       int x2, int y2, int u2, int v2, u32 c2, u16 clut_x, u16 clut_y, u16 texpage,
                                       int raw) {
  if (scene_prim(true) && g_gl.dual)
    sw_draw_shaded_textured_triangle(x0, y0, u0, v0, c0, x1, y1, u1, v1, c1, x2, y2, u2, v2, c2, clut_x, clut_y,
                                     texpage, raw);
  hw_shaded_textured_triangle(TRIANGLES, x0, y0, u0, v0, c0, x1, y1, u1, v1, c1, x2, y2, u2, v2, c2, clut_x, clut_y,
                              texpage, raw);
}

void glb_draw_flat_rect(int x, int y, int w, int h, u16 colour) {
  const bool gpu = scene_prim(false);
  // The software renderer draws when the card cannot, and in dual mode as well, so both copies
  // receive the primitive. It is handed the size before the empty check below.
  if (!gpu || g_gl.dual) sw_draw_flat_rect(x, y, w, h, colour);
  if (!gpu) return;
  if (w < 1 || h < 1) return;
  float rgb[3];
  hw_c15_rgb(colour, rgb);
  before_flat_prim();
  // Dirty bounds are inclusive while the vertices below use exclusive far edges: x = 10 with w = 4
  // marks 10 to 13 but draws a quad from 10 to 14.
  const float xs[2] = {(float)x, (float)(x + w - 1)}, ys[2] = {(float)y, (float)(y + h - 1)};
  mark_prim_dirty(xs, ys, 2);
  const float X0 = (float)x, Y0 = (float)y, X1 = (float)(x + w), Y1 = (float)(y + h);
  float *v = flat_room(GL_TRIANGLES, 6, false, X0, X1);
  const float q[6][2] = {{X0, Y0}, {X1, Y0}, {X0, Y1}, {X1, Y0}, {X0, Y1}, {X1, Y1}};
  // put_flat reads the dither setting from the shared state, so it is saved here and restored
  // after the last vertex.
  const int dither = g_gl.dither;
  g_gl.dither = 0;  // rectangles are never dithered
  for (const auto &p : q) put_flat(v, p[0], p[1], rgb[0], rgb[1], rgb[2]);
  g_gl.dither = dither;
}

void glb_draw_textured_rect(int x, int y, int w, int h, int u, int v, u16 clut_x, u16 clut_y, u16 texpage) {
  const bool gpu = scene_prim(true);
  if (!gpu || g_gl.dual) sw_draw_textured_rect(x, y, w, h, u, v, clut_x, clut_y, texpage);
  if (!gpu) return;
  if (w < 1 || h < 1) return;
  // Bits 0x1000 and 0x2000 of texpage mirror the rectangle by letting the coordinates run
  // backwards. With u = 32 and w = 16, u1 is 48 normally and 16 when mirrored.
  const int u1 = (texpage & 0x1000) ? u - w : u + w, v1 = (texpage & 0x2000) ? v - h : v + h;
  textured_rect(x, y, w, h, u, v, u1, v1, clut_x, clut_y, texpage);
}

void glb_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1, u16 clut_x, u16 clut_y,
                                   u16 texpage) {
  const bool gpu = scene_prim(true);
  if (!gpu || g_gl.dual) sw_draw_textured_rect_scaled(x, y, w, h, u0, v0, u1, v1, clut_x, clut_y, texpage);
  if (!gpu) return;
  if (w < 1 || h < 1) return;
  // The caller gives both ends of the texture range, so the texpage mirror bits are not applied
  // here; a reversed range mirrors by itself.
  textured_rect(x, y, w, h, u0, v0, u1, v1, clut_x, clut_y, texpage);
}

void glb_draw_line(int x0, int y0, int x1, int y1, u32 colour) {
  const bool gpu = scene_prim(false);
  if (!gpu || g_gl.dual) sw_draw_line(x0, y0, x1, y1, colour);
  if (!gpu) return;
  // Its 24-bit colour is cut to 15 bits, or dithered, at every pixel.
  float rgb[3];
  hw_c24_rgb(colour, rgb);
  // A plain line is a shaded one with the same colour at both ends.
  geometry_line(x0, y0, rgb, x1, y1, rgb);
}

void glb_draw_shaded_line(int x0, int y0, u32 c0, int x1, int y1, u32 c1) {
  const bool gpu = scene_prim(false);
  if (!gpu || g_gl.dual) sw_draw_shaded_line(x0, y0, c0, x1, y1, c1);
  if (!gpu) return;
  float a[3], b[3];
  hw_c24_rgb(c0, a);
  hw_c24_rgb(c1, b);
  geometry_line(x0, y0, a, x1, y1, b);
}

}  // extern "C"
