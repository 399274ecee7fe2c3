// Preparation of the drawing commands 0x20-0x7F: vertex, colour, texture
// page and CLUT decoding, the extent limits, the draw offset, the draw-area
// rejection, quads as triangles (or as rectangles where that is exact),
// sub-pixel vertices and perspective weights, and the two polyline states.
#include <algorithm>
#include <cstdlib>

#include "core/memory.h"
#include "core/psx_mod_hooks.h"
#include "gpu/gpu_internal.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_services.h"
#include "gpu/gpu_ws_hooks.h"
#include "gpu/renderers/gpu_sw_renderer.h"

namespace {

// Turns complete drawing commands into calls on the gr_ renderer. gpu_exec_draw chooses polygon,
// line or rectangle by opcode; each path decodes the words, lets the widescreen hooks move the
// shape, adds the draw offset and drops what misses the draw area. Renderer state such as
// modulation, blending and perspective is set just before the draw call it applies to, so that
// order matters. Polylines come one word at a time through gpu_polyline_word, which keeps its
// progress in g_gpu between calls. Counters and a small quad capture serve the query functions at
// the end.
struct V {
  s32 x, y;
};
inline V parse_vertex(u32 w) {
  return V{gpu_sext11(w), gpu_sext11(w >> 16)};
}

// Texture-correction counters: calls, applied, disabled, no source, missing.
u64 s_texcorr[5];
int s_texture_correction_enabled;

// While armed, up to 32 shaded quads are recorded; reading the capture disarms it.
int s_sq_cap_armed;
u32 s_sq_cap_count;
GpuShadedQuadRecord s_sq_cap_buf[32];

// The limits are inclusive: x from -512 to 511 spans 1023 and passes, while one pixel more drops
// the triangle.
inline bool extent_ok(const V &a, const V &b, const V &c) {
  const s32 x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
  const s32 y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
  return x1 - x0 <= 1023 && y1 - y0 <= 511;
}
inline bool line_extent_ok(s32 x0, s32 y0, s32 x1, s32 y1) {
  return std::abs(x1 - x0) <= 1023 && std::abs(y1 - y0) <= 511;
}

// True when the bounding box may touch the draw area (left/right widened for
// native-wide drawing).
bool area_ok(s32 min_x, s32 max_x, s32 min_y, s32 max_y) {
  s32 left = (s32)g_gpu.draw_area_left, right = (s32)g_gpu.draw_area_right;
  gpu_ws_widen_draw_area(&left, &right);
  // All bounds are inclusive, so callers holding a width pass x + w - 1.
  return !(max_x < left || min_x > right || max_y < (s32)g_gpu.draw_area_top || min_y > (s32)g_gpu.draw_area_bottom);
}

inline u16 clut_x_of(u32 uv) {
  // The field counts steps of 16 pixels, so its largest value, 63, gives column 1008.
  return (u16)(((uv >> 16) & 0x3F) * 16);
}
inline u16 clut_y_of(u32 uv) {
  return (u16)((uv >> 22) & 0x1FF);
}
inline u16 current_texpage() {
  // Packs bits 0-8 in the layout that store_texpage takes apart.
  return (u16)(g_gpu.texpage_x | g_gpu.texpage_y << 4 | g_gpu.semi_transparency << 5 | g_gpu.texpage_colors << 7);
}
// A rectangle's texture page: the draw mode's page with its flip bits (12-13).
inline u16 rect_texpage() {
  return (u16)(current_texpage() | g_gpu.texrect_flip << 12);
}
void store_texpage(u32 field) {
  g_gpu.texpage_x = field & 15;
  g_gpu.texpage_y = (field >> 4) & 1;
  g_gpu.semi_transparency = (field >> 5) & 3;
  g_gpu.texpage_colors = (field >> 7) & 3;
}

void set_modulation(u32 cmd0) {
  gr_set_color_modulation((int)(cmd0 & 255), (int)((cmd0 >> 8) & 255), (int)((cmd0 >> 16) & 255),
                          (int)((cmd0 >> 24) & 1));
}
void set_semi(u32 cmd0) {
  // Bit 25 switches blending on; the mode comes from the current page, so a polygon's page must be
  // stored first.
  gr_set_semi_transparency((int)((cmd0 >> 25) & 1), (int)g_gpu.semi_transparency);
}
// The draw mode's dithering reaches shaded polygons, modulated textures and lines.
void set_dither(bool applies) {
  gr_set_dither(g_gpu.dither_enabled && applies ? 1 : 0);
}
// A 15-bit colour widened to 24 bits (each channel's low 3 bits zero).
inline u32 widen555(u16 c) {
  return (u32)(c & 31) << 3 | (u32)((c >> 5) & 31) << 11 | (u32)((c >> 10) & 31) << 19;
}

// Sub-pixel vertex positions from the precise-geometry shadows.
void precise_step(const u32 *cmd, const int widx[3], const V fin[3]) {
  // Clears the weights of the previous triangle. texture_correction_step may set new ones, so it
  // has to run after this function.
  gr_set_perspective_triangle(0, 0.0f, 0.0f, 0.0f);
  if (!gpu_hook_geometry_correction_enabled()) return;
  const u32 src = g_gpu.gp0_cmd_source_addr;
  int xs[3], ys[3];
  bool any = false;
  for (int i = 0; i < 3; ++i) {
    const u32 word = cmd[widx[i]];
    const V raw = parse_vertex(word);
    // 16.16 fixed point; the whole-pixel position stands in for a vertex without a precise one.
    int fx = raw.x * 65536, fy = raw.y * 65536;
    s16 z = 0;
    // 0xFFFFFFFF means no source address and is passed on as it is; adding an offset would wrap it
    // to a small, false address.
    if (gpu_hook_precise_vertex(src == 0xFFFFFFFFu ? 0xFFFFFFFFu : src + 4u * (u32)widx[i], word, raw.x, raw.y, &fx,
                                &fy, &z))
      any = true;
    // Carries the whole-pixel move from raw to final position over to the precise one. Raw 10,
    // precise 10.5 and final 170 give 160 + 10.5 = 170.5. The shift is done unsigned because the
    // move can be negative.
    xs[i] = (int)((u32)(fin[i].x - raw.x) << 16) + fx;
    ys[i] = (int)((u32)(fin[i].y - raw.y) << 16) + fy;
  }
  if (any)
    gr_set_precise_triangle(1, xs[0], ys[0], xs[1], ys[1], xs[2], ys[2]);
  else
    gr_set_precise_triangle(0, 0, 0, 0, 0, 0, 0);
}

// Perspective weights of a textured triangle from the GTE's depth record.
void texture_correction_step(const u32 *cmd, const int widx[3]) {
  ++s_texcorr[0];
  if (!s_texture_correction_enabled) {
    ++s_texcorr[2];
    return;
  }
  const u32 src = g_gpu.gp0_cmd_source_addr;
  if (src == 0xFFFFFFFFu) {
    ++s_texcorr[3];
    return;
  }
  float w[3];
  for (int i = 0; i < 3; ++i) {
    u16 z = 0;
    // Address of the vertex's own command word, held inside RAM and aligned to a word.
    const u32 addr = (src + 4u * (u32)widx[i]) & g_psx_mem.ram_mask & 0x7FFFFCu;
    // A depth of 0 counts as missing, which also keeps the division below from dividing by zero.
    if (!gpu_hook_precision_load_word(addr, cmd[widx[i]], nullptr, nullptr, &z) || z == 0) {
      ++s_texcorr[4];
      return;
    }
    w[i] = 1.0f / (float)z;
  }
  const float m = std::max({w[0], w[1], w[2]});
  if (m <= 0.0f) {
    ++s_texcorr[4];
    return;
  }
  // Dividing by the largest gives the nearest vertex weight 1: depths 100, 200 and 400 become 1,
  // 0.5 and 0.25.
  gr_set_perspective_triangle(1, w[0] / m, w[1] / m, w[2] / m);
  ++s_texcorr[1];
}

// Decoded polygon: vertices, texture coordinates, colours and word indices.
struct Poly {
  int n;
  bool tex, shaded;
  V v[4];
  int u[4], t[4];
  u32 c[4];  // 24-bit colours
  // Position of each vertex word within the command, used to find its source address.
  int vidx[4];
  u16 clut_x, clut_y, page;
};

// Each vertex takes a colour word if shaded (the first one's sits in cmd[0]), then its position,
// then its texture word. Opcode 0x34, a shaded textured triangle, has vertices at words 1, 4 and 7
// and uses nine words in all.
Poly decode_polygon(const u32 *cmd, u32 op) {
  Poly p{};
  p.n = (op & 8) ? 4 : 3;
  p.tex = (op & 4) != 0;
  p.shaded = (op & 0x10) != 0;
  int i = 1;
  for (int k = 0; k < p.n; ++k) {
    p.c[k] = cmd[0] & 0xFFFFFF;
    if (p.shaded && k > 0) p.c[k] = cmd[i++] & 0xFFFFFF;
    p.vidx[k] = i;
    p.v[k] = parse_vertex(cmd[i++]);
    if (p.tex) {
      const u32 uv = cmd[i++];
      p.u[k] = (int)(uv & 255);
      p.t[k] = (int)((uv >> 8) & 255);
      // The upper half of the first texture word holds the CLUT, that of the second the texture
      // page.
      if (k == 0) {
        p.clut_x = clut_x_of(uv);
        p.clut_y = clut_y_of(uv);
      }
      if (k == 1) p.page = (u16)((uv >> 16) & 0x1FF);
    }
  }
  return p;
}

void bounds(const V *v, int n, s32 *x0, s32 *x1, s32 *y0, s32 *y1) {
  *x0 = *x1 = v[0].x;
  *y0 = *y1 = v[0].y;
  for (int i = 1; i < n; ++i) {
    *x0 = std::min(*x0, v[i].x);
    *x1 = std::max(*x1, v[i].x);
    *y0 = std::min(*y0, v[i].y);
    *y1 = std::max(*y1, v[i].y);
  }
}

// One triangle of a polygon: a, b, c index the polygon's vertices; fin holds
// the final screen positions.
void draw_poly_triangle(const u32 *cmd, u32 op, const Poly &p, const V *fin, int a, int b, int c) {
  const int widx[3] = {p.vidx[a], p.vidx[b], p.vidx[c]};
  const V f[3] = {fin[a], fin[b], fin[c]};
  // Shaded textured triangles pass their colours and the raw-texture bit with the draw call
  // instead.
  if (p.tex && !p.shaded) set_modulation(cmd[0]);
  set_semi(cmd[0]);
  set_dither(p.tex ? !((cmd[0] >> 24) & 1) : p.shaded);
  precise_step(cmd, widx, f);
  if (!p.tex) {
    if (p.shaded)
      gr_draw_gouraud_triangle(f[0].x, f[0].y, p.c[a], f[1].x, f[1].y, p.c[b], f[2].x, f[2].y, p.c[c]);
    else
      gr_draw_flat_triangle(f[0].x, f[0].y, f[1].x, f[1].y, f[2].x, f[2].y, gpu_bgr555(cmd[0]));
    return;
  }
  texture_correction_step(cmd, widx);
  if (!p.shaded) {
    gr_draw_textured_triangle(f[0].x, f[0].y, p.u[a], p.t[a], f[1].x, f[1].y, p.u[b], p.t[b], f[2].x, f[2].y, p.u[c],
                              p.t[c], p.clut_x, p.clut_y, p.page);
    return;
  }
  // Texture banks of mods exist only under the OpenGL backend.
  const u16 bank = op < 0x38 ? psx_mod_texture_packet_bank(g_gpu.gp0_cmd_source_addr, cmd, 9) : 0;
  if (bank) {
    // A triangle whose bank cannot be selected is not drawn at all.
    if (gr_backend() != 1 || !gpu_hook_select_texture_bank(bank)) return;
    float w[3], xy[6];
    if (psx_mod_texture_packet_precision(g_gpu.gp0_cmd_source_addr, w, xy)) {
      // The packet's positions carry no draw offset, so it is added here (even entries x, odd ones
      // y) before the change to 16.16. They replace what precise_step set.
      int q[6];
      for (int i = 0; i < 6; ++i)
        q[i] = (int)((xy[i] + (float)(i & 1 ? g_gpu.draw_offset_y : g_gpu.draw_offset_x)) * 65536.0f);
      gr_set_precise_triangle(1, q[0], q[1], q[2], q[3], q[4], q[5]);
      gr_set_perspective_triangle(1, w[0], w[1], w[2]);
    }
  }
  gr_draw_shaded_textured_triangle(f[0].x, f[0].y, p.u[a], p.t[a], p.c[a], f[1].x, f[1].y, p.u[b], p.t[b], p.c[b],
                                   f[2].x, f[2].y, p.u[c], p.t[c], p.c[c], p.clut_x, p.clut_y, p.page,
                                   (int)((cmd[0] >> 24) & 1));
  // Back to bank 0, so that the next primitive does not sample this bank.
  if (bank) gpu_hook_select_texture_bank(0);
}

// A textured quad laid out as an axis-aligned sprite whose texels map 1:1
// becomes one rectangle (the same pixels, as long as no dithering applies;
// stretched ones stay triangles, as the console draws them).
bool try_sprite_quad(const u32 *cmd, const Poly &p, const V *f) {
  if (g_gpu.dither_enabled && !((cmd[0] >> 24) & 1)) return false;
  if (!(f[0].y == f[1].y && f[2].y == f[3].y && f[0].x == f[2].x && f[1].x == f[3].x && p.u[0] == p.u[2] &&
        p.u[1] == p.u[3] && p.t[0] == p.t[1] && p.t[2] == p.t[3]))
    return false;
  const s32 w = std::abs(f[1].x - f[0].x), h = std::abs(f[2].y - f[0].y);
  if (w <= 0 || h <= 0) return false;
  const s32 x = std::min(f[0].x, f[1].x), y = std::min(f[0].y, f[2].y);
  // Texture coordinates are taken at the left and top edges whatever the vertex order. x 100 to
  // 132 with u 0 to 32 passes, and so does 132 to 100 with u 32 to 0; u falling while x rises
  // gives -32 and stays as triangles.
  const int ul = f[0].x < f[1].x ? p.u[0] : p.u[1], ur = f[0].x < f[1].x ? p.u[1] : p.u[0];
  const int vt = f[0].y < f[2].y ? p.t[0] : p.t[2], vb = f[0].y < f[2].y ? p.t[2] : p.t[0];
  if (ur - ul != w || vb - vt != h) return false;
  set_modulation(cmd[0]);
  set_semi(cmd[0]);
  gr_draw_textured_rect(x, y, w, h, ul, vt, p.clut_x, p.clut_y, p.page);
  return true;
}

// Monochrome quad that covers the whole display: one rectangle.
bool try_fullscreen_quad(const u32 *cmd, const V *v) {
  if (!(v[1].x == v[3].x && v[0].x == v[2].x && v[0].y == v[1].y && v[2].y == v[3].y && v[0].x < v[1].x &&
        v[0].y < v[2].y && v[0].x <= 0 && v[0].y <= 0 && v[1].x >= gpu_display_width_for_draw() &&
        v[2].y >= gpu_display_height_for_draw()))
    return false;
  s32 x = v[0].x, y = v[0].y, w = v[1].x - v[0].x, h = v[2].y - v[0].y;
  gpu_ws_expand_fullscreen_rect(&x, &y, &w, &h);
  x += g_gpu.draw_offset_x;
  y += g_gpu.draw_offset_y;
  if (area_ok(x, x + w - 1, y, y + h - 1)) {
    set_semi(cmd[0]);
    gr_draw_flat_rect(x, y, w, h, gpu_bgr555(cmd[0]));
  }
  return true;
}

// Semi-transparent monochrome quad on the four corners of its bounding box.
bool try_corner_quad(const u32 *cmd, const V *f) {
  s32 x0, x1, y0, y1;
  bounds(f, 4, &x0, &x1, &y0, &y1);
  int seen = 0;
  for (int i = 0; i < 4; ++i) {
    if ((f[i].x != x0 && f[i].x != x1) || (f[i].y != y0 && f[i].y != y1)) return false;
    // One bit for each corner of the box; 15 means all four are taken. Two vertices sharing a
    // corner leave a bit clear.
    seen |= 1 << ((f[i].x == x1 ? 1 : 0) | (f[i].y == y1 ? 2 : 0));
  }
  if (seen != 15 || x1 - x0 <= 0 || y1 - y0 <= 0) return false;
  if (area_ok(x0, x1, y0, y1)) {
    set_semi(cmd[0]);
    gr_draw_flat_rect(x0, y0, x1 - x0, y1 - y0, gpu_bgr555(cmd[0]));
  }
  return true;
}

void capture_shaded_quad(const Poly &p, const V *f) {
  // Further quads are ignored once the buffer is full.
  if (!s_sq_cap_armed || s_sq_cap_count >= 32) return;
  GpuShadedQuadRecord &r = s_sq_cap_buf[s_sq_cap_count++];
  for (int i = 0; i < 4; ++i) {
    r.x[i] = f[i].x;
    r.y[i] = f[i].y;
    r.c[i] = p.c[i];
  }
}

void draw_polygon(const u32 *cmd, u32 op) {
  Poly p = decode_polygon(cmd, op);
  // Stored before any rejection, so a polygon that is never drawn still changes the page for later
  // rectangles and blending.
  if (p.tex) store_texpage(p.page);
  s32 min_x, max_x, min_y, max_y;
  bounds(p.v, p.n, &min_x, &max_x, &min_y, &max_y);
  gpu_ws_note_overhang_polygon(min_x, max_x);
  // Each half is judged by itself: a quad with one oversized triangle still draws the other.
  const bool ok_a = extent_ok(p.v[0], p.v[1], p.v[2]);
  const bool ok_b = p.n == 4 && extent_ok(p.v[1], p.v[2], p.v[3]);
  if (!ok_a && !ok_b) return;
  if (p.n == 4 && !p.tex && !p.shaded && try_fullscreen_quad(cmd, p.v)) return;
  // Widescreen placement before the offset.
  s32 xs[4], ys[4];
  for (int i = 0; i < p.n; ++i) xs[i] = p.v[i].x, ys[i] = p.v[i].y;
  if (p.n == 4) {
    if (p.tex) gpu_ws_ui_transform_quad(xs, ys);
    if (!(p.tex && p.shaded)) gpu_ws_backdrop_stretch_quad(xs, ys);
  }
  s32 sx0 = xs[0], sx1 = xs[0];
  for (int i = 1; i < p.n; ++i) sx0 = std::min(sx0, xs[i]), sx1 = std::max(sx1, xs[i]);
  // Taken from the already transformed span and applied equally to all vertices, so the shape is
  // kept.
  const s32 shift = gpu_ws_hud_shift(sx0, sx1 - sx0);
  V f[4];
  for (int i = 0; i < p.n; ++i) f[i] = V{xs[i] + shift + g_gpu.draw_offset_x, ys[i] + g_gpu.draw_offset_y};
  bounds(f, p.n, &min_x, &max_x, &min_y, &max_y);
  if (!area_ok(min_x, max_x, min_y, max_y)) return;
  if (p.n == 4) {
    // The shortcuts need the final positions, and each one that returns true replaces both
    // triangles.
    if (p.tex && !p.shaded && try_sprite_quad(cmd, p, f)) return;
    if (!p.tex && !p.shaded && (cmd[0] >> 25 & 1) && try_corner_quad(cmd, f)) return;
    // Placed after the area test, so only quads that may touch the draw area are recorded.
    if (p.shaded && !p.tex) capture_shaded_quad(p, f);
  }
  if (ok_a) draw_poly_triangle(cmd, op, p, f, 0, 1, 2);
  if (ok_b) draw_poly_triangle(cmd, op, p, f, 1, 2, 3);
}

void draw_line_cmd(const u32 *cmd, u32 op) {
  const bool shaded = (op & 0x10) != 0;
  // A shaded line has its second colour in word 2, which moves the second vertex to word 3.
  const V a = parse_vertex(cmd[1]), b = parse_vertex(cmd[shaded ? 3 : 2]);
  // The limit applies to the raw length, before the shift and the draw offset.
  if (!line_extent_ok(a.x, a.y, b.x, b.y)) return;
  const s32 shift = gpu_ws_hud_shift(std::min(a.x, b.x), std::abs(b.x - a.x));
  const s32 x0 = a.x + shift + g_gpu.draw_offset_x, y0 = a.y + g_gpu.draw_offset_y;
  const s32 x1 = b.x + shift + g_gpu.draw_offset_x, y1 = b.y + g_gpu.draw_offset_y;
  if (!area_ok(std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1))) return;
  set_semi(cmd[0]);
  set_dither(true);
  if (shaded)
    gr_draw_shaded_line(x0, y0, cmd[0] & 0xFFFFFF, x1, y1, cmd[2] & 0xFFFFFF);
  else
    gr_draw_line(x0, y0, x1, y1, cmd[0] & 0xFFFFFF);
}

