// VRAM operations of the software backend: fill, copy, single pixels, bulk
// transfers (all wrapping at the VRAM edges and bypassing the draw state),
// and the display read-outs.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <emmintrin.h>

#include "gpu/renderers/gpu_sw_renderer_internal.h"

namespace {

// n pixels of one value, eight per store (a full-screen fill at 4x is over a
// million pixels).
void fill_pixels(u16 *p, int n, u16 value) {
  const __m128i v = _mm_set1_epi16((short)value);
  int i = 0;
  for (; i + 8 <= n; i += 8) _mm_storeu_si128((__m128i *)(p + i), v);
  for (; i < n; ++i) p[i] = value;
}

// The s x s block of the scaled surface behind VRAM pixel (x, y).
void hr_block(int x, int y, u16 value) {
  const int s = g_sw.scale;
  for (int r = 0; r < s; ++r) {
    u16 *row = g_sw.hr + (size_t)((s * y + r) % g_sw.hr_h) * g_sw.hr_w;
    for (int c = 0; c < s; ++c) row[(s * x + c) % g_sw.hr_w] = value;
  }
}

// Rebuilds the whole scaled surface from VRAM.
void hr_rebuild() {
  const int s = g_sw.scale;
  std::vector<u16> line;
  try {
    line.resize((size_t)g_sw.hr_w);
  } catch (...) {
    line.clear();
  }
  for (int y = 0; y < 512; ++y) {
    const u16 *src = g_sw.vram + (size_t)y * 1024;
    if (line.empty()) {
      for (int x = 0; x < 1024; ++x) hr_block(x, y, src[x]);
      continue;
    }
    for (int x = 0; x < 1024; ++x)
      for (int c = 0; c < s; ++c) line[(size_t)(s * x + c)] = src[x];
    for (int r = 0; r < s; ++r)
      std::memcpy(g_sw.hr + (size_t)(s * y + r) * g_sw.hr_w, line.data(), (size_t)g_sw.hr_w * sizeof(u16));
  }
}

}  // namespace

