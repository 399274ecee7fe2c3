// Widened surfaces of native-wide mode: up to four, keyed by the VRAM x of the
// frame buffer each one widens, with side margins of g_wide_off columns.
#include <algorithm>

#include "gpu/renderers/gpu_sw_renderer_internal.h"

namespace {
// Rows [r0, r1) of the surface covering native rows y .. y + h - 1.
void wide_rows(int y, int h, int *r0, int *r1) {
  // A native row covers s surface rows: at scale 2, y 100 and h 50 give rows 200 up to 300.
  // Clamping to the 512 * s rows keeps fills inside the allocation, and a band wholly outside
  // leaves r0 >= r1, so the callers' loops do nothing.
  const int s = g_sw.scale;
  *r0 = std::max(0, s * y);
  *r1 = std::min(512 * s, s * (y + h));
}
}  // namespace

void sw_wide_free_all() {
  for (int i = 0; i < 4; ++i) {
    sw_free_surface(g_sw.wide_surf[i]);
    g_sw.wide_surf[i] = nullptr;
    g_sw.wide_base[i] = -1;
  }
  // wide_cur points into one of the surfaces just freed, so it must go too; tiles are then dropped
  // until sw_wide_set_target runs again.
  g_sw.wide_cur = nullptr;
}

// Looks for an existing surface first, so a key never occupies two slots. With create set it takes
// the first empty slot, and returns null when the mode is off, all four slots are taken or the
// allocation fails.
u16 *sw_wide_surf_for(int key, bool create) {
  if (g_sw.wide_w < 1) return nullptr;
  for (int i = 0; i < 4; ++i)
    if (g_sw.wide_surf[i] && g_sw.wide_base[i] == key) return g_sw.wide_surf[i];
  if (!create) return nullptr;
  for (int i = 0; i < 4; ++i) {
    if (g_sw.wide_surf[i]) continue;
    const int s = g_sw.scale;
    g_sw.wide_surf[i] = sw_alloc_surface((size_t)s * g_sw.wide_w * s * 512);
    if (!g_sw.wide_surf[i]) return nullptr;
    g_sw.wide_base[i] = key;
    return g_sw.wide_surf[i];
  }
  return nullptr;
}

