// Triangles of the software rasteriser: coverage with 32.32 edge stepping and
// the top-left rule, and floating-point Gouraud and texture interpolation with
// the scalar span kernels (the reference the vector kernels must match bit for
// bit) for the scaled and wide surfaces, and for VRAM when perspective or
// filtering is on; VRAM otherwise follows the console (gpu_sw_renderer_tri_vram.cpp),
// and so does a wide surface at scale 1, whose centre then repeats VRAM.
#include <algorithm>

#include "gpu/gpu_ws_backdrop.h"
#include "gpu/renderers/gpu_sw_renderer_internal.h"
#include "gpu/renderers/gpu_sw_renderer_walk.h"

namespace {

inline int edge_colour(int i, bool is_long, bool lower, float tl, float ts, const TriV &top, const TriV &mid,
                       const TriV &bot) {
  if (is_long) return top.c[i] + sw_trunc((float)(bot.c[i] - top.c[i]) * tl);
  return lower ? mid.c[i] + sw_trunc((float)(bot.c[i] - mid.c[i]) * ts)
               : top.c[i] + sw_trunc((float)(mid.c[i] - top.c[i]) * ts);
}
inline int clamp31(int v) {
  return v < 0 ? 0 : v > 31 ? 31 : v;
}

// ---- scalar span kernels ----

template <int Depth, int Blend, int Shade, int Persp>
void tex_span(const TexSpan &sp, u16 *row, int x0, int x1) {
  const TexCtx &t = *sp.tex;
  for (int x = x0; x < x1; ++x) {
    const float s = (float)(x - sp.left) / sp.den;
    float u = sw_span_attr(sp, A_U, s), v = sw_span_attr(sp, A_V, s);
    if (Persp) {
      const float q = sw_span_attr(sp, A_Q, s);
      if (q > 1e-12f) {
        u = sw_span_attr(sp, A_UQ, s) / q;
        v = sw_span_attr(sp, A_VQ, s) / q;
      }
    }
    const u16 texel = sw_texel_fetch_depth<Depth>(t, sw_trunc(u) & 255, sw_trunc(v) & 255);
    if (texel == 0) continue;
    const u16 d = row[x];
    if (d & sp.check_mask) continue;
    int mr = sp.mod_r, mg = sp.mod_g, mb = sp.mod_b;
    if (Shade) {
      mr = clamp31(sw_trunc(sw_span_attr(sp, A_R, s)));
      mg = clamp31(sw_trunc(sw_span_attr(sp, A_G, s)));
      mb = clamp31(sw_trunc(sw_span_attr(sp, A_B, s)));
    }
    const int r = std::min(31, ((texel & 31) * mr) >> 4);
    const int g = std::min(31, (((texel >> 5) & 31) * mg) >> 4);
    const int b = std::min(31, (((texel >> 10) & 31) * mb) >> 4);
    const u16 bit15 = (u16)((texel & 0x8000) | sp.set_mask);
    if (Blend >= 0 && (texel & 0x8000))
      row[x] = (u16)(sw_blend_pixel(Blend, d, r, g, b) | bit15);
    else
      row[x] = (u16)(r | g << 5 | b << 10 | bit15);
  }
}

template <int Blend>
void shade_span(const ShadeSpan &sp, u16 *row, int x0, int x1) {
  for (int x = x0; x < x1; ++x) {
    const u16 d = row[x];
    if (d & sp.check_mask) continue;
    const float s = (float)(x - sp.left) / sp.den;
    const int r = clamp31(sp.rl + sw_trunc((float)sp.dr * s));
    const int g = clamp31(sp.gl + sw_trunc((float)sp.dg * s));
    const int b = clamp31(sp.bl + sw_trunc((float)sp.db * s));
    if (Blend >= 0)
      row[x] = (u16)(sw_blend_pixel(Blend, d, r, g, b) | sp.set_mask);
    else
      row[x] = (u16)(r | g << 5 | b << 10 | sp.set_mask);
  }
}

template <int Blend>
void flat_span(u16 colour, u16 check, u16 setm, u16 *row, int x0, int x1) {
  const int r = colour & 31, g = (colour >> 5) & 31, b = (colour >> 10) & 31;
  for (int x = x0; x < x1; ++x) {
    const u16 d = row[x];
    if (d & check) continue;
    row[x] = Blend >= 0 ? (u16)(sw_blend_pixel(Blend, d, r, g, b) | setm) : (u16)(colour | setm);
  }
}

template <int Depth, int Blend, int Shade, int Persp>
void tex_triangle(const RasterTarget &t, const TriV &a, const TriV &b, const TriV &c, const TexSpan &base) {
  sw_walk_textured(t, a, b, c, base, tex_span<Depth, Blend, Shade, Persp>);
}

template <int Depth, int Blend>
void fill_tex_row(SwSpanKernels &k) {
  k.tex[Depth][Blend + 1][0][0] = tex_triangle<Depth, Blend, 0, 0>;
  k.tex[Depth][Blend + 1][0][1] = tex_triangle<Depth, Blend, 0, 1>;
  k.tex[Depth][Blend + 1][1][0] = tex_triangle<Depth, Blend, 1, 0>;
  k.tex[Depth][Blend + 1][1][1] = tex_triangle<Depth, Blend, 1, 1>;
}
template <int Depth>
void fill_tex_depth(SwSpanKernels &k) {
  fill_tex_row<Depth, -1>(k);
  fill_tex_row<Depth, 0>(k);
  fill_tex_row<Depth, 1>(k);
  fill_tex_row<Depth, 2>(k);
  fill_tex_row<Depth, 3>(k);
}
SwSpanKernels make_scalar() {
  SwSpanKernels k{};
  fill_tex_depth<0>(k);
  fill_tex_depth<1>(k);
  fill_tex_depth<2>(k);
  k.shade[0] = shade_span<-1>;
  k.shade[1] = shade_span<0>;
  k.shade[2] = shade_span<1>;
  k.shade[3] = shade_span<2>;
  k.shade[4] = shade_span<3>;
  k.flat[0] = flat_span<-1>;
  k.flat[1] = flat_span<0>;
  k.flat[2] = flat_span<1>;
  k.flat[3] = flat_span<2>;
  k.flat[4] = flat_span<3>;
  return k;
}

SwSpanKernels g_vector_spans;
bool g_have_vector = false;
bool g_use_vector = true;
struct VectorInit {
  VectorInit() { g_have_vector = __builtin_cpu_supports("avx2") && sw_spans_avx2_fill(&g_vector_spans); }
};

// ---- per-target drawing ----

void draw_flat(const RasterTarget &t, const TriV &a, const TriV &b, const TriV &c, u16 colour) {
  const SwFlatSpanFn fn = sw_spans().flat[sw_blend_slot()];
  const u16 check = sw_check_mask(), setm = sw_set_mask();
  walk_triangle(t, a, b, c,
                [&](int, int, int, int x0, int x1, bool, float, float, bool, const TriV &, const TriV &, const TriV &,
                    u16 *row) { fn(colour, check, setm, row, x0, x1); });
}

void draw_gouraud(const RasterTarget &t, const TriV &a, const TriV &b, const TriV &c) {
  ShadeSpan sp{};
  sp.check_mask = sw_check_mask();
  sp.set_mask = sw_set_mask();
  sp.blend = sw_blend_slot() - 1;
  const SwShadeSpanFn fn = sw_spans().shade[sp.blend + 1];
  walk_triangle(t, a, b, c,
                [&](int, int left, int right, int x0, int x1, bool ll, float tl, float ts, bool lower, const TriV &top,
                    const TriV &mid, const TriV &bot, u16 *row) {
                  int cl[3], cr[3];
                  for (int i = 0; i < 3; ++i) {
                    cl[i] = edge_colour(i, ll, lower, tl, ts, top, mid, bot);
                    cr[i] = edge_colour(i, !ll, lower, tl, ts, top, mid, bot);
                  }
                  sp.left = left;
                  sp.den = (float)(right - left);
                  sp.rl = cl[0], sp.gl = cl[1], sp.bl = cl[2];
                  sp.dr = cr[0] - cl[0], sp.dg = cr[1] - cl[1], sp.db = cr[2] - cl[2];
                  fn(sp, row, x0, x1);
                });
}

// Textured and shaded-textured triangles share one walker; shade selects the
// per-pixel modulation from the vertex colours.
void draw_textured(const RasterTarget &t, const TriV &a, const TriV &b, const TriV &c, const TexCtx &tex, bool shade,
                   bool persp, int mr, int mg, int mb) {
  TexSpan sp{};
  sp.tex = &tex;
  sp.check_mask = sw_check_mask();
  sp.set_mask = sw_set_mask();
  sp.blend = sw_blend_slot() - 1;
  sp.mod_r = mr, sp.mod_g = mg, sp.mod_b = mb;
  sp.filter_offset = sw_filter_offset(t.scale);
  if (g_sw.texture_filter) {
    sw_walk_textured(t, a, b, c, sp, [&](const TexSpan &row_sp, u16 *row, int x0, int x1) {
      sw_tex_span_filtered(row_sp, row, x0, x1, shade, persp);
    });
    return;
  }
  sw_spans().tex[tex.depth][sp.blend + 1][shade ? 1 : 0][persp ? 1 : 0](t, a, b, c, sp);
}

// Maps the integer vertices onto the scaled and wide targets.
void map_scaled(TriV v[3]) {
  const int s = g_sw.scale;
  for (int i = 0; i < 3; ++i) {
    if (g_sw.precise_valid) {
      v[i].x = sw_scale_precise(g_sw.precise_x16[i], s);
      v[i].y = sw_scale_precise(g_sw.precise_y16[i], s);
    } else {
      v[i].x *= s;
      v[i].y *= s;
    }
  }
}
// At scale 1 the wide surface is VRAM's grid made wider: it takes the integer
// vertices VRAM takes, so its centre repeats the frame and triangles that
// meet across the centre's edges share their vertices; sub-pixel vertices
// place the edges on the finer grids above scale 1.
void map_wide(TriV v[3], bool textured) {
  const int s = g_sw.scale, d = sw_wide_delta();
  const bool precise = g_sw.precise_valid && s > 1;
  float f = 1.0f, c = 0.0f;
  const bool stretch = !precise && sw_backdrop_stretch(textured, std::min({v[0].x, v[1].x, v[2].x}),
                                                       std::max({v[0].x, v[1].x, v[2].x}), &f, &c);
  for (int i = 0; i < 3; ++i) {
    if (precise) {
      v[i].x = sw_scale_precise(g_sw.precise_x16[i], s) + s * d;
      v[i].y = sw_scale_precise(g_sw.precise_y16[i], s);
    } else {
      const int x = stretch ? sw_round_half_away(gpu_ws_stretch_x((float)v[i].x, f, c, (float)g_sw.wide_w * 0.5f))
                            : v[i].x;
      v[i].x = s * (x + d);
      v[i].y *= s;
    }
  }
}

// True when draw_all_targets has a target to draw on.
bool any_target(bool native, bool wide) {
  return native || g_sw.hr || (wide && g_sw.wide_cur);
}
// Draws a triangle, textured or not, onto the targets in order (VRAM unless
// drawn already, scaled, wide unless drawn already).
template <class Draw>
void draw_all_targets(const TriV in[3], bool textured, bool native, bool wide, Draw &&draw) {
  if (native) draw(sw_target_native(), in);
  if (g_sw.hr) {
    TriV v[3] = {in[0], in[1], in[2]};
    map_scaled(v);
    draw(sw_target_scaled(), v);
  }
  if (wide && g_sw.wide_cur) {
    TriV v[3] = {in[0], in[1], in[2]};
    map_wide(v, textured);
    draw(sw_target_wide(), v);
  }
}
// A triangle VRAM drew by the console's rules goes onto a scale-1 wide surface
// by the same rules; true when it did.
bool console_wide(const SwVramVertex in[3], int mode, const TexCtx *tex) {
  if (!g_sw.wide_cur || g_sw.scale != 1) return false;
  TriV v[3] = {};
  SwVramVertex vv[3];
  for (int i = 0; i < 3; ++i) v[i].x = in[i].x, v[i].y = in[i].y;
  map_wide(v, tex != nullptr);
  for (int i = 0; i < 3; ++i) {
    vv[i] = in[i];
    vv[i].x = v[i].x;
    vv[i].y = v[i].y;
  }
  sw_vram_triangle(sw_target_wide(), vv, mode, tex, -sw_wide_delta());
  return true;
}
void end_triangle() {
  g_sw.precise_valid = 0;
  g_sw.perspective_valid = 0;
}

TriV vert(int x, int y) {
  TriV v{};
  v.x = x;
  v.y = y;
  return v;
}

// Bilinear neighbour limits of a triangle (one axis).
void uv_limits_tri(const int tv[3], const int xs[3], const int ys[3], s64 area, int *lo_out, int *hi_out) {
  const s64 gx = (s64)tv[1] * (ys[2] - ys[0]) + (s64)tv[2] * (ys[0] - ys[1]) + (s64)tv[0] * (ys[1] - ys[2]);
  const s64 gy = (s64)tv[2] * (xs[1] - xs[0]) + (s64)tv[1] * (xs[0] - xs[2]) + (s64)tv[0] * (xs[2] - xs[1]);
  s64 g = gy == 0 ? gx : gx == 0 ? gy : 0;
  if (area < 0) g = -g;
  int lo = std::min({tv[0], tv[1], tv[2]}), hi = std::max({tv[0], tv[1], tv[2]});
  if (lo < hi) {
    if (g > 0) --hi;
    if (g < 0) ++lo;
  }
  sw_uv_limit_final(lo, hi, lo_out, hi_out);
}

// 8-bit channel i of a 24-bit colour.
inline int channel8(u32 c, int i) {
  return (int)((c >> (8 * i)) & 255);
}

// A triangle's vertices with 8-bit attributes for the VRAM rasteriser.
void vram_vertices(const int xs[3], const int ys[3], const int us[3], const int vs[3], const u32 cs[3],
                   SwVramVertex out[3]) {
  for (int i = 0; i < 3; ++i) {
    out[i] = SwVramVertex{
        xs[i], ys[i], {us ? us[i] : 0, vs ? vs[i] : 0, channel8(cs[i], 0), channel8(cs[i], 1), channel8(cs[i], 2)}};
  }
}

// cs: 24-bit vertex colours (read when shade); mode: the VRAM rasteriser's mode.
void textured_common(const int xs[3], const int ys[3], const int us[3], const int vs[3], const u32 cs[3], u16 clut_x,
                     u16 clut_y, u16 texpage, bool shade, int mode) {
  const s64 area = (s64)(xs[1] - xs[0]) * (ys[2] - ys[0]) - (s64)(ys[1] - ys[0]) * (xs[2] - xs[0]);
  if (area == 0 || !g_sw.vram) {
    end_triangle();
    return;
  }
  if (g_sw.texture_filter) {
    uv_limits_tri(us, xs, ys, area, &g_sw.uv_lim[0], &g_sw.uv_lim[2]);
    uv_limits_tri(vs, xs, ys, area, &g_sw.uv_lim[1], &g_sw.uv_lim[3]);
  }
  const bool persp = g_sw.perspective_valid != 0;
  const TexCtx tex = sw_tex_ctx(texpage, clut_x, clut_y);
  // VRAM follows the console unless perspective or filtering asks for more.
  const bool console = !persp && !g_sw.texture_filter;
  bool wide_done = false;
  if (console) {
    SwVramVertex vv[3];
    vram_vertices(xs, ys, us, vs, cs, vv);
    sw_vram_triangle(sw_target_native(), vv, mode, &tex, 0);
    wide_done = console_wide(vv, mode, &tex);
  }
  if (!any_target(!console, !wide_done)) {
    end_triangle();
    return;
  }
  TriV v[3];
  for (int i = 0; i < 3; ++i) {
    v[i] = vert(xs[i], ys[i]);
    v[i].a[A_U] = (float)us[i];
    v[i].a[A_V] = (float)vs[i];
    if (persp) {
      const float q = g_sw.perspective_q[i];
      v[i].a[A_Q] = q;
      v[i].a[A_UQ] = (float)us[i] * q;
      v[i].a[A_VQ] = (float)vs[i] * q;
    }
    if (shade)
      for (int k = 0; k < 3; ++k) v[i].a[A_R + k] = (float)(channel8(cs[i], k) >> 3);
  }
  const bool raw = mode == SW_VRAM_TEX_RAW;
  const int mr = raw ? 16 : g_sw.mod_r >> 3, mg = raw ? 16 : g_sw.mod_g >> 3, mb = raw ? 16 : g_sw.mod_b >> 3;
  draw_all_targets(v, true, !console, !wide_done, [&](const RasterTarget &t, const TriV *p) {
    draw_textured(t, p[0], p[1], p[2], tex, shade, persp, mr, mg, mb);
  });
  end_triangle();
}

}  // namespace

