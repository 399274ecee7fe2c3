// Shared state and pixel rules of the software rasteriser (its source files only).
#ifndef MORV_GPU_RENDERERS_GPU_SW_RENDERER_INTERNAL_H
#define MORV_GPU_RENDERERS_GPU_SW_RENDERER_INTERNAL_H

#include <xmmintrin.h>

#include "gpu/gpu_vram_dirty.h"
#include "gpu/renderers/gpu_sw_renderer.h"

// Every surface carries this many spare pixels past its end so that the
// vector spans may read and rewrite whole groups of 8 at a row's end.
#define SW_SURFACE_PAD 16

struct SwState {
  u16 *vram = nullptr;
  int clip_x1 = 0, clip_y1 = 0, clip_x2 = 1023, clip_y2 = 511;
  int semi_trans_enabled = 0, semi_trans_mode = 0;
  int mask_set_bit = 0, mask_check_bit = 0;
  u8 tw_mask_x = 0, tw_mask_y = 0, tw_off_x = 0, tw_off_y = 0;
  u8 mod_r = 128, mod_g = 128, mod_b = 128;  // 8-bit modulation colour, 128 = unity
  int raw_texture = 0;
  int dither = 0;  // dither 8-bit colours to 5 bits (else truncate)
  int texture_filter = 0;
  int uv_lim[4] = {0, 0, 255, 255};  // min_u, min_v, max_u, max_v
  int precise_valid = 0;
  int precise_x16[3] = {}, precise_y16[3] = {};
  int perspective_valid = 0;
  float perspective_q[3] = {};
  int perspective_triangles = 0;
  int scale = 1;
  u16 *hr = nullptr;
  int hr_w = 1024, hr_h = 512;
  u16 *wide_cur = nullptr;
  int wide_cur_base = -1, wide_w = 0, wide_off = 0;
  int view_enabled = 0, view_shift = 0, view_pad_left = 0, view_pad_right = 0;
  u16 *wide_surf[4] = {};
  int wide_base[4] = {-1, -1, -1, -1};
};
extern SwState g_sw;

// One destination of a draw: VRAM, the scaled surface or a wide surface.
struct RasterTarget {
  u16 *pixels;
  int width, height, scale;
  int clip_x1, clip_y1, clip_x2, clip_y2;
  bool is_vram;
};

RasterTarget sw_target_native();
RasterTarget sw_target_scaled();
RasterTarget sw_target_wide();
u16 *sw_alloc_surface(size_t pixels);
void sw_free_surface(u16 *p);
// Wide surface of a key (VRAM x), allocated on demand when `create`.
u16 *sw_wide_surf_for(int key, bool create);
void sw_wide_free_all();

// Horizontal offset of VRAM columns in the current wide surface.
inline int sw_wide_delta() {
  return g_sw.view_shift + g_sw.wide_off - g_sw.wide_cur_base;
}
// Backdrop stretch of the wide target for a primitive, textured or not,
// spanning x_lo..x_hi: true with factor and centre when it applies.
bool sw_backdrop_stretch(bool textured, int x_lo, int x_hi, float *factor, float *centre);
// Single-precision round half away from zero.
inline int sw_round_half_away(float v) {
  return (int)(v >= 0.0f ? v + 0.5f : v - 0.5f);
}
// 16.16 times the scale, rounded half away from zero.
inline int sw_scale_precise(int p, int s) {
  const s64 v = (s64)p * s;
  return v >= 0 ? (int)((v + 0x8000) >> 16) : -(int)((0x8000 - v) >> 16);
}

inline void sw_mark_row(const RasterTarget &t, int y) {
  if (t.is_vram && g_psx_vram_dirty_tracking) gpu_vram_dirty_mark_row_impl((u32)y);
}

// Truncation toward zero with the vector unit's out-of-range answer (INT_MIN).
inline int sw_trunc(float v) {
  return _mm_cvtt_ss2si(_mm_set_ss(v));
}

// Flip bits a rectangle's texture page carries (the draw mode's bits 12-13).
#define SW_TEXPAGE_FLIP_X 0x1000
#define SW_TEXPAGE_FLIP_Y 0x2000

// Texture page, CLUT and window of one primitive.
struct TexCtx {
  const u16 *vram;
  int base_x;  // page x in pixels
  int page_y;  // 0 or 256
  int depth;   // 0 4-bit, 1 8-bit, 2 direct
  int clut_x, clut_y;
  int and_u, or_u, and_v, or_v;  // texture window: u' = (u & and_u) | or_u
  bool window;                   // a window mask is set
  // 4-bit CLUT entries' low and high bytes, split once per primitive for the vector spans.
  alignas(16) u8 clut_lo[16];
  alignas(16) u8 clut_hi[16];
};
TexCtx sw_tex_ctx(u16 texpage, u16 clut_x, u16 clut_y);

