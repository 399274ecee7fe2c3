// Vulkan backend: primitive batches and the drawing operations. Untextured
// primitives go to one vertex ring and textured ones to another, written
// straight into mapped memory; a batch of like primitives is drawn with one
// draw per pass when its key changes or another operation needs the images
// current. At most one batch holds vertices, so drawing order is kept.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gpu/renderers/gpu_hw_triangles.h"
#include "gpu/renderers/gpu_sw_renderer.h"
#include "gpu/renderers/gpu_vk_renderer_internal.h"

namespace {

// Vertices move by half a scaled pixel so that pixel centres sample the
// console's pixel corners; the rasteriser's top-left rule then matches the
// console's on integer vertices. A further 1/2048 pixel to the left breaks
// ties of vertical edges towards the console's side.
void bias(float *out) {
  const float S = (float)g_vk.scale;
  out[0] = (0.5f - 1.0f / 2048.0f) / S;
  out[1] = 0.5f / S;
}

// The bounds of a primitive clipped to the drawing area, as drawn on the
// card; sub-pixel vertices reach one pixel further.
void mark_prim_dirty(const float *xs, const float *ys, int n, bool sub_pixel) {
  const VkState &s = g_vk;
  float x1 = xs[0], x2 = xs[0], y1 = ys[0], y2 = ys[0];
  for (int i = 1; i < n; ++i) {
    x1 = std::min(x1, xs[i]);
    x2 = std::max(x2, xs[i]);
    y1 = std::min(y1, ys[i]);
    y2 = std::max(y2, ys[i]);
  }
  const float more = sub_pixel ? 1.0f : 0.0f;
  vk_mark_gpu_drawn(std::max((int)std::floor(x1), s.area_x1), std::max((int)std::floor(y1), s.area_y1),
                    std::min((int)std::ceil(x2 + more), s.area_x2), std::min((int)std::ceil(y2 + more), s.area_y2));
}

// Mask-tested drawing needs a stencil that mirrors every pixel's mask bit.
void stencil_for_check() {
  VkState &s = g_vk;
  if (!s.mask_check || s.stencil_valid) return;
  vk_flush_batches();
  vk_flush_cpu_upload();
  vk_rebuild_stencil();
}

// Before an untextured primitive spanning x_lo..x_hi (`precise`: with
// sub-pixel vertices): the batch is drawn first when its key differs.
void before_geo_prim(bool precise, float x_lo, float x_hi) {
  vk_flush_cpu_upload();
  vk_flush_tex_batch();
  stencil_for_check();
  VkState &s = g_vk;
  const int semi = hw_prim_semi(g_vk);
  float xcenter;
  const float xscale = hw_wide_stretch(s.wide, precise, false, x_lo, x_hi, &xcenter);
  if (s.vcount && (s.geo_semi != semi || s.geo_mask != s.mask_set || s.geo_check != s.mask_check ||
                   s.geo_xscale != xscale || s.geo_xcenter != xcenter))
    vk_flush_geometry();
  s.geo_semi = semi;
  s.geo_mask = s.mask_set;
  s.geo_check = s.mask_check;
  s.geo_xscale = xscale, s.geo_xcenter = xcenter;
}

// Room for `n` more vertices in a ring of `cap`: the batch is drawn first
// when they do not fit behind it, and the ring rewound when they do not fit
// behind the drawn ones either.
void ring_room(uint32_t &base, uint32_t &count, uint32_t cap, uint32_t n, void (*flush)()) {
  if (base + count + n > cap) flush();
  if (base + count + n > cap) vk_gpu_sync();
}

void put_geo(float x, float y, const float *rgb) {
  VkState &s = g_vk;
  const float v[6] = {x, y, rgb[0], rgb[1], rgb[2], s.geo_mask ? 1.0f : 0.0f};
  std::memcpy(s.vmap + (size_t)(s.vbase + s.vcount) * VK_GEO_VERTEX_BYTES, v, sizeof v);
  ++s.vcount;
}

// Shaded colours as the console interpolates them: each channel's plane
// (truncated gradients, anchored at the leftmost vertex) through the
// integer vertices, taken where the drawn vertices lie relative to the pixel
// centres (the bias's tie-breaking nudge moves them left). The program
// rounds c8 + 0.5 down to 5 bits, so it gets the plane less half a unit;
// the plane meets pixels on a grid of 1/4096, and the further 1/8192 keeps
// values on a multiple of 8 from falling below it through float rounding.
void console_shading(const int *x, const int *y, const float *fx, const float *fy, const float (*rgb)[3],
                     float (*out)[3]) {
  float b[2];
  bias(b);
  const double nudge = b[0] - 0.5 / g_vk.scale;
  for (int k = 0; k < 3; ++k) {
    const int c8[3] = {(int)std::lround(rgb[0][k] * 255.0f), (int)std::lround(rgb[1][k] * 255.0f),
                       (int)std::lround(rgb[2][k] * 255.0f)};
    SwPlane p;
    if (!sw_console_plane(x, y, c8, &p)) return;
    for (int i = 0; i < 3; ++i) {
      const double at = (double)(u32)(p.base + p.dx * (u32)x[i] + p.dy * (u32)y[i]) +
                        (double)(int32_t)p.dx * (fx[i] - x[i] + nudge) + (double)(int32_t)p.dy * (fy[i] - (float)y[i]);
      out[i][k] = (float)((at / 16777216.0 - 0.5 + 1.0 / 8192.0) / 255.0);
    }
  }
}

void geometry_triangle(const int *x, const int *y, const float (*rgb)[3]) {
  VkState &s = g_vk;
  float fx[3], fy[3];
  hw_vertex_positions(g_vk, x, y, fx, fy);
  before_geo_prim(s.pc_valid, std::min({fx[0], fx[1], fx[2]}), std::max({fx[0], fx[1], fx[2]}));
  mark_prim_dirty(fx, fy, 3, s.pc_valid);
  ring_room(s.vbase, s.vcount, VK_GEO_RING, 3, vk_flush_geometry);
  float shaded[3][3];
  std::memcpy(shaded, rgb, sizeof shaded);
  if (std::memcmp(rgb[0], rgb[1], sizeof rgb[0]) || std::memcmp(rgb[0], rgb[2], sizeof rgb[0]))
    console_shading(x, y, fx, fy, rgb, shaded);
  for (int i = 0; i < 3; ++i) put_geo(fx[i], fy[i], shaded[i]);
}

// A line as the quad of hw_line_quad.
void geometry_line(int x0, int y0, const float *c0, int x1, int y1, const float *c1) {
  VkState &s = g_vk;
  const float bx[2] = {(float)x0, (float)x1}, by[2] = {(float)y0, (float)y1};
  before_geo_prim(false, std::min(bx[0], bx[1]), std::max(bx[0], bx[1]));
  mark_prim_dirty(bx, by, 2, true);
  HwLineQuad q;
  hw_line_quad(x0, y0, x1, y1, &q);
  ring_room(s.vbase, s.vcount, VK_GEO_RING, 6, vk_flush_geometry);
  for (int k = 0; k < 6; ++k) put_geo(q.x[k], q.y[k], q.end[k] ? c1 : c0);
}

// A textured primitive reads what the card drew into its page or CLUT:
// the scaled image is packed into the raw mirror first.
void pack_if_sampled(const HwPage &p, u16 clut_x, u16 clut_y) {
  if (!hw_samples_drawn(g_vk.pack_dirty, p, clut_x, clut_y)) return;
  vk_flush_batches();
  vk_pack_flush();
}

struct TexVertex {
  float x, y, u, v, r, g, b;
};

// Queues one textured triangle with its sampling limits and the stretch of
// its primitive's wide draw. `half` is 0 for a triangle, 1 and 2 for the two
// halves of a rectangle, which never overlap and so share a batch even where
// triangles are drawn alone.
void queue_textured(const TexVertex *tv, int lim_u0, int lim_v0, int lim_u1, int lim_v1, u16 clut_x, u16 clut_y,
                    u16 texpage, int raw, int half, float xscale, float xcenter) {
  VkState &s = g_vk;
  const HwPage p = hw_decode_page(texpage);
  vk_flush_geometry();
  vk_flush_cpu_upload();
  stencil_for_check();
  pack_if_sampled(p, clut_x, clut_y);
  const float xs[3] = {tv[0].x, tv[1].x, tv[2].x}, ys[3] = {tv[0].y, tv[1].y, tv[2].y};
  mark_prim_dirty(xs, ys, 3, s.pc_valid);
  const int semi = hw_prim_semi(g_vk);
  // Without the mask test, opaque primitives and those blended by adding
  // share one dual-source draw: blending follows primitive order within it.
  const int key = s.dual_src && !s.mask_check && semi != 2 ? 4 : semi;
  // Two-pass draws and mask-tested draws must not overlap inside one draw.
  const bool alone = (key >= 0 && key <= 3) || s.mask_check;
  if (s.tcount && half != 2 &&
      (alone || s.tb_alone || s.tb_semi != key || s.tb_mask != s.mask_set || s.tb_filter != s.tex_filter ||
       !std::equal(s.tw, s.tw + 4, s.tb_twin) || s.tb_xscale != xscale || s.tb_xcenter != xcenter))
    vk_flush_tex_batch();
  ring_room(s.tbase, s.tcount, VK_TEX_RING, 3, vk_flush_tex_batch);
  s.tb_semi = key;
  s.tb_mask = s.mask_set;
  s.tb_check = s.mask_check;
  s.tb_filter = s.tex_filter;
  std::copy(s.tw, s.tw + 4, s.tb_twin);
  s.tb_alone = alone;
  s.tb_xscale = xscale, s.tb_xcenter = xcenter;
  for (int i = 0; i < 3; ++i) {
    const float f[20] = {tv[i].x,
                         tv[i].y,
                         tv[i].u,
                         tv[i].v,
                         tv[i].r,
                         tv[i].g,
                         tv[i].b,
                         1.0f,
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
                         s.pq_valid ? s.pq[i] : 0.0f,
                         (float)(semi + 1)};
    static_assert(sizeof f == VK_TEX_VERTEX_BYTES, "textured vertex layout");
    std::memcpy(s.tmap + (size_t)(s.tbase + s.tcount) * VK_TEX_VERTEX_BYTES, f, sizeof f);
    ++s.tcount;
  }
  if (alone && half != 1) vk_flush_tex_batch();
}

// A triangle's texel coordinates are planes anchored half a texel up, as
// the console's interpolation is: sampling floors u + 0.5, which rounds.
void textured_triangle(const int *x, const int *y, const int *u, const int *v, const float (*rgb)[3], u16 clut_x,
                       u16 clut_y, u16 texpage, int raw) {
  float fx[3], fy[3];
  hw_vertex_positions(g_vk, x, y, fx, fy);
  TexVertex tv[3];
  for (int i = 0; i < 3; ++i)
    tv[i] = TexVertex{fx[i], fy[i], (float)u[i] + 0.5f, (float)v[i] + 0.5f, rgb[i][0], rgb[i][1], rgb[i][2]};
  float xcenter;
  const float xscale = hw_wide_stretch(g_vk.wide, g_vk.pc_valid, true, std::min({fx[0], fx[1], fx[2]}),
                                       std::max({fx[0], fx[1], fx[2]}), &xcenter);
  queue_textured(tv, 0, 0, 255, 255, clut_x, clut_y, texpage, raw, 0, xscale, xcenter);
}

void textured_rect(int x, int y, int w, int h, int u0, int v0, int u1, int v1, u16 clut_x, u16 clut_y, u16 texpage) {
  // Pixel centres sample texel planes on integer values; a mirrored axis
  // steps down from its raised start and so sits a little below it.
  const float mu = u1 < u0 ? 1.0f / 64.0f : 0.0f, mv = v1 < v0 ? 1.0f / 64.0f : 0.0f;
  int lu0, lu1, lv0, lv1;
  hw_rect_axis(&u0, &u1, &lu0, &lu1);
  hw_rect_axis(&v0, &v1, &lv0, &lv1);
  float rgb[3][3];
  hw_modulation_rgb(g_vk, rgb);
  const float *c = rgb[0];
  const float X0 = (float)x, Y0 = (float)y, X1 = (float)(x + w), Y1 = (float)(y + h);
  const float U0 = (float)u0 - mu, U1 = (float)u1 - mu, V0 = (float)v0 - mv, V1 = (float)v1 - mv;
  const TexVertex a[3] = {{X0, Y0, U0, V0, c[0], c[1], c[2]},
                          {X1, Y0, U1, V0, c[0], c[1], c[2]},
                          {X0, Y1, U0, V1, c[0], c[1], c[2]}};
  const TexVertex b[3] = {{X1, Y0, U1, V0, c[0], c[1], c[2]},
                          {X0, Y1, U0, V1, c[0], c[1], c[2]},
                          {X1, Y1, U1, V1, c[0], c[1], c[2]}};
  // Rectangles take no sub-pixel or perspective values and keep them for
  // the next triangle.
  VkState &s = g_vk;
  const bool pc = s.pc_valid, pq = s.pq_valid;
  s.pc_valid = s.pq_valid = false;
  float xcenter;
  const float xscale = hw_wide_stretch(s.wide, false, true, X0, X1, &xcenter);
  queue_textured(a, lu0, lv0, lu1, lv1, clut_x, clut_y, texpage, s.mod_raw, 1, xscale, xcenter);
  queue_textured(b, lu0, lv0, lu1, lv1, clut_x, clut_y, texpage, s.mod_raw, 2, xscale, xcenter);
  s.pc_valid = pc;
  s.pq_valid = pq;
}

// Where a flush draws: x shift and half width of the target's columns,
// and the backdrop stretch of its x (factor 0: none).
struct Target {
  float x_shift, half_width;
  bool vram;
  float x_scale, x_center;
};
const Target VRAM_TARGET{0.0f, 512.0f, true, 0.0f, 0.0f};

void tex_push(VkCommandBuffer cb, int pass, const Target &t) {
  const VkState &s = g_vk;
  struct {
    float bias[2], x_shift, half_width;
    int32_t pass, mask_set, filter;
    float filter_shift;
    int32_t twin[4];
    int32_t quarter;
    float x_scale, x_center;
  } p{};
  static_assert(sizeof p == 60, "textured push block");
  bias(p.bias);
  p.x_shift = t.x_shift;
  p.half_width = t.half_width;
  p.pass = pass;
  p.mask_set = s.tb_mask;
  p.filter = s.tb_filter;
  p.filter_shift = 0.5f / (float)s.scale - 0.015625f;
  std::copy(s.tb_twin, s.tb_twin + 4, p.twin);
  p.quarter = pass == 2 && s.tb_semi == 3;
  p.x_scale = t.x_scale;
  p.x_center = t.x_center;
  vk.CmdPushConstants(cb, s.pl_tex, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof p, &p);
}

// One draw of the textured batch; false when its pipeline is missing.
bool tex_pass(VkCommandBuffer cb, const Target &t, int pass, int blend, int stencil, uint32_t ref, int nocolour,
              uint32_t first, uint32_t count) {
  const VkPipeline p = vk_get_pipeline(VK_KIND_TEX, blend, stencil, nocolour);
  if (!p) return false;
  vk_bind_pipeline(cb, p);
  ++g_vk.pr.perf_cur.tex;
  vk.CmdSetStencilReference(cb, VK_STENCIL_FACE_FRONT_AND_BACK, ref);
  tex_push(cb, pass, t);
  vk_draw(cb, count, first);
  return true;
}

void geometry_draws(VkCommandBuffer cb, const Target &t, VkPipeline p, uint32_t ref, uint32_t first, uint32_t count) {
  VkState &s = g_vk;
  vk_bind_pipeline(cb, p);
  ++s.pr.perf_cur.geo;
  vk.CmdSetStencilReference(cb, VK_STENCIL_FACE_FRONT_AND_BACK, ref);
  struct {
    float bias[2], x_shift, half_width;
    int32_t quarter;
    float x_scale, x_center;
  } push{};
  static_assert(sizeof push == 28, "untextured push block");
  bias(push.bias);
  push.x_shift = t.x_shift;
  push.half_width = t.half_width;
  push.quarter = s.geo_semi == 3;
  push.x_scale = t.x_scale;
  push.x_center = t.x_center;
  vk.CmdPushConstants(cb, s.pl_geo, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof push, &push);
  const VkDeviceSize zero = 0;
  vk.CmdBindVertexBuffers(cb, 0, 1, &s.vbuf, &zero);
  vk_draw(cb, count, first);
}

// The textured batch's passes; only VRAM keeps track of its stencil.
void textured_draws(VkCommandBuffer cb, const Target &t, uint32_t first, uint32_t count) {
  VkState &s = g_vk;
  vk.CmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_GRAPHICS, s.pl_tex, 0, 1, &s.ds_tex, 0, nullptr);
  const VkDeviceSize zero = 0;
  vk.CmdBindVertexBuffers(cb, 0, 1, &s.tbuf, &zero);
  int mode;
  uint32_t ref;
  vk_stencil_for(s.tb_mask, s.tb_check, &mode, &ref);
  // Pixels drawn from texels with bit 15 receive mask bit 1.
  const int set_mode = s.tb_check ? VK_STENCIL_TEST_SET : VK_STENCIL_REPLACE;
  const uint32_t set_ref = s.tb_check ? 0u : 1u;
  bool stencil_stale = false;  // texels with bit 15 wrote alpha 1 over stencil 0
  if (s.tb_semi == 4) {
    stencil_stale = tex_pass(cb, t, 3, VK_BLEND_DUAL, mode, ref, 0, first, count) && !s.tb_mask;
  } else if (s.tb_semi < 0) {
    if (tex_pass(cb, t, 0, 0, mode, ref, 0, first, count)) {
      if (s.tb_check)
        tex_pass(cb, t, 2, 0, set_mode, set_ref, 1, first, count);
      else
        stencil_stale = !s.tb_mask;
    }
  } else if (tex_pass(cb, t, 1, 0, mode, ref, 0, first, count)) {
    tex_pass(cb, t, 2, s.tb_semi + 1, set_mode, set_ref, 0, first, count);
  }
  if (t.vram && stencil_stale) s.stencil_valid = false;
}

}  // namespace

