// Triangles on VRAM by the console's fixed-point rules. u, v and the colour
// channels are plane equations over the VRAM pixel grid: their gradients keep
// 12 fraction bits (truncated), the plane is anchored half a unit up at the
// leftmost vertex, and values wrap at 8 bits. Colours stay 8-bit until the
// pixel, where they are dithered or truncated to 5 bits.
#include <algorithm>

#include "gpu/renderers/gpu_sw_renderer_internal.h"
#include "gpu/renderers/gpu_sw_renderer_walk.h"

namespace {

// One row's span: attribute values at its first pixel and their x gradients
// (8 integer and 24 fraction bits).
struct VramSpan {
  const TexCtx *tex;
  u32 at[5], dx[5];
  int mr, mg, mb;  // flat modulation colour
  u16 check_mask, set_mask;
};
using VramSpanFn = void (*)(const VramSpan &, u16 *row, int y, int x0, int x1);

template <bool Dither>
inline int to5(int c8, int x, int y) {
  if (Dither) c8 += sw_dither_offset(x, y);
  return std::clamp(c8, 0, 255) >> 3;
}

// Depth 0..2 textured (3 none); Blend -1 none or 0..3.
template <int Depth, int Blend, int Mode, bool Dither>
void vram_span(const VramSpan &sp, u16 *row, int y, int x0, int x1) {
  u32 u = sp.at[0], v = sp.at[1], r = sp.at[2], g = sp.at[3], b = sp.at[4];
  const u32 du = sp.dx[0], dv = sp.dx[1], dr = sp.dx[2], dg = sp.dx[3], db = sp.dx[4];
  for (int x = x0; x < x1; ++x, u += du, v += dv, r += dr, g += dg, b += db) {
    const u16 d = row[x];
    if (d & sp.check_mask) continue;
    int cr, cg, cb;
    u16 bit15 = 0;
    if (Mode == SW_VRAM_GOURAUD) {
      cr = to5<Dither>((int)(r >> 24), x, y);
      cg = to5<Dither>((int)(g >> 24), x, y);
      cb = to5<Dither>((int)(b >> 24), x, y);
    } else {
      const u16 texel = sw_texel_fetch_depth<Depth>(*sp.tex, (int)(u >> 24), (int)(v >> 24));
      if (texel == 0) continue;
      bit15 = texel & 0x8000;
      const int tr = texel & 31, tg = (texel >> 5) & 31, tb = (texel >> 10) & 31;
      if (Mode == SW_VRAM_TEX_RAW) {
        cr = tr, cg = tg, cb = tb;
      } else {
        const bool shade = Mode == SW_VRAM_TEX_SHADED;
        cr = to5<Dither>((tr * (shade ? (int)(r >> 24) : sp.mr)) >> 4, x, y);
        cg = to5<Dither>((tg * (shade ? (int)(g >> 24) : sp.mg)) >> 4, x, y);
        cb = to5<Dither>((tb * (shade ? (int)(b >> 24) : sp.mb)) >> 4, x, y);
      }
    }
    const bool blend = Blend >= 0 && (Mode == SW_VRAM_GOURAUD || bit15);
    const u16 out = blend ? sw_blend_pixel(Blend, d, cr, cg, cb) : (u16)(cr | cg << 5 | cb << 10);
    row[x] = (u16)(out | bit15 | sp.set_mask);
  }
}

template <int Depth, int Blend>
VramSpanFn pick_textured(int mode, bool dither) {
  if (mode == SW_VRAM_TEX_RAW) return vram_span<Depth, Blend, SW_VRAM_TEX_RAW, false>;
  if (mode == SW_VRAM_TEX_SHADED)
    return dither ? vram_span<Depth, Blend, SW_VRAM_TEX_SHADED, true> : vram_span<Depth, Blend, SW_VRAM_TEX_SHADED, false>;
  return dither ? vram_span<Depth, Blend, SW_VRAM_TEX_FLAT, true> : vram_span<Depth, Blend, SW_VRAM_TEX_FLAT, false>;
}
template <int Blend>
VramSpanFn pick_depth(int depth, int mode, bool dither) {
  if (mode == SW_VRAM_GOURAUD)
    return dither ? vram_span<3, Blend, SW_VRAM_GOURAUD, true> : vram_span<3, Blend, SW_VRAM_GOURAUD, false>;
  if (depth == 0) return pick_textured<0, Blend>(mode, dither);
  if (depth == 1) return pick_textured<1, Blend>(mode, dither);
  return pick_textured<2, Blend>(mode, dither);
}
VramSpanFn pick_span(int depth, int mode, bool dither) {
  switch (sw_blend_slot()) {
    case 0:
      return pick_depth<-1>(depth, mode, dither);
    case 1:
      return pick_depth<0>(depth, mode, dither);
    case 2:
      return pick_depth<1>(depth, mode, dither);
    case 3:
      return pick_depth<2>(depth, mode, dither);
    default:
      return pick_depth<3>(depth, mode, dither);
  }
}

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
  std::copy(gx, gx + 5, sp.dx);
  sp.mr = g_sw.mod_r, sp.mg = g_sw.mod_g, sp.mb = g_sw.mod_b;
  sp.check_mask = sw_check_mask();
  sp.set_mask = sw_set_mask();
  const VramSpanFn fn = pick_span(tex ? tex->depth : 0, mode, g_sw.dither != 0);
  TriV tv[3] = {};
  for (int i = 0; i < 3; ++i) tv[i].x = v[i].x, tv[i].y = v[i].y;
  walk_triangle(sw_target_native(), tv[0], tv[1], tv[2],
                [&](int y, int, int, int x0, int x1, bool, float, float, bool, const TriV &, const TriV &,
                    const TriV &, u16 *row) {
                  for (int i = 0; i < 5; ++i) sp.at[i] = base[i] + gx[i] * (u32)x0 + gy[i] * (u32)y;
                  fn(sp, row, y, x0, x1);
                });
}