extern "C" {

void sw_fill_rect(int x, int y, int w, int h, u16 value) {
  if (!g_sw.vram || w <= 0 || h <= 0) return;
  x &= 1023;
  y &= 511;
  for (int i = 0; i < h; ++i) {
    u16 *row = g_sw.vram + (size_t)((y + i) & 511) * 1024;
    const int first = std::min(w, 1024 - x);
    fill_pixels(row + x, first, value);
    for (int j = first; j < w; ++j) row[(x + j) & 1023] = value;
  }
  gpu_vram_dirty_mark_rect(x, y, w, h);
  if (!g_sw.hr) return;
  const int s = g_sw.scale, sw = s * w, sx = s * x;
  for (int i = 0; i < s * h; ++i) {
    u16 *row = g_sw.hr + (size_t)((s * y + i) % g_sw.hr_h) * g_sw.hr_w;
    if (sx + sw <= g_sw.hr_w) {
      fill_pixels(row + sx, sw, value);
    } else {
      for (int j = 0; j < sw; ++j) row[(sx + j) % g_sw.hr_w] = value;
    }
  }
}

void sw_copy_rect(int src_x, int src_y, int dst_x, int dst_y, int w, int h) {
  if (!g_sw.vram || w <= 0 || h <= 0) return;
  w = std::min(w, 1024);
  const int s = g_sw.scale;
  const u16 setm = g_sw.mask_set_bit ? 0x8000 : 0;
  const bool check = g_sw.mask_check_bit != 0;
  u16 line[1024];
  // Staging for the scaled rows of one source row: s rows of s*w pixels.
  u16 *stage = g_sw.hr ? (u16 *)std::malloc((size_t)s * s * w * sizeof(u16)) : nullptr;
  for (int n = 0; n < h; ++n) {
    const int sy = (src_y + n) & 511, dy = (dst_y + n) & 511;
    const u16 *srow = g_sw.vram + (size_t)sy * 1024;
    for (int j = 0; j < w; ++j) line[j] = srow[(src_x + j) & 1023];
    if (stage) {
      for (int r = 0; r < s; ++r) {
        const u16 *hrow = g_sw.hr + (size_t)((s * sy + r) % g_sw.hr_h) * g_sw.hr_w;
        for (int j = 0; j < w; ++j) {
          const int col = s * ((src_x + j) & 1023);
          for (int c = 0; c < s; ++c) stage[(size_t)r * s * w + (size_t)j * s + c] = hrow[(col + c) % g_sw.hr_w];
        }
      }
    }
    u16 *drow = g_sw.vram + (size_t)dy * 1024;
    for (int j = 0; j < w; ++j) {
      const int dx = (dst_x + j) & 1023;
      if (check && (drow[dx] & 0x8000)) continue;
      drow[dx] = (u16)(line[j] | setm);
      if (!stage) continue;
      for (int r = 0; r < s; ++r) {
        u16 *hrow = g_sw.hr + (size_t)((s * dy + r) % g_sw.hr_h) * g_sw.hr_w;
        for (int c = 0; c < s; ++c)
          hrow[(s * dx + c) % g_sw.hr_w] = (u16)(stage[(size_t)r * s * w + (size_t)j * s + c] | setm);
      }
    }
    if (g_psx_vram_dirty_tracking) gpu_vram_dirty_mark_row_impl((u32)dy);
  }
  std::free(stage);
}

void sw_vram_write(int x, int y, u16 value) {
  if (!g_sw.vram) return;
  x &= 1023;
  y &= 511;
  g_sw.vram[(size_t)y * 1024 + x] = value;
  if (g_psx_vram_dirty_tracking) gpu_vram_dirty_mark_row_impl((u32)y);
  if (g_sw.hr) hr_block(x, y, value);
}

u16 sw_vram_read(int x, int y) {
  return g_sw.vram ? g_sw.vram[(size_t)(y & 511) * 1024 + (x & 1023)] : 0;
}

void sw_vram_transfer_in(int x, int y, int w, int h, const u16 *src) {
  if (!src || !g_sw.vram || w <= 0 || h <= 0) return;
  if (x == 0 && y == 0 && w == 1024 && h == 512) {
    if (src != g_sw.vram) std::memcpy(g_sw.vram, src, 1024u * 512u * sizeof(u16));  // restore refills in place
    gpu_vram_dirty_mark_all();
    if (g_sw.hr) hr_rebuild();
    return;
  }
  const int bx = x & 1023, by = y & 511;
  if (!g_sw.hr && bx + w <= 1024 && by + h <= 512) {
    for (int i = 0; i < h; ++i)
      std::memcpy(g_sw.vram + (size_t)(by + i) * 1024 + bx, src + (size_t)i * w, (size_t)w * sizeof(u16));
    gpu_vram_dirty_mark_rect(bx, by, w, h);
    return;
  }
  for (int i = 0; i < h; ++i) {
    const int row = (y + i) & 511;
    for (int j = 0; j < w; ++j) {
      const int col = (x + j) & 1023;
      const u16 v = src[(size_t)i * w + j];
      g_sw.vram[(size_t)row * 1024 + col] = v;
      if (g_sw.hr) hr_block(col, row, v);
    }
    if (g_psx_vram_dirty_tracking) gpu_vram_dirty_mark_row_impl((u32)row);
  }
}

void sw_vram_transfer_out(int x, int y, int w, int h, u16 *dst) {
  if (!dst || !g_sw.vram || w <= 0 || h <= 0) return;
  for (int i = 0; i < h; ++i) {
    const u16 *row = g_sw.vram + (size_t)((y + i) & 511) * 1024;
    for (int j = 0; j < w; ++j) dst[(size_t)i * w + j] = row[(x + j) & 1023];
  }
}

int sw_render_display(u32 *dst, int pitch, int capacity, int x, int y, int w, int h) {
  if (!dst || !g_sw.vram || w <= 0 || h <= 0) return 0;
  h = gr_rows_that_fit(pitch, capacity, w, h);
  for (int i = 0; i < h; ++i) {
    u32 *out = (u32 *)((u8 *)dst + (size_t)i * pitch);
    const u16 *row = g_sw.vram + (size_t)((y + i) & 511) * 1024;
    for (int j = 0; j < w; ++j) out[j] = gr_readout_pixel(row[(x + j) & 1023]);
  }
  return w * h;
}

int sw_render_display_hires(u32 *dst, int pitch, int capacity, int x, int y, int w, int h) {
  if (!g_sw.hr) return sw_render_display(dst, pitch, capacity, x, y, w, h);
  if (!dst || w <= 0 || h <= 0) return 0;
  const int s = g_sw.scale;
  const int rows = gr_rows_that_fit(pitch, capacity, s * w, s * h);
  for (int i = 0; i < rows; ++i) {
    u32 *out = (u32 *)((u8 *)dst + (size_t)i * pitch);
    const u16 *row = g_sw.hr + (size_t)(((s64)s * y + i) % g_sw.hr_h + g_sw.hr_h) % g_sw.hr_h * g_sw.hr_w;
    for (int j = 0; j < s * w; ++j)
      out[j] = gr_readout_pixel(row[(((s64)s * x + j) % g_sw.hr_w + g_sw.hr_w) % g_sw.hr_w]);
  }
  return s * w * rows;
}

}  // extern "C"
