// The VRAM triangle span kernel (scalar) and its selection, shared by the
// scalar and the vector translation units. Everything here has internal
// linkage, so each file compiles its own copy for its instruction set.
#ifndef MORV_GPU_RENDERERS_GPU_SW_RENDERER_VRAM_SPAN_H
#define MORV_GPU_RENDERERS_GPU_SW_RENDERER_VRAM_SPAN_H

#include <algorithm>

#include "gpu/renderers/gpu_sw_renderer_internal.h"
#include "gpu/renderers/gpu_sw_renderer_walk.h"

namespace {

// Texel at 8-bit (u, v) with the page and window in registers.
struct Fetch {
  const u16 *vram;
  int base_x, page_y, and_u, or_u, and_v, or_v, clut_x, clut_row;
  const u32 *clut4;
};
template <int Depth>
inline u16 fetch(const Fetch &f, int u, int v) {
  u = (u & f.and_u) | f.or_u;
  v = (v & f.and_v) | f.or_v;
  const u16 *row = f.vram + (size_t)((v + f.page_y) & 511) * 1024;
  if (Depth == 0) return (u16)f.clut4[(row[f.base_x + (u >> 2)] >> ((u & 3) * 4)) & 15];
  if (Depth == 1) {
    const int idx = (row[(f.base_x + (u >> 1)) & 1023] >> ((u & 1) * 8)) & 255;
    return f.vram[f.clut_row + ((f.clut_x + idx) & 1023)];
  }
  return row[(f.base_x + u) & 1023];
}

template <bool Dither>
inline int to5(int c8, int x, int y) {  // x, y: the VRAM pixel
  if (Dither) c8 += sw_dither_offset(x, y);
  return std::clamp(c8, 0, 255) >> 3;
}

// Rows of a VRAM triangle: the kernel K is set up once from the triangle's
// state and vertices, then k.row(at, row, y, x0, x1) draws each row, at holding the
// attributes at its first pixel.
template <class K>
void vram_walk(const RasterTarget &t, const TriV v[3], const VramSpan &sp) {
  K k(sp, t, v);
  walk_triangle(t, v[0], v[1], v[2],
                [&](int y, int, int, int x0, int x1, bool, float, float, bool, const TriV &, const TriV &, const TriV &,
                    u16 *row) {
                  u32 at[5];
#pragma GCC unroll 5
                  for (int i = 0; i < 5; ++i) at[i] = sp.base[i] + sp.dx[i] * (u32)x0 + sp.dy[i] * (u32)y;
                  k.row(at, row, y, x0, x1);
                });
}

// Depth 0..2 textured (3 none); Blend -1 none or 0..3.
template <int Depth, int Blend, int Mode, bool Dither>
struct ScalarVramSpan {
  const VramSpan &sp;
  Fetch f{};
  ScalarVramSpan(const VramSpan &s, const RasterTarget &, const TriV *) : sp(s) {
    if (Mode != SW_VRAM_GOURAUD) {
      const TexCtx &t = *sp.tex;
      f = Fetch{t.vram,   t.base_x, t.page_y, t.and_u, t.or_u, t.and_v, t.or_v, t.clut_x, (t.clut_y & 511) * 1024,
                sp.clut4};
    }
  }
  void row(const u32 at[5], u16 *row, int y, int x0, int x1) const;
  static void run(const RasterTarget &t, const TriV v[3], const VramSpan &sp) {
    vram_walk<ScalarVramSpan>(t, v, sp);
  }
};
template <int Depth, int Blend, int Mode, bool Dither>
void ScalarVramSpan<Depth, Blend, Mode, Dither>::row(const u32 at[5], u16 *row, int y, int x0, int x1) const {
  u32 u = at[0], v = at[1], r = at[2], g = at[3], b = at[4];
  const u32 du = sp.dx[0], dv = sp.dx[1], dr = sp.dx[2], dg = sp.dx[3], db = sp.dx[4];
  const int mr = sp.mr, mg = sp.mg, mb = sp.mb;
  const u16 check = sp.check_mask, setm = sp.set_mask;
  const int ddx = sp.dither_dx;
  // Branch-free: transparent texels and masked pixels rewrite what was there.
  for (int x = x0; x < x1; ++x, u += du, v += dv, r += dr, g += dg, b += db) {
    const u16 d = row[x];
    int cr, cg, cb;
    u16 texel = 0x8000;  // untextured pixels blend whenever blending is on
    if (Mode == SW_VRAM_GOURAUD) {
      cr = to5<Dither>((int)(r >> 24), x + ddx, y);
      cg = to5<Dither>((int)(g >> 24), x + ddx, y);
      cb = to5<Dither>((int)(b >> 24), x + ddx, y);
    } else {
      texel = fetch<Depth>(f, (int)(u >> 24), (int)(v >> 24));
      const int tr = texel & 31, tg = (texel >> 5) & 31, tb = (texel >> 10) & 31;
      if (Mode == SW_VRAM_TEX_RAW) {
        cr = tr, cg = tg, cb = tb;
      } else {
        const bool shade = Mode == SW_VRAM_TEX_SHADED;
        cr = to5<Dither>((tr * (shade ? (int)(r >> 24) : mr)) >> 4, x + ddx, y);
        cg = to5<Dither>((tg * (shade ? (int)(g >> 24) : mg)) >> 4, x + ddx, y);
        cb = to5<Dither>((tb * (shade ? (int)(b >> 24) : mb)) >> 4, x + ddx, y);
      }
    }
    const u16 plain = (u16)(cr | cg << 5 | cb << 10);
    u16 out = plain;
    if (Blend >= 0) out = (texel & 0x8000) ? sw_blend_pixel(Blend, d, cr, cg, cb) : plain;
    const u16 bit15 = Mode == SW_VRAM_GOURAUD ? 0 : (u16)(texel & 0x8000);
    const bool keep = (d & check) != 0 || (Mode != SW_VRAM_GOURAUD && texel == 0);
    row[x] = keep ? d : (u16)(out | bit15 | setm);
  }
}

// Kernel K<Depth, Blend, Mode, Dither>::run for a triangle's state; raw
// textures are never dithered.
template <template <int, int, int, bool> class K, int Depth, int Blend>
VramTriFn pick_textured(int mode, bool dither) {
  if (mode == SW_VRAM_TEX_RAW) return K<Depth, Blend, SW_VRAM_TEX_RAW, false>::run;
  if (mode == SW_VRAM_TEX_SHADED)
    return dither ? K<Depth, Blend, SW_VRAM_TEX_SHADED, true>::run : K<Depth, Blend, SW_VRAM_TEX_SHADED, false>::run;
  return dither ? K<Depth, Blend, SW_VRAM_TEX_FLAT, true>::run : K<Depth, Blend, SW_VRAM_TEX_FLAT, false>::run;
}
template <template <int, int, int, bool> class K, int Blend>
VramTriFn pick_depth(int depth, int mode, bool dither) {
  if (mode == SW_VRAM_GOURAUD)
    return dither ? K<3, Blend, SW_VRAM_GOURAUD, true>::run : K<3, Blend, SW_VRAM_GOURAUD, false>::run;
  if (depth == 0) return pick_textured<K, 0, Blend>(mode, dither);
  if (depth == 1) return pick_textured<K, 1, Blend>(mode, dither);
  return pick_textured<K, 2, Blend>(mode, dither);
}
template <template <int, int, int, bool> class K>
VramTriFn pick_vram_span(int blend_slot, int depth, int mode, bool dither) {
  switch (blend_slot) {
    case 0:
      return pick_depth<K, -1>(depth, mode, dither);
    case 1:
      return pick_depth<K, 0>(depth, mode, dither);
    case 2:
      return pick_depth<K, 1>(depth, mode, dither);
    case 3:
      return pick_depth<K, 2>(depth, mode, dither);
    default:
      return pick_depth<K, 3>(depth, mode, dither);
  }
}

}  // namespace

#endif
