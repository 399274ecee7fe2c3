// Triangles on VRAM by the console's fixed-point rules. u, v and the colour
// channels are plane equations over the VRAM pixel grid: their gradients keep
// 12 fraction bits (truncated), the plane is anchored half a unit up at the
// leftmost vertex, and values wrap at 8 bits. Colours stay 8-bit until the
// pixel, where they are dithered or truncated to 5 bits.
#include <algorithm>

#include "gpu/renderers/gpu_sw_renderer_internal.h"
#include "gpu/renderers/gpu_sw_renderer_vram_span.h"
#include "gpu/renderers/gpu_sw_renderer_walk.h"

namespace {

// The leftmost vertex anchors the planes; of equal x the later one in
// (v1 over v0, v2 over v1) wins, v0 over v2 when v1 lies right of both.
int anchor_vertex(const SwVramVertex v[3]) {
  if (v[1].x <= v[0].x) return v[2].x <= v[1].x ? 2 : 1;
  return v[2].x < v[0].x ? 2 : 0;
}

}  // namespace

void sw_vram_triangle(const SwVramVertex v[3], int mode, const TexCtx *tex) {
  const SwVramVertex &a = v[0], &b = v[1], &c = v[2];
  const s64 den = (s64)(b.x - a.x) * (c.y - b.y) - (s64)(c.x - b.x) * (b.y - a.y);
  if (den == 0) return;
  const int n = mode == SW_VRAM_GOURAUD ? 5 : mode == SW_VRAM_TEX_SHADED ? 5 : 2;
  const int first = mode == SW_VRAM_GOURAUD ? 2 : 0;
  const SwVramVertex &o = v[anchor_vertex(v)];
  u32 base[5] = {}, gx[5] = {}, gy[5] = {};
  for (int i = first; i < n; ++i) {
    const s64 nx = (s64)(b.a[i] - a.a[i]) * (c.y - b.y) - (s64)(c.a[i] - b.a[i]) * (b.y - a.y);
    const s64 ny = (s64)(b.x - a.x) * (c.a[i] - b.a[i]) - (s64)(c.x - b.x) * (b.a[i] - a.a[i]);
    gx[i] = (u32)(nx * 4096 / den) << 12;
    gy[i] = (u32)(ny * 4096 / den) << 12;
    base[i] = ((((u32)o.a[i] << 12) + 2048) << 12) - gx[i] * (u32)o.x - gy[i] * (u32)o.y;
  }
  VramSpan sp{};
  sp.tex = tex;
  if (tex && tex->depth == 0)
    for (int i = 0; i < 16; ++i) sp.clut4[i] = (u32)(tex->clut_lo[i] | tex->clut_hi[i] << 8);
  std::copy(gx, gx + 5, sp.dx);
  sp.mr = g_sw.mod_r, sp.mg = g_sw.mod_g, sp.mb = g_sw.mod_b;
  sp.check_mask = sw_check_mask();
  sp.set_mask = sw_set_mask();
  const int depth = tex ? tex->depth : 0, blend = sw_blend_slot();
  const bool dither = g_sw.dither != 0;
  const VramSpanFn fn = sw_renderer_vector_spans() ? sw_vram_span_avx2(blend, depth, mode, dither)
                                                   : pick_vram_span<ScalarVramSpan>(blend, depth, mode, dither);
  TriV tv[3] = {};
  for (int i = 0; i < 3; ++i) tv[i].x = v[i].x, tv[i].y = v[i].y;
  walk_triangle(sw_target_native(), tv[0], tv[1], tv[2],
                [&](int y, int, int, int x0, int x1, bool, float, float, bool, const TriV &, const TriV &, const TriV &,
                    u16 *row) {
                  for (int i = 0; i < 5; ++i) sp.at[i] = base[i] + gx[i] * (u32)x0 + gy[i] * (u32)y;
                  fn(sp, row, y, x0, x1);
                });
}
