// Rectangles, sprites and lines of the software rasteriser.
#include <algorithm>
#include <cstdlib>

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
};
RectTex rect_tex(u16 clut_x, u16 clut_y, u16 texpage) {
  const bool raw = g_sw.raw_texture != 0;
  return RectTex{sw_tex_ctx(texpage, clut_x, clut_y), raw ? 16 : g_sw.mod_r, raw ? 16 : g_sw.mod_g,
                 raw ? 16 : g_sw.mod_b};
}

// Texels 1:1 from (u, v), each covering k x k pixels of the target.
void raster_textured_rect(const RasterTarget &t, int x, int y, int w, int h, int u, int v, int k, const RectTex &rt) {
  Clipped c;
  if (!clip_rect(t, x, y, w, h, &c)) return;
  const bool filtered = g_sw.texture_filter != 0;
  const float o = sw_filter_offset(k);
  for (int j = c.j0; j < c.j1; ++j) {
    u16 *row = t.pixels + (size_t)(y + j) * t.width + x;
    const int tv = (j / k + v) & 255;
    for (int i = c.i0; i < c.i1; ++i) {
      const u16 texel = filtered ? sw_texel_fetch_bilinear(rt.tex, (float)i / (float)k + (float)u + o,
                                                           (float)j / (float)k + (float)v + o)
                                 : sw_texel_fetch(rt.tex, (i / k + u) & 255, tv);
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

// Left edge and width of a rectangle on the wide target (stretched backdrop or shifted).
void wide_span(int x, int w, int *left, int *width) {
  const int s = g_sw.scale, d = sw_wide_delta();
  float f, c;
  if (sw_backdrop_stretch(&f, &c)) {
    const int l = sw_round_half_away(((float)x - c) * f + c);
    const int r = sw_round_half_away(((float)(x + w) - c) * f + c);
    *left = s * (l + d);
    *width = s * (r - l);
  } else {
    *left = s * (x + d);
    *width = s * w;
  }
}

bool wide_stretched() {
  float f, c;
  return sw_backdrop_stretch(&f, &c);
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

// Bresenham walk with both end points; colour_at(k) gives the k-th point's colour.
template <class ColourAt>
void walk_line(int x0, int y0, int x1, int y1, ColourAt &&colour_at) {
  const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const int sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
  int err = dx - dy, x = x0, y = y0;
  for (int k = 0;; ++k) {
    plot_line_point(x, y, colour_at(k));
    if (x == x1 && y == y1) break;
    const int e2 = 2 * err;
    if (e2 >= -dy) {
      err -= dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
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
      wide_span(x, w, &left, &width);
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
    wide_span(x, w, &left, &width);
    if (wide_stretched()) {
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
    wide_span(x, w, &left, &width);
    if (width > 0 && s * h > 0)
      raster_textured_rect_scaled(sw_target_wide(), left, s * y, width, s * h, u0, v0, u1, v1, rt);
  }
}

void sw_draw_line(int x0, int y0, int x1, int y1, u16 colour) {
  if (!g_sw.vram) return;
  walk_line(x0, y0, x1, y1, [colour](int) { return colour; });
}

void sw_draw_shaded_line(int x0, int y0, u16 c0, int x1, int y1, u16 c1) {
  if (!g_sw.vram) return;
  const int n = std::max({std::abs(x1 - x0), std::abs(y1 - y0), 1});
  const int r0 = c0 & 31, g0 = (c0 >> 5) & 31, b0 = (c0 >> 10) & 31;
  const int dr = (c1 & 31) - r0, dg = ((c1 >> 5) & 31) - g0, db = ((c1 >> 10) & 31) - b0;
  walk_line(x0, y0, x1, y1,
            [&](int k) { return (u16)((r0 + k * dr / n) | (g0 + k * dg / n) << 5 | (b0 + k * db / n) << 10); });
}

}  // extern "C"
