// Rectangles, sprites and lines of the software rasteriser.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "gpu/gpu_ws_backdrop.h"
#include "gpu/renderers/gpu_sw_renderer_internal.h"

namespace {

// Rows and columns of a w x h rectangle at (x, y) that the target accepts.
struct Clipped {
  int i0, i1, j0, j1;  // columns [i0, i1), rows [j0, j1) relative to (x, y)
};
bool clip_rect(const RasterTarget &t, int x, int y, int w, int h, Clipped *c) {
  if (w <= 0 || h <= 0 || !t.pixels) return false;
  const int xa = std::max({x, t.clip_x1, 0}), xb = std::min({(s64)x + w, (s64)t.clip_x2 + 1, (s64)t.width});
  const int ya = std::max({y, t.clip_y1, 0}), yb = std::min({(s64)y + h, (s64)t.clip_y2 + 1, (s64)t.height});
  if (xa >= xb || ya >= yb) return false;
  *c = Clipped{xa - x, xb - x, ya - y, yb - y};
  return true;
}

void raster_flat_rect(const RasterTarget &t, int x, int y, int w, int h, u16 colour) {
  Clipped c;
  if (!clip_rect(t, x, y, w, h, &c)) return;
  const SwFlatSpanFn fn = sw_spans().flat[sw_blend_slot()];
  const u16 check = sw_check_mask(), setm = sw_set_mask();
  for (int j = c.j0; j < c.j1; ++j) {
    fn(colour, check, setm, t.pixels + (size_t)(y + j) * t.width, x + c.i0, x + c.i1);
    sw_mark_row(t, y + j);
  }
}

struct RectTex {
  TexCtx tex;
  int mr, mg, mb;
  int du, dv;  // texel step per column and row: -1 where the draw mode flips the rectangle
};
RectTex rect_tex(u16 clut_x, u16 clut_y, u16 texpage) {
  const bool raw = g_sw.raw_texture != 0;
  return RectTex{sw_tex_ctx(texpage, clut_x, clut_y),
                 raw ? 128 : g_sw.mod_r,
                 raw ? 128 : g_sw.mod_g,
                 raw ? 128 : g_sw.mod_b,
                 (texpage & SW_TEXPAGE_FLIP_X) ? -1 : 1,
                 (texpage & SW_TEXPAGE_FLIP_Y) ? -1 : 1};
}

// Texels 1:1 from (u, v), each covering k x k pixels of the target; flipped
// axes step backwards from (u, v).
void raster_textured_rect(const RasterTarget &t, int x, int y, int w, int h, int u, int v, int k, const RectTex &rt) {
  Clipped c;
  if (!clip_rect(t, x, y, w, h, &c)) return;
  const bool filtered = g_sw.texture_filter != 0;
  const float o = sw_filter_offset(k);
  for (int j = c.j0; j < c.j1; ++j) {
    u16 *row = t.pixels + (size_t)(y + j) * t.width + x;
    const int tv = (v + rt.dv * (j / k)) & 255;
    for (int i = c.i0; i < c.i1; ++i) {
      const u16 texel = filtered ? sw_texel_fetch_bilinear(rt.tex, (float)(rt.du * i) / (float)k + (float)u + o,
                                                           (float)(rt.dv * j) / (float)k + (float)v + o)
                                 : sw_texel_fetch(rt.tex, (u + rt.du * (i / k)) & 255, tv);
      sw_plot_texel(row + i, texel, rt.mr, rt.mg, rt.mb);
    }
    sw_mark_row(t, y + j);
  }
}

// The texel span (u0, v0)-(u1, v1), far edge exclusive, stretched over w x h.
void raster_textured_rect_scaled(const RasterTarget &t, int x, int y, int w, int h, int u0, int v0, int u1, int v1,
                                 const RectTex &rt) {
  Clipped c;
  if (!clip_rect(t, x, y, w, h, &c)) return;
  const bool filtered = g_sw.texture_filter != 0;
  const float o = sw_filter_offset(t.scale);
  for (int j = c.j0; j < c.j1; ++j) {
    u16 *row = t.pixels + (size_t)(y + j) * t.width + x;
    const int tv = (int)(v0 + ((s64)j * (v1 - v0)) / h) & 255;
    const float fv = ((float)(v1 - v0) * (float)j) / (float)h + (float)v0 + o;
    for (int i = c.i0; i < c.i1; ++i) {
      u16 texel;
      if (filtered)
        texel = sw_texel_fetch_bilinear(rt.tex, ((float)(u1 - u0) * (float)i) / (float)w + (float)u0 + o, fv);
      else
        texel = sw_texel_fetch(rt.tex, (int)(u0 + ((s64)(u1 - u0) * i) / w) & 255, tv);
      sw_plot_texel(row + i, texel, rt.mr, rt.mg, rt.mb);
    }
    sw_mark_row(t, y + j);
  }
}

// Bilinear limits of one axis of a rectangle whose texels run from a to b.
void rect_uv_limit(int a, int b, bool forward, bool backward, int *lo_out, int *hi_out) {
  int lo = std::min(a, b), hi = std::max(a, b);
  if (lo < hi) {
    if (forward) --hi;
    if (backward) ++lo;
  }
  sw_uv_limit_final(lo, hi, lo_out, hi_out);
}

// Left edge and width of a rectangle, textured or not, on the wide target,
// stretched as a backdrop (answers true) or shifted.
bool wide_span(int x, int w, bool textured, int *left, int *width) {
  const int s = g_sw.scale, d = sw_wide_delta();
  float f, c;
  if (sw_backdrop_stretch(textured, x, x + w, &f, &c)) {
    const float half = (float)g_sw.wide_w * 0.5f;
    const int l = sw_round_half_away(gpu_ws_stretch_x((float)x, f, c, half));
    const int r = sw_round_half_away(gpu_ws_stretch_x((float)(x + w), f, c, half));
    *left = s * (l + d);
    *width = s * (r - l);
    return true;
  }
  *left = s * (x + d);
  *width = s * w;
  return false;
}

// s x s block of one line point, limited to the rows and columns given.
void plot_block(u16 *pix, int stride, int bx, int by, int s, int cx0, int cx1, int cy0, int cy1, u16 colour) {
  for (int r = by; r < by + s; ++r) {
    if (r < cy0 || r > cy1) continue;
    for (int c = bx; c < bx + s; ++c)
      if (c >= cx0 && c <= cx1) sw_plot_colour(pix + (size_t)r * stride + c, colour);
  }
}

void plot_line_point(int x, int y, u16 colour) {
  if (x >= g_sw.clip_x1 && x <= g_sw.clip_x2 && y >= g_sw.clip_y1 && y <= g_sw.clip_y2 && x < 1024 && y < 512) {
    sw_plot_colour(g_sw.vram + (size_t)y * 1024 + x, colour);
    if (g_psx_vram_dirty_tracking) gpu_vram_dirty_mark_row_impl((u32)y);
  }
  const int s = g_sw.scale;
  if (g_sw.hr) {
    const RasterTarget t = sw_target_scaled();
    plot_block(t.pixels, t.width, s * x, s * y, s, std::max(t.clip_x1, 0), std::min(t.clip_x2, t.width - 1),
               std::max(t.clip_y1, 0), std::min(t.clip_y2, t.height - 1), colour);
  }
  if (g_sw.wide_cur) {
    const int w = s * g_sw.wide_w;
    plot_block(g_sw.wide_cur, w, s * (x + sw_wide_delta()), s * y, s, std::max(s * g_sw.view_pad_left, 0),
               std::min(s * (g_sw.wide_w - g_sw.view_pad_right), w) - 1, std::max(0, s * g_sw.clip_y1),
               std::min(s * g_sw.clip_y2 + s - 1, 512 * s - 1), colour);
  }
}

// One 8-bit channel of a line point reduced to 5 bits: dithered by the
// point's VRAM position or truncated.
inline int line_channel(int c8, int x, int y) {
  if (g_sw.dither) c8 = std::clamp(c8 + sw_dither_offset(x, y), 0, 255);
  return c8 >> 3;
}
inline u16 line_colour(int r, int g, int b, int x, int y) {
  return (u16)(line_channel(r, x, y) | line_channel(g, x, y) << 5 | line_channel(b, x, y) << 10);
}

// d / k in 32.32 fixed point, rounded away from zero.
inline s64 line_step(int d, int k) {
  s64 v = (s64)d * 4294967296LL;
  if (v > 0) v += k - 1;
  if (v < 0) v -= k - 1;
  return v / k;
}

// The console's line walk: max(|dx|, |dy|) + 1 points from the left end,
// x and y stepped in 32.32 fixed point from the pixel centre (x biased just
// below it, y too when it falls), colours in 12-bit fixed point.
void walk_line(int x0, int y0, u32 c0, int x1, int y1, u32 c1) {
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
    std::swap(c0, c1);
  }
  const int k = std::max(x1 - x0, std::abs(y1 - y0));
  const s64 half = (s64)1 << 31;
  s64 px = (s64)x0 * 4294967296LL + half - 1024, py = (s64)y0 * 4294967296LL + half;
  s64 sx = 0, sy = 0;
  int ch[3], dc[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) ch[i] = (int)((c0 >> (8 * i)) & 255) << 12 | 2048;
  if (k) {
    sx = line_step(x1 - x0, k);
    sy = line_step(y1 - y0, k);
    for (int i = 0; i < 3; ++i) dc[i] = (int)((c1 >> (8 * i)) & 255) - (int)((c0 >> (8 * i)) & 255);
    for (int i = 0; i < 3; ++i) dc[i] = dc[i] * 4096 / k;
  }
  if (sy < 0) py -= 1024;
  for (int n = 0; n <= k; ++n) {
    const int x = (int)(px >> 32), y = (int)(py >> 32);
    plot_line_point(x, y, line_colour(ch[0] >> 12, ch[1] >> 12, ch[2] >> 12, x, y));
    px += sx;
    py += sy;
    for (int i = 0; i < 3; ++i) ch[i] += dc[i];
  }
}

}  // namespace

