// Texture page decoding, bilinear filtering and the filtered triangle span.
#include <algorithm>
#include <cmath>

#include "gpu/renderers/gpu_sw_renderer_internal.h"

// Gathers the texture page, CLUT and window state that texel fetches need, so spans read a
// snapshot instead of the registers.
TexCtx sw_tex_ctx(u16 texpage, u16 clut_x, u16 clut_y) {
  TexCtx t;
  t.vram = g_sw.vram;
  t.base_x = (texpage & 15) * 64;
  t.page_y = ((texpage >> 4) & 1) * 256;
  const int depth = (texpage >> 7) & 3;
  // Depth code 3 is handled as 2, so the depth stays a valid index of 0 to 2.
  t.depth = depth > 2 ? 2 : depth;
  t.clut_x = clut_x;
  t.clut_y = clut_y;
  // The window replaces coordinate bits in units of 8 texels: with mask 1 and offset 1, bit 3 is
  // cleared and then set, so u = 3 becomes 11.
  t.and_u = ~(g_sw.tw_mask_x * 8);
  t.or_u = (g_sw.tw_mask_x & g_sw.tw_off_x) * 8;
  t.and_v = ~(g_sw.tw_mask_y * 8);
  t.or_v = (g_sw.tw_mask_y & g_sw.tw_off_y) * 8;
  t.window = g_sw.tw_mask_x != 0 || g_sw.tw_mask_y != 0;
  if (t.depth == 0) {
    const u16 *row = t.vram + (size_t)(clut_y & 511) * 1024;
    for (int i = 0; i < 16; ++i) {
      const u16 e = row[(clut_x + i) & 1023];
      t.clut_lo[i] = (u8)e;
      t.clut_hi[i] = (u8)(e >> 8);
    }
  }
  return t;
}

// A range crossing a 256-texel boundary wraps, so it gets the full page: 250..260 gives 0..255,
// while 260..270 gives 4..14.
void sw_uv_limit_final(int lo, int hi, int *out_lo, int *out_hi) {
  if ((lo >> 8) != (hi >> 8)) {
    *out_lo = 0;
    *out_hi = 255;
  } else {
    *out_lo = lo & 255;
    *out_hi = hi & 255;
  }
}

namespace {
// Fractional position of one axis: base texel, neighbour and neighbour weight.
void bilinear_axis(float c, int *t0, int *t1, int *w) {
  const float f = std::floor(c);
  // Texel centres lie at .5: c = 10.25 gives frac 64, neighbour 9 and weight 64; c = 10.75 gives
  // neighbour 11 with the same weight. The weight peaks at 128, an even split.
  const int frac = sw_trunc((c - f) * 256.0f);
  int d = frac - 128;
  const int base = sw_trunc(f);
  int n = base + 1;
  if (d < 0) {
    d = 128 - frac;
    n = base - 1;
  }
  *w = d < 128 ? d : 128;
  *t0 = base & 255;
  *t1 = n & 255;
}
}  // namespace

u16 sw_texel_fetch_bilinear(const TexCtx &t, float u, float v) {
  int u0, u1, v0, v1, wu, wv;
  bilinear_axis(u, &u0, &u1, &wu);
  bilinear_axis(v, &v0, &v1, &wv);
  if (!t.window) {
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    u0 = std::clamp(u0, g_sw.uv_lim[0], std::max(g_sw.uv_lim[0], g_sw.uv_lim[2]));
    u1 = std::clamp(u1, g_sw.uv_lim[0], std::max(g_sw.uv_lim[0], g_sw.uv_lim[2]));
    v0 = std::clamp(v0, g_sw.uv_lim[1], std::max(g_sw.uv_lim[1], g_sw.uv_lim[3]));
    v1 = std::clamp(v1, g_sw.uv_lim[1], std::max(g_sw.uv_lim[1], g_sw.uv_lim[3]));
  }
  const u16 t00 = sw_texel_fetch(t, u0, v0);
  if (t00 == 0) return 0;
  const u16 t10 = sw_texel_fetch(t, u1, v0), t01 = sw_texel_fetch(t, u0, v1), t11 = sw_texel_fetch(t, u1, v1);
  const int w00 = (256 - wu) * (256 - wv);
  // Zero texels are transparent and get no weight, so they do not darken edges. Both axis weights
  // are at most 128, so w00 is at least 16384 and total is never zero.
  const int w10 = t10 ? wu * (256 - wv) : 0;
  const int w01 = t01 ? (256 - wu) * wv : 0;
  const int w11 = t11 ? wu * wv : 0;
  const int total = w00 + w10 + w01 + w11;
  const u16 tx[4] = {t00, t10, t01, t11};
  const int wt[4] = {w00, w10, w01, w11};
  int r = 0, g = 0, b = 0, m = 0;
  for (int i = 0; i < 4; ++i) {
    r += (tx[i] & 31) * wt[i];
    g += ((tx[i] >> 5) & 31) * wt[i];
    b += ((tx[i] >> 10) & 31) * wt[i];
    if (tx[i] & 0x8000) m += wt[i];
  }
  return (u16)(r / total | (g / total) << 5 | (b / total) << 10 | (2 * m >= total ? 0x8000 : 0));
}

void sw_tex_span_filtered(const TexSpan &sp, u16 *row, int x0, int x1, bool shade, bool persp) {
  for (int x = x0; x < x1; ++x) {
    const float s = (float)(x - sp.left) / sp.den;
    float u = sw_span_attr(sp, A_U, s), v = sw_span_attr(sp, A_V, s);
    if (persp) {
      const float q = sw_span_attr(sp, A_Q, s);
      // With q this small or negative, the affine coordinates stand in for the division.
      if (q > 1e-12f) {
        u = sw_span_attr(sp, A_UQ, s) / q;
        v = sw_span_attr(sp, A_VQ, s) / q;
      }
    }
    int mr = sp.mod_r, mg = sp.mod_g, mb = sp.mod_b;
    if (shade) {
      mr = std::clamp(sw_trunc(sw_span_attr(sp, A_R, s)), 0, 31);
      mg = std::clamp(sw_trunc(sw_span_attr(sp, A_G, s)), 0, 31);
      mb = std::clamp(sw_trunc(sw_span_attr(sp, A_B, s)), 0, 31);
    }
    sw_plot_texel(row + x, sw_texel_fetch_bilinear(*sp.tex, u + sp.filter_offset, v + sp.filter_offset), mr << 3,
                  mg << 3, mb << 3);
  }
}