void vk_flush_geometry() {
  VkState &s = g_vk;
  if (!s.vcount || !s.ctx_ok) return;
  const uint32_t first = s.vbase, count = s.vcount;
  s.vbase += count;
  s.vcount = 0;
  VkCommandBuffer cb = vk_work();
  if (!cb) return;
  int mode;
  uint32_t ref;
  vk_stencil_for(s.geo_mask, s.geo_check, &mode, &ref);
  const VkPipeline p = vk_get_pipeline(VK_KIND_GEO, s.geo_semi < 0 ? 0 : s.geo_semi + 1, mode, 0);
  if (!p) return;
  vk_begin_vram_pass(cb);
  vk_set_area_scissor(cb);
  geometry_draws(cb, VRAM_TARGET, p, ref, first, count);
  vk.CmdEndRenderPass(cb);
  vk_img_to(cb, s.vram_img, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  Target wide{0.0f, 0.0f, false, s.geo_xscale, s.geo_xcenter};
  if (vk_wide_pass_begin(cb, &wide.x_shift, &wide.half_width)) {
    geometry_draws(cb, wide, p, ref, first, count);
    vk.CmdEndRenderPass(cb);
  }
  s.work_pending = true;
}

void vk_flush_tex_batch() {
  VkState &s = g_vk;
  if (!s.tcount || !s.ctx_ok) return;
  const uint32_t first = s.tbase, count = s.tcount;
  s.tbase += count;
  s.tcount = 0;
  s.tb_alone = false;
  VkCommandBuffer cb = vk_work();
  if (!cb) return;
  vk_img_to(cb, s.raw_img, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
  vk_begin_vram_pass(cb);
  vk_set_area_scissor(cb);
  textured_draws(cb, VRAM_TARGET, first, count);
  vk.CmdEndRenderPass(cb);
  vk_img_to(cb, s.vram_img, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
  Target wide{0.0f, 0.0f, false, s.tb_xscale, s.tb_xcenter};
  if (vk_wide_pass_begin(cb, &wide.x_shift, &wide.half_width)) {
    textured_draws(cb, wide, first, count);
    vk.CmdEndRenderPass(cb);
  }
  s.work_pending = true;
}

void vk_flush_batches() {
  vk_flush_geometry();
  vk_flush_tex_batch();
}

namespace {
const HwTriangleSink TRIANGLES{&g_vk, vk_ready, geometry_triangle, textured_triangle};
}  // namespace

extern "C" {

void vkb_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, u16 colour) {
  hw_flat_triangle(TRIANGLES, x0, y0, x1, y1, x2, y2, colour);
}

void vkb_draw_gouraud_triangle(int x0, int y0, u32 c0, int x1, int y1, u32 c1, int x2, int y2, u32 c2) {
  hw_gouraud_triangle(TRIANGLES, x0, y0, c0, x1, y1, c1, x2, y2, c2);
}

void vkb_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1, int x2, int y2, int u2,
                                int v2, u16 clut_x, u16 clut_y, u16 texpage) {
  hw_textured_triangle(TRIANGLES, x0, y0, u0, v0, x1, y1, u1, v1, x2, y2, u2, v2, clut_x, clut_y, texpage);
}

void vkb_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, u32 c0, int x1, int y1, int u1, int v1, u32 c1,
                                       int x2, int y2, int u2, int v2, u32 c2, u16 clut_x, u16 clut_y, u16 texpage,
                                       int raw) {
  hw_shaded_textured_triangle(TRIANGLES, x0, y0, u0, v0, c0, x1, y1, u1, v1, c1, x2, y2, u2, v2, c2, clut_x, clut_y,
                              texpage, raw);
}

void vkb_draw_flat_rect(int x, int y, int w, int h, u16 colour) {
  if (!vk_ready()) return sw_draw_flat_rect(x, y, w, h, colour);
  if (w < 1 || h < 1) return;
  VkState &s = g_vk;
  float rgb[3];
  hw_c15_rgb(colour, rgb);
  const float X0 = (float)x, Y0 = (float)y, X1 = (float)(x + w), Y1 = (float)(y + h);
  before_geo_prim(false, X0, X1);
  const float xs[2] = {(float)x, (float)(x + w - 1)}, ys[2] = {(float)y, (float)(y + h - 1)};
  mark_prim_dirty(xs, ys, 2, false);
  const float q[6][2] = {{X0, Y0}, {X1, Y0}, {X1, Y1}, {X0, Y0}, {X1, Y1}, {X0, Y1}};
  for (int t = 0; t < 2; ++t) {
    ring_room(s.vbase, s.vcount, VK_GEO_RING, 3, vk_flush_geometry);
    for (int i = 0; i < 3; ++i) put_geo(q[3 * t + i][0], q[3 * t + i][1], rgb);
  }
}

void vkb_draw_textured_rect(int x, int y, int w, int h, int u, int v, u16 clut_x, u16 clut_y, u16 texpage) {
  if (!vk_ready()) return sw_draw_textured_rect(x, y, w, h, u, v, clut_x, clut_y, texpage);
  if (w < 1 || h < 1) return;
  const int u1 = (texpage & 0x1000) ? u - w : u + w, v1 = (texpage & 0x2000) ? v - h : v + h;
  textured_rect(x, y, w, h, u, v, u1, v1, clut_x, clut_y, texpage);
}

void vkb_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1, u16 clut_x, u16 clut_y,
                                   u16 texpage) {
  if (!vk_ready()) return sw_draw_textured_rect_scaled(x, y, w, h, u0, v0, u1, v1, clut_x, clut_y, texpage);
  if (w < 1 || h < 1) return;
  textured_rect(x, y, w, h, u0, v0, u1, v1, clut_x, clut_y, texpage);
}

void vkb_draw_line(int x0, int y0, int x1, int y1, u32 colour) {
  if (!vk_ready()) return sw_draw_line(x0, y0, x1, y1, colour);
  // A flat line's colour is the 24-bit colour cut to 15 bits.
  float rgb[3];
  for (int i = 0; i < 3; ++i) rgb[i] = (float)((((colour >> (8 * i)) & 255) >> 3) * 8) / 255.0f;
  geometry_line(x0, y0, rgb, x1, y1, rgb);
}

void vkb_draw_shaded_line(int x0, int y0, u32 c0, int x1, int y1, u32 c1) {
  if (!vk_ready()) return sw_draw_shaded_line(x0, y0, c0, x1, y1, c1);
  float a[3], b[3];
  hw_c24_rgb(c0, a);
  hw_c24_rgb(c1, b);
  geometry_line(x0, y0, a, x1, y1, b);
}

}  // extern "C"