extern "C" {

void sw_draw_flat_rect(int x, int y, int w, int h, u16 colour) {
  if (!g_sw.vram || w <= 0 || h <= 0) return;
  raster_flat_rect(sw_target_native(), x, y, w, h, colour);
  const int s = g_sw.scale;
  if (g_sw.hr) raster_flat_rect(sw_target_scaled(), s * x, s * y, s * w, s * h, colour);
  if (g_sw.wide_cur) {
    const int n = g_sw.wide_w - 2 * g_sw.wide_off;
    int left, width;
    if (n >= 1 && x - g_sw.wide_cur_base <= 0 && x + w - g_sw.wide_cur_base >= n) {
      left = 0;
      width = s * g_sw.wide_w;
    } else {
      wide_span(x, w, false, &left, &width);
    }
    raster_flat_rect(sw_target_wide(), left, s * y, width, s * h, colour);
  }
}

void sw_draw_textured_rect(int x, int y, int w, int h, int u, int v, u16 clut_x, u16 clut_y, u16 texpage) {
  if (!g_sw.vram || w <= 0 || h <= 0) return;
  if (g_sw.texture_filter) {
    rect_uv_limit(u, u + w, w > 0, w < 0, &g_sw.uv_lim[0], &g_sw.uv_lim[2]);
    rect_uv_limit(v, v + h, h > 0, h < 0, &g_sw.uv_lim[1], &g_sw.uv_lim[3]);
  }
  const RectTex rt = rect_tex(clut_x, clut_y, texpage);
  const int s = g_sw.scale;
  raster_textured_rect(sw_target_native(), x, y, w, h, u, v, 1, rt);
  if (g_sw.hr) raster_textured_rect(sw_target_scaled(), s * x, s * y, s * w, s * h, u, v, s, rt);
  if (g_sw.wide_cur) {
    int left, width;
    if (wide_span(x, w, true, &left, &width)) {
      if (width > 0 && s * h > 0)
        raster_textured_rect_scaled(sw_target_wide(), left, s * y, width, s * h, u, v, u + w, v + h, rt);
    } else {
      raster_textured_rect(sw_target_wide(), left, s * y, width, s * h, u, v, s, rt);
    }
  }
}

void sw_draw_textured_rect_scaled(int x, int y, int w, int h, int u0, int v0, int u1, int v1, u16 clut_x, u16 clut_y,
                                  u16 texpage) {
  if (!g_sw.vram || w <= 0 || h <= 0) return;
  if (g_sw.texture_filter) {
    rect_uv_limit(u0, u1, u1 > u0, u1 < u0, &g_sw.uv_lim[0], &g_sw.uv_lim[2]);
    rect_uv_limit(v0, v1, v1 > v0, v1 < v0, &g_sw.uv_lim[1], &g_sw.uv_lim[3]);
  }
  const RectTex rt = rect_tex(clut_x, clut_y, texpage);
  const int s = g_sw.scale;
  raster_textured_rect_scaled(sw_target_native(), x, y, w, h, u0, v0, u1, v1, rt);
  if (g_sw.hr && s * w > 0 && s * h > 0)
    raster_textured_rect_scaled(sw_target_scaled(), s * x, s * y, s * w, s * h, u0, v0, u1, v1, rt);
  if (g_sw.wide_cur) {
    int left, width;
    wide_span(x, w, true, &left, &width);
    if (width > 0 && s * h > 0)
      raster_textured_rect_scaled(sw_target_wide(), left, s * y, width, s * h, u0, v0, u1, v1, rt);
  }
}

void sw_draw_line(int x0, int y0, int x1, int y1, u32 colour) {
  if (!g_sw.vram) return;
  walk_line(x0, y0, colour, x1, y1, colour);
}

void sw_draw_shaded_line(int x0, int y0, u32 c0, int x1, int y1, u32 c1) {
  if (!g_sw.vram) return;
  walk_line(x0, y0, c0, x1, y1, c1);
}

}  // extern "C"