extern "C" {

void sw_wide_configure(int width, int margin) {
  if (width < 1) {
    sw_wide_free_all();
    g_sw.wide_w = 0;
    g_sw.wide_off = 0;
    return;
  }
  // Surface size and row stride depend on the width, so old surfaces cannot be kept across a
  // change. A new margin alone keeps them and their pixels.
  if (width != g_sw.wide_w) sw_wide_free_all();
  g_sw.wide_w = width;
  g_sw.wide_off = margin;
}

// Disabling zeroes the shift as well, because sw_wide_emit_tile adds it without testing
// view_enabled.
void sw_wide_set_view(int enabled, int shift, int pad_left, int pad_right) {
  g_sw.view_enabled = enabled ? 1 : 0;
  g_sw.view_shift = enabled ? shift : 0;
  g_sw.view_pad_left = enabled ? pad_left : 0;
  g_sw.view_pad_right = enabled ? pad_right : 0;
}

void sw_wide_set_target(int key) {
  g_sw.wide_cur_base = key;
  g_sw.wide_cur = sw_wide_surf_for(key, true);
}

void sw_wide_disable_target(void) {
  g_sw.wide_cur = nullptr;
}

void sw_wide_clear(int key, int y, int h, u16 colour) {
  u16 *surf = sw_wide_surf_for(key, true);
  if (!surf) return;
  const int w = g_sw.scale * g_sw.wide_w;
  int r0, r1;
  wide_rows(y, h, &r0, &r1);
  for (int r = r0; r < r1; ++r) std::fill(surf + (size_t)r * w, surf + (size_t)(r + 1) * w, colour);
}

void sw_wide_clear_margins(int key, int y, int h, u16 colour, int sides) {
  u16 *surf = sw_wide_surf_for(key, true);
  if (!surf) return;
  const int w = g_sw.scale * g_sw.wide_w, m = g_sw.scale * g_sw.wide_off;
  // Both margins must leave some middle columns. With scale 2, width 400 and margin 40, w is 800
  // and m is 80, so bit 0 of sides fills columns 0 to 79 and bit 1 fills 720 to 799.
  if (m <= 0 || 2 * m >= w) return;
  int r0, r1;
  wide_rows(y, h, &r0, &r1);
  for (int r = r0; r < r1; ++r) {
    u16 *row = surf + (size_t)r * w;
    if (sides & 1) std::fill(row, row + m, colour);
    if (sides & 2) std::fill(row + w - m, row + w, colour);
  }
}

int sw_render_wide_display(u32 *dst, int pitch, int key, int y, int h) {
  const u16 *surf = sw_wide_surf_for(key, false);
  const int s = g_sw.scale, w = s * g_sw.wide_w;
  if (!surf || !dst || w <= 0 || h <= 0) return 0;
  for (int i = 0; i < s * h; ++i) {
    // Rows past either end repeat the nearest surface row, so the output always has s * h rows.
    const int r = std::clamp(s * y + i, 0, 512 * s - 1);
    u32 *out = (u32 *)((u8 *)dst + (size_t)i * pitch);
    const u16 *row = surf + (size_t)r * w;
    for (int j = 0; j < w; ++j) out[j] = gr_readout_pixel(row[j]);
  }
  return w * s * h;
}

int sw_wide_dump_full(u32 *dst, int capacity, int *w_out, int *h_out, int key) {
  const u16 *surf = sw_wide_surf_for(key, false);
  const int s = g_sw.scale, w = s * g_sw.wide_w, h = 512 * s;
  // capacity counts pixels, not bytes. On failure w_out and h_out stay unwritten.
  if (!surf || !dst || w <= 0 || (s64)capacity < (s64)w * h) return 0;
  for (size_t i = 0; i < (size_t)w * h; ++i) dst[i] = gr_readout_pixel(surf[i]);
  if (w_out) *w_out = w;
  if (h_out) *h_out = h;
  return w * h;
}

int sw_wide_width(void) {
  return g_sw.wide_w;
}

void sw_wide_emit_tile(int band_y, int x, int y, int u, int v, u16 clut_x, u16 clut_y, u16 texpage, u32 colour,
                       int semi, int mode, int raw) {
  if (!g_sw.wide_cur) return;
  sw_set_color_modulation((int)(colour & 255), (int)((colour >> 8) & 255), (int)((colour >> 16) & 255), raw);
  sw_set_semi_transparency(semi, mode);
  const int s = g_sw.scale;
  const TexCtx tex = sw_tex_ctx(texpage, clut_x, clut_y);
  const int mr = raw ? 128 : g_sw.mod_r, mg = raw ? 128 : g_sw.mod_g, mb = raw ? 128 : g_sw.mod_b;
  // Moves x from VRAM to surface columns: with scale 2, x 330, shift 0, margin 40 and base 320, x0
  // is 2 * 50 = 100.
  const int w = s * g_sw.wide_w, x0 = s * (x + g_sw.view_shift + g_sw.wide_off - g_sw.wide_cur_base), y0 = s * y;
  // Clips to the 240 native rows from band_y, so a tile cannot spill into rows outside its band.
  const int rmin = std::max(0, s * band_y), rmax = std::min(512 * s, s * (band_y + 240));
  for (int j = 0; j < 16 * s; ++j) {
    const int r = y0 + j;
    if (r < rmin || r >= rmax) continue;
    for (int i = 0; i < 16 * s; ++i) {
      const int c = x0 + i;
      if (c < 0 || c >= w) continue;
      // Each texel fills an s by s block, and coordinates wrap at 256: u 250 plus 10 reads column
      // 4.
      sw_plot_texel(g_sw.wide_cur + (size_t)r * w + c, sw_texel_fetch(tex, (u + i / s) & 255, (v + j / s) & 255), mr,
                    mg, mb);
    }
  }
}

}  // extern "C"