void draw_rect_cmd(const u32 *cmd, u32 op) {
  const bool tex = (op & 4) != 0;
  // 0 takes the size from a command word; 1, 2 and 3 are fixed squares of 1, 8 and 16 pixels.
  const int size_code = (int)((op >> 3) & 3);
  V pos = parse_vertex(cmd[1]);
  const u32 uv = tex ? cmd[2] : 0;
  s32 w, h;
  if (size_code == 0) {
    // The size wraps at 1024 x 512: 1024 wide or 512 high draws nothing.
    const u32 size = cmd[tex ? 3 : 2];
    w = (s32)(size & 0x3FF);
    h = (s32)((size >> 16) & 0x1FF);
  } else {
    w = h = size_code == 1 ? 1 : size_code == 2 ? 8 : 16;
  }
  if (w == 0 || h == 0) return;
  // w stays the width in texels while draw_w is the width on screen, which the hooks may change.
  s32 x = pos.x, y = pos.y, draw_w = w;
  if (size_code == 0) {
    if (!tex) {
      gpu_ws_expand_fullscreen_rect(&x, &y, &draw_w, &h);
      gpu_ws_ui_transform_rect(&x, y, &draw_w, h);
    } else {
      gpu_ws_ui_transform_rect(&x, y, &draw_w, h);
    }
  } else if (size_code == 1) {
    gpu_ws_sprite_transform(&x, y, 1);
  } else {
    const s32 nw = gpu_ws_sprite_transform(&x, y, w);
    // A negative answer drops the sprite, and 0 leaves its width alone.
    if (nw < 0) return;
    if (nw > 0) draw_w = nw;
  }
  // Must follow the transforms, as it depends on the placed x and width.
  x += gpu_ws_hud_shift(x, draw_w);
  x += g_gpu.draw_offset_x;
  y += g_gpu.draw_offset_y;
  if (!area_ok(x, x + draw_w - 1, y, y + h - 1)) return;
  if (tex) set_modulation(cmd[0]);
  set_semi(cmd[0]);
  if (!tex) {
    gr_draw_flat_rect(x, y, draw_w, h, gpu_bgr555(cmd[0]));
    return;
  }
  const int u = (int)(uv & 255), v = (int)((uv >> 8) & 255);
  // Only a changed width needs the scaled call, which still covers the same w texels.
  if (draw_w == w)
    gr_draw_textured_rect(x, y, w, h, u, v, clut_x_of(uv), clut_y_of(uv), rect_texpage());
  else
    gr_draw_textured_rect_scaled(x, y, draw_w, h, u, v, u + w, v + h, clut_x_of(uv), clut_y_of(uv), current_texpage());
}