// Texels of a texture word are 1 << this many: the word of texel u is u >> it.
template <int Depth>
constexpr int sw_u_shift = Depth == 0   ? 2
                           : Depth == 1 ? 1
                                        : 0;

template <int Depth>
inline u16 sw_texel_fetch_depth(const TexCtx &t, int u, int v) {
  u = (u & t.and_u) | t.or_u;
  v = (v & t.and_v) | t.or_v;
  const u16 *row = t.vram + (size_t)((v + t.page_y) & 511) * 1024;
  if (Depth == 0) {
    const u16 w = row[(t.base_x + (u >> 2)) & 1023];
    const int idx = (w >> ((u & 3) * 4)) & 15;
    return t.vram[(size_t)(t.clut_y & 511) * 1024 + ((t.clut_x + idx) & 1023)];
  }
  if (Depth == 1) {
    const u16 w = row[(t.base_x + (u >> 1)) & 1023];
    const int idx = (w >> ((u & 1) * 8)) & 255;
    return t.vram[(size_t)(t.clut_y & 511) * 1024 + ((t.clut_x + idx) & 1023)];
  }
  return row[(t.base_x + u) & 1023];
}
// Raw texel (bit 15 included) at 8-bit coordinates u, v.
inline u16 sw_texel_fetch(const TexCtx &t, int u, int v) {
  return t.depth == 0   ? sw_texel_fetch_depth<0>(t, u, v)
         : t.depth == 1 ? sw_texel_fetch_depth<1>(t, u, v)
                        : sw_texel_fetch_depth<2>(t, u, v);
}
u16 sw_texel_fetch_bilinear(const TexCtx &t, float u, float v);
// Sample offset of filtered fetches at a target scale.
inline float sw_filter_offset(int scale) {
  return 0.5f / (float)(scale > 1 ? scale : 1) - 0.015625f;
}
// Limits of bilinear neighbours from a primitive's u (or v) range.
void sw_uv_limit_final(int lo, int hi, int *out_lo, int *out_hi);

// Offset the 4 x 4 dither matrix adds to an 8-bit channel at VRAM (x, y).
inline int sw_dither_offset(int x, int y) {
  static constexpr s8 kMatrix[4][4] = {{-4, 0, -3, 1}, {2, -2, 3, -1}, {-3, 1, -4, 0}, {3, -1, 2, -2}};
  return kMatrix[y & 3][x & 3];
}

// Blend of one 5-bit channel.
inline int sw_blend_channel(int mode, int b, int f) {
  switch (mode) {
    case 0:
      return (b + f) >> 1;
    case 1:
      return b + f > 31 ? 31 : b + f;
    case 2:
      return b - f < 0 ? 0 : b - f;
    default:
      return b + (f >> 2) > 31 ? 31 : b + (f >> 2);
  }
}
inline u16 sw_blend_pixel(int mode, u16 dst, int fr, int fg, int fb) {
  return (u16)(sw_blend_channel(mode, dst & 31, fr) | sw_blend_channel(mode, (dst >> 5) & 31, fg) << 5 |
               sw_blend_channel(mode, (dst >> 10) & 31, fb) << 10);
}

// Pixel write of an untextured foreground colour (mask test, blend, set-mask).
inline void sw_plot_colour(u16 *p, u16 colour) {
  const u16 d = *p;
  if (g_sw.mask_check_bit && (d & 0x8000)) return;
  const u16 setm = g_sw.mask_set_bit ? 0x8000 : 0;
  if (g_sw.semi_trans_enabled)
    *p = (u16)(sw_blend_pixel(g_sw.semi_trans_mode, d, colour & 31, (colour >> 5) & 31, (colour >> 10) & 31) | setm);
  else
    *p = (u16)(colour | setm);
}
// Pixel write of a texel modulated by 8-bit factors (128 = unchanged), no
// dithering; texel 0 is transparent.
inline void sw_plot_texel(u16 *p, u16 texel, int mr, int mg, int mb) {
  if (texel == 0) return;
  const u16 d = *p;
  if (g_sw.mask_check_bit && (d & 0x8000)) return;
  int r = ((texel & 31) * mr) >> 7, g = (((texel >> 5) & 31) * mg) >> 7, b = (((texel >> 10) & 31) * mb) >> 7;
  if (r > 31) r = 31;
  if (g > 31) g = 31;
  if (b > 31) b = 31;
  // The written mask bit is the texel's own, or forced by set-mask.
  const u16 setm = (u16)((g_sw.mask_set_bit ? 0x8000 : 0) | (texel & 0x8000));
  if (g_sw.semi_trans_enabled && (texel & 0x8000))
    *p = (u16)(sw_blend_pixel(g_sw.semi_trans_mode, d, r, g, b) | setm);
  else
    *p = (u16)(r | g << 5 | b << 10 | setm);
}