SwSpanKernels g_sw_scalar_spans = make_scalar();

const SwSpanKernels &sw_spans() {
  static VectorInit once;
  return g_have_vector && g_use_vector ? g_vector_spans : g_sw_scalar_spans;
}

extern "C" {

void sw_renderer_set_vector_spans(int on) {
  g_use_vector = on != 0;
}
int sw_renderer_vector_spans(void) {
  (void)sw_spans();
  return g_have_vector && g_use_vector ? 1 : 0;
}

void sw_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, u16 colour) {
  if (g_sw.vram) {
    const TriV v[3] = {vert(x0, y0), vert(x1, y1), vert(x2, y2)};
    draw_all_targets(v, false, true, true,
                     [&](const RasterTarget &t, const TriV *p) { draw_flat(t, p[0], p[1], p[2], colour); });
  }
  end_triangle();
}

void sw_draw_gouraud_triangle(int x0, int y0, u32 c0, int x1, int y1, u32 c1, int x2, int y2, u32 c2) {
  if (g_sw.vram) {
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    const u32 cs[3] = {c0, c1, c2};
    SwVramVertex vv[3];
    vram_vertices(xs, ys, nullptr, nullptr, cs, vv);
    sw_vram_triangle(sw_target_native(), vv, SW_VRAM_GOURAUD, nullptr, 0);
    const bool wide_done = console_wide(vv, SW_VRAM_GOURAUD, nullptr);
    TriV v[3] = {vert(x0, y0), vert(x1, y1), vert(x2, y2)};
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) v[i].c[k] = channel8(cs[i], k) >> 3;
    draw_all_targets(v, false, false, !wide_done,
                     [&](const RasterTarget &t, const TriV *p) { draw_gouraud(t, p[0], p[1], p[2]); });
  }
  end_triangle();
}

void sw_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1, int x2, int y2, int u2,
                               int v2, u16 clut_x, u16 clut_y, u16 texpage) {
  const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2}, us[3] = {u0, u1, u2}, vs[3] = {v0, v1, v2};
  const u32 cs[3] = {};
  textured_common(xs, ys, us, vs, cs, clut_x, clut_y, texpage, false,
                  g_sw.raw_texture ? SW_VRAM_TEX_RAW : SW_VRAM_TEX_FLAT);
}

void sw_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, u32 c0, int x1, int y1, int u1, int v1, u32 c1,
                                      int x2, int y2, int u2, int v2, u32 c2, u16 clut_x, u16 clut_y, u16 texpage,
                                      int raw) {
  const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2}, us[3] = {u0, u1, u2}, vs[3] = {v0, v1, v2};
  const u32 cs[3] = {c0, c1, c2};
  textured_common(xs, ys, us, vs, cs, clut_x, clut_y, texpage, !raw, raw ? SW_VRAM_TEX_RAW : SW_VRAM_TEX_SHADED);
}

}  // extern "C"