inline bool is_terminator(u32 w) {
  // Only these bits are compared, so 0x55555555 and 0x50005000 both end a polyline.
  return (w & 0xF000F000u) == 0x50005000u;
}

}  // namespace

// Everything below 0x40 is taken as a polygon, so callers must pass drawing opcodes only, with all
// words of the command present.
void gpu_exec_draw(const u32 *cmd, u32 opcode) {
  if (opcode < 0x40)
    draw_polygon(cmd, opcode);
  else if (opcode < 0x60)
    draw_line_cmd(cmd, opcode);
  else
    draw_rect_cmd(cmd, opcode);
}

void gpu_polyline_word(u32 word) {
  GpuRegs &g = g_gpu;
  if (g.gp0_state == GP0_POLYLINE_MONO) {
    // The end mark counts only after two vertices; before that the same bits are read as a
    // position.
    if (g.polyline_has_prev >= 2 && is_terminator(word)) {
      g.gp0_state = GP0_IDLE;
      return;
    }
    const V v = parse_vertex(word);
    const s32 x = v.x + g.draw_offset_x, y = v.y + g.draw_offset_y;
    // An overlong segment is skipped, but the previous point still moves on, so the next segment
    // starts at this vertex.
    if (g.polyline_has_prev >= 1 && line_extent_ok(g.polyline_prev_x, g.polyline_prev_y, x, y)) {
      set_dither(true);
      gr_draw_line(g.polyline_prev_x, g.polyline_prev_y, x, y, g.gp0_cmd_buf[0] & 0xFFFFFF);
    }
    g.polyline_prev_x = x;
    g.polyline_prev_y = y;
    if (g.polyline_has_prev < 2) ++g.polyline_has_prev;
    return;
  }
  // The shaded form steps through states: 0 waits for the first vertex, 1 for a colour, 2 for a
  // vertex, 3 for a colour or the end mark. After the start it alternates between 2 and 3.
  switch (g.polyline_has_prev) {
    case 0: {
      const V v = parse_vertex(word);
      g.polyline_prev_x = v.x + g.draw_offset_x;
      g.polyline_prev_y = v.y + g.draw_offset_y;
      g.polyline_prev_c = g.polyline_color;
      g.polyline_has_prev = 1;
      return;
    }
    case 2: {
      // No end-mark test here, because a position following a colour may hold the same bits.
      const V v = parse_vertex(word);
      const s32 x = v.x + g.draw_offset_x, y = v.y + g.draw_offset_y;
      if (line_extent_ok(g.polyline_prev_x, g.polyline_prev_y, x, y)) {
        set_dither(true);
        gr_draw_shaded_line(g.polyline_prev_x, g.polyline_prev_y, widen555(g.polyline_prev_c), x, y,
                            widen555(g.polyline_color));
      }
      g.polyline_prev_x = x;
      g.polyline_prev_y = y;
      g.polyline_prev_c = g.polyline_color;
      g.polyline_has_prev = 3;
      return;
    }
    default:
      if (g.polyline_has_prev == 3 && is_terminator(word)) {
        g.gp0_state = GP0_IDLE;
        return;
      }
      // Kept as 15 bits and widened again for drawing, so a channel of 255 comes back as 248.
      g.polyline_color = gpu_bgr555(word);
      g.polyline_has_prev = 2;
      return;
  }
}