// Vertex of one target: position and the attributes interpolated across it.
struct TriV {
  int x, y;
  float a[8];  // u, v, q, u*q, v*q, r, g, b
  int c[3];    // Gouraud colour channels
};
enum { A_U, A_V, A_Q, A_UQ, A_VQ, A_R, A_G, A_B };

// One row of a textured triangle: x runs over [x0, x1); s = (x - left) / den.
struct TexSpan {
  const TexCtx *tex;
  int left;
  float den;
  // Attributes (A_U..A_B) at the left edge and their differences to the right
  // edge; the perspective and colour ones only where the primitive has them.
  alignas(32) float l[8];
  alignas(32) float d[8];
  int mod_r, mod_g, mod_b;  // flat modulation
  u16 check_mask, set_mask;
  int blend;  // -1 none, else mode 0..3
  float filter_offset;
};
// Attribute i at s along the span.
inline float sw_span_attr(const TexSpan &sp, int i, float s) {
  return sp.d[i] * s + sp.l[i];
}
// One row of a Gouraud triangle: integer edge colours.
struct ShadeSpan {
  int left;
  float den;
  int rl, gl, bl, dr, dg, db;
  u16 check_mask, set_mask;
  int blend;
};

enum { SW_SHADE_FLAT = 0, SW_SHADE_VERTEX = 1 };
// A whole textured triangle on one target; base carries the per-primitive fields.
using SwTexTriFn = void (*)(const RasterTarget &, const TriV &, const TriV &, const TriV &, const TexSpan &base);
using SwShadeSpanFn = void (*)(const ShadeSpan &, u16 *row, int x0, int x1);
// A row of one colour: mask test, blend, set-mask.
using SwFlatSpanFn = void (*)(u16 colour, u16 check_mask, u16 set_mask, u16 *row, int x0, int x1);
// Span kernels by [depth 0..2][blend none,0..3][shade][perspective].
struct SwSpanKernels {
  SwTexTriFn tex[3][5][2][2];
  SwShadeSpanFn shade[5];
  SwFlatSpanFn flat[5];
};
// Kernel index of the current blend state (0 none, 1 + mode).
inline int sw_blend_slot() {
  return g_sw.semi_trans_enabled ? 1 + (g_sw.semi_trans_mode & 3) : 0;
}
inline u16 sw_check_mask() {
  return g_sw.mask_check_bit ? 0x8000 : 0;
}
inline u16 sw_set_mask() {
  return g_sw.mask_set_bit ? 0x8000 : 0;
}
extern SwSpanKernels g_sw_scalar_spans;

// A triangle vertex on VRAM with its 8-bit attributes (u, v, r, g, b).
struct SwVramVertex {
  int x, y;
  int a[5];
};
enum { SW_VRAM_GOURAUD, SW_VRAM_TEX_FLAT, SW_VRAM_TEX_SHADED, SW_VRAM_TEX_RAW };
// One triangle by the console's fixed-point interpolation, with the current
// blend, mask and dither state; tex is null for SW_VRAM_GOURAUD. The target is
// VRAM or a native-scale wide surface, whose column x dithers as VRAM column
// x + dither_dx.
void sw_vram_triangle(const RasterTarget &t, const SwVramVertex v[3], int mode, const TexCtx *tex, int dither_dx);

// A VRAM triangle's planes: attribute values at pixel (0, 0) and their x and y
// gradients (8 integer and 24 fraction bits), with the per-primitive state.
struct VramSpan {
  const TexCtx *tex;
  u32 clut4[16];  // 4-bit CLUT, read once per triangle
  u32 base[5], dx[5], dy[5];
  int mr, mg, mb;  // flat modulation colour
  u16 check_mask, set_mask;
  int dither_dx;  // target column plus this is the VRAM column of the dither matrix
};
// Draws the covered rows of triangle v on target t.
using VramTriFn = void (*)(const RasterTarget &t, const TriV v[3], const VramSpan &sp);
// The vector kernel for a blend slot (sw_blend_slot), depth, mode and dithering.
VramTriFn sw_vram_span_avx2(int blend_slot, int depth, int mode, bool dither);
// Fills the table with vector kernels; false when the processor lacks them.
bool sw_spans_avx2_fill(SwSpanKernels *k);
const SwSpanKernels &sw_spans();
void sw_tex_span_filtered(const TexSpan &sp, u16 *row, int x0, int x1, bool shade, bool persp);

#endif
