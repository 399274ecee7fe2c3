// Triangles by the console's fixed-point rules, on VRAM and on native-scale
// wide surfaces. u, v and the colour channels are plane equations over the
// pixel grid: their gradients keep 12 fraction bits (truncated), the plane is
// anchored half a unit up at the leftmost vertex, and values wrap at 8 bits.
// Colours stay 8-bit until the pixel, where they are dithered or truncated to
// 5 bits. The planes depend only on vertex differences, so a triangle moved
// by whole pixels samples the same texels at the moved pixels.

#include "gpu/renderers/gpu_sw_renderer_internal.h"
#include "gpu/renderers/gpu_sw_renderer_vram_span.h"

namespace {

// The leftmost vertex anchors the planes; of equal x the later one in
// (v1 over v0, v2 over v1) wins, v0 over v2 when v1 lies right of both.
int anchor_vertex(const int x[3]) {
  if (x[1] <= x[0]) return x[2] <= x[1] ? 2 : 1;
  return x[2] < x[0] ? 2 : 0;
}

}  // namespace

extern "C" int sw_console_plane(const int x[3], const int y[3], const int a[3], SwPlane *out) {
  const s64 den = (s64)(x[1] - x[0]) * (y[2] - y[1]) - (s64)(x[2] - x[1]) * (y[1] - y[0]);
  if (den == 0) return 0;
  const s64 nx = (s64)(a[1] - a[0]) * (y[2] - y[1]) - (s64)(a[2] - a[1]) * (y[1] - y[0]);
  const s64 ny = (s64)(x[1] - x[0]) * (a[2] - a[1]) - (s64)(x[2] - x[1]) * (a[1] - a[0]);
  const int o = anchor_vertex(x);
  out->dx = (u32)(nx * 4096 / den) << 12;
  out->dy = (u32)(ny * 4096 / den) << 12;
  out->base = ((((u32)a[o] << 12) + 2048) << 12) - out->dx * (u32)x[o] - out->dy * (u32)y[o];
  return 1;
}

void sw_vram_triangle(const RasterTarget &t, const SwVramVertex v[3], int mode, const TexCtx *tex, int dither_dx) {
  const int n = mode == SW_VRAM_GOURAUD ? 5 : mode == SW_VRAM_TEX_SHADED ? 5 : 2;
  const int first = mode == SW_VRAM_GOURAUD ? 2 : 0;
  const int xs[3] = {v[0].x, v[1].x, v[2].x}, ys[3] = {v[0].y, v[1].y, v[2].y};
  VramSpan sp{};
  for (int i = first; i < n; ++i) {
    const int as[3] = {v[0].a[i], v[1].a[i], v[2].a[i]};
    SwPlane p;
    if (!sw_console_plane(xs, ys, as, &p)) return;
    sp.base[i] = p.base;
    sp.dx[i] = p.dx;
    sp.dy[i] = p.dy;
  }
  sp.tex = tex;
  if (tex && tex->depth == 0)
    for (int i = 0; i < 16; ++i) sp.clut4[i] = (u32)(tex->clut_lo[i] | tex->clut_hi[i] << 8);
  sp.mr = g_sw.mod_r, sp.mg = g_sw.mod_g, sp.mb = g_sw.mod_b;
  sp.check_mask = sw_check_mask();
  sp.set_mask = sw_set_mask();
  sp.dither_dx = dither_dx;
  const int depth = tex ? tex->depth : 0, blend = sw_blend_slot();
  const bool dither = g_sw.dither != 0;
  const VramTriFn fn = sw_renderer_vector_spans() ? sw_vram_span_avx2(blend, depth, mode, dither)
                                                  : pick_vram_span<ScalarVramSpan>(blend, depth, mode, dither);
  TriV tv[3] = {};
  for (int i = 0; i < 3; ++i) tv[i].x = v[i].x, tv[i].y = v[i].y;
  fn(t, tv, sp);
}