extern "C" {

void gpu_texture_correction_set(int on) {
  s_texture_correction_enabled = on ? 1 : 0;
  gpu_pgxp_rederive_enable();
}
int gpu_texture_correction_enabled(void) {
  return s_texture_correction_enabled;
}
void gpu_pgxp_rederive_enable(void) {
  // Three features share the precise vertex tracking; it goes off only when none of them needs it.
  // Call this again after any of those switches changes.
  gpu_hook_pgxp_set_enabled(s_texture_correction_enabled || gpu_hook_geometry_correction_enabled() ||
                            gpu_ws_precise_nclip_switch());
}
u64 gpu_texture_correction_hits(void) {
  // Comes from the software renderer's own count, not from s_texcorr.
  return (u64)sw_perspective_triangle_count();
}
void gpu_texture_correction_stats(u64 *calls, u64 *applied, u64 *disabled, u64 *no_source, u64 *missing) {
  if (calls) *calls = s_texcorr[0];
  if (applied) *applied = s_texcorr[1];
  if (disabled) *disabled = s_texcorr[2];
  if (no_source) *no_source = s_texcorr[3];
  if (missing) *missing = s_texcorr[4];
}

void gpu_arm_shaded_quad_capture(void) {
  s_sq_cap_armed = 1;
  // Arming again discards the records of the previous capture.
  s_sq_cap_count = 0;
}
u32 gpu_get_shaded_quad_capture(GpuShadedQuadRecord **out) {
  s_sq_cap_armed = 0;
  // Points into the static buffer, which a later armed capture overwrites.
  if (out) *out = s_sq_cap_buf;
  return s_sq_cap_count;
}

int psx_mod_texture_banks_supported(void) {
  return gr_backend() == 1 && gpu_hook_texture_banks_supported();
}

}  // extern "C"
