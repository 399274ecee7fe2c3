/*
 * Turns GPU register fields, coordinates and colours into the numbers a graphics-card backend
 * draws with. The setters store what a primitive needs in an HwDrawState, the readers derive its
 * inputs from there, and hw_end_triangle drops what was meant for a single triangle. The rectangle
 * helpers treat VRAM as 1024 x 512 words and cut spans at its edges. The wide helpers scale native
 * pixels to surface pixels. All state belongs to the caller.
 */
#include "gpu/renderers/gpu_hw_common.h"

#include <algorithm>
#include <cmath>

#include "gpu/gpu_ws_backdrop.h"

// Grows to a bounding box, so it can also cover pixels that were never added. An inverted
// rectangle is ignored.
void HwRect::add(int ax1, int ay1, int ax2, int ay2) {
  if (ax1 > ax2 || ay1 > ay2) return;
  // The first rectangle replaces the empty one; a union with the default x1 = 0, y1 = 0 would
  // stretch the box to the VRAM origin.
  if (!valid) {
    *this = HwRect{ax1, ay1, ax2, ay2, true};
    return;
  }
  x1 = std::min(x1, ax1);
  y1 = std::min(y1, ay1);
  x2 = std::max(x2, ax2);
  y2 = std::max(y2, ay2);
}

void hw_state_reset(HwDrawState &s) {
  s = HwDrawState{};
}

void hw_set_semi_transparency(HwDrawState &s, int enabled, int mode) {
  s.semi_en = enabled ? 1 : 0;
  s.semi_mode = mode & 3;
}

void hw_set_color_modulation(HwDrawState &s, int r, int g, int b, int raw) {
  s.mod_r = r & 255;
  s.mod_g = g & 255;
  s.mod_b = b & 255;
  s.mod_raw = raw ? 1 : 0;
}

void hw_set_precise_triangle(HwDrawState &s, int enabled, int x0, int y0, int x1, int y1, int x2, int y2) {
  s.pc_valid = enabled != 0;
  // Switching off leaves the old positions in place, so pc_x and pc_y count only while pc_valid is
  // set.
  if (!s.pc_valid) return;
  const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
  for (int i = 0; i < 3; ++i) {
    s.pc_x[i] = (float)xs[i] / 65536.0f;
    s.pc_y[i] = (float)ys[i] / 65536.0f;
  }
}

void hw_set_perspective_triangle(HwDrawState &s, int enabled, float w0, float w1, float w2) {
  // One weight at or below zero refuses all three. They are stored even so, and only pq_valid
  // tells whether they count.
  s.pq_valid = enabled && w0 > 0.0f && w1 > 0.0f && w2 > 0.0f;
  s.pq[0] = w0;
  s.pq[1] = w1;
  s.pq[2] = w2;
}

int hw_prim_semi(const HwDrawState &s) {
  return s.semi_en ? s.semi_mode : -1;
}

void hw_vertex_positions(const HwDrawState &s, const int *x, const int *y, float *fx, float *fy) {
  for (int i = 0; i < 3; ++i) {
    fx[i] = s.pc_valid ? s.pc_x[i] : (float)x[i];
    fy[i] = s.pc_valid ? s.pc_y[i] : (float)y[i];
  }
}

void hw_modulation_rgb(const HwDrawState &s, float (*rgb)[3]) {
  for (int i = 0; i < 3; ++i) {
    rgb[i][0] = (float)s.mod_r / 255.0f;
    rgb[i][1] = (float)s.mod_g / 255.0f;
    rgb[i][2] = (float)s.mod_b / 255.0f;
  }
}

void hw_end_triangle(HwDrawState &s) {
  s.pc_valid = false;
  s.pq_valid = false;
}

HwPage hw_decode_page(u16 texpage) {
  const int d = (texpage >> 7) & 3;
  // 0x0115 gives x = 5 * 64 = 320, y = 256 and depth 2.
  return HwPage{(texpage & 15) * 64, ((texpage >> 4) & 1) * 256, d == 3 ? 2 : d};
}

bool hw_samples_drawn(const HwRect &drawn, const HwPage &p, u16 clut_x, u16 clut_y) {
  if (!drawn.valid) return false;
  const int cols = p.depth == 0 ? 64 : p.depth == 1 ? 128 : 256;
  // A 15-bit page at x = 960 covers 960..1023 in the first part and 0..191 in the second. Without
  // a wrap the second part ends below 0 and is skipped.
  for (int part = 0; part < 2; ++part) {
    // Pages reach past column 1023 only for the last pages: their wrap.
    const int x1 = part == 0 ? p.x : 0, x2 = part == 0 ? std::min(p.x + cols - 1, 1023) : p.x + cols - 1 - 1024;
    if (x2 >= x1 && drawn.overlaps(x1, p.y, x2, p.y + 255)) return true;
  }
  if (p.depth == 2) return false;
  const int n = p.depth == 0 ? 16 : 256, cx = clut_x & 1023, cy = clut_y & 511;
  // The CLUT is one row and wraps too: 256 entries at x = 896 cover 896..1023 and 0..127.
  return drawn.overlaps(cx, cy, std::min(cx + n - 1, 1023), cy) ||
         (cx + n > 1024 && drawn.overlaps(0, cy, cx + n - 1 - 1024, cy));
}

void hw_final_limits(int lo, int hi, int *out_lo, int *out_hi) {
  if ((lo >> 8) == (hi >> 8)) {
    *out_lo = lo & 255;
    *out_hi = hi & 255;
  } else {
    *out_lo = 0;
    *out_hi = 255;
  }
}

void hw_rect_axis(int *a0, int *a1, int *lim_lo, int *lim_hi) {
  int lo = std::min(*a0, *a1), hi = std::max(*a0, *a1);
  if (*a1 > *a0 && lo < hi)
    --hi;
  else if (*a1 < *a0 && lo < hi)
    ++lo;
  hw_final_limits(lo, hi, lim_lo, lim_hi);
  if (*a1 < *a0) ++*a0, ++*a1;
}

void hw_c15_rgb(u16 c, float *rgb) {
  for (int i = 0; i < 3; ++i) rgb[i] = (float)(((c >> (5 * i)) & 31) * 8) / 255.0f;
}

void hw_c24_rgb(u32 c, float *rgb) {
  for (int i = 0; i < 3; ++i) rgb[i] = (float)((c >> (8 * i)) & 255) / 255.0f;
}

// From (2, 5) to (6, 5) the quad spans x 2..7 and y 5..6, which covers five pixels.
void hw_line_quad(int x0, int y0, int x1, int y1, HwLineQuad *q) {
  const float ax = (float)x0 + 0.5f, ay = (float)y0 + 0.5f, bx = (float)x1 + 0.5f, by = (float)y1 + 0.5f;
  const float dx = bx - ax, dy = by - ay;
  float sx, sy, ex, ey, nx, ny;  // start, end and the half-thickness offset
  if (std::fabs(dx) >= std::fabs(dy)) {
    // A single point has dx = 0 and comes here too, giving a one-pixel square.
    const float o = dx < 0.0f ? -0.5f : 0.5f, g = dx != 0.0f ? dy * o / dx : 0.0f;
    sx = ax - o, sy = ay - g, ex = bx + o, ey = by + g;
    nx = 0.0f, ny = 0.5f;
  } else {
    // dy cannot be 0 here, as its size exceeds that of dx.
    const float g = dy < 0.0f ? -0.5f : 0.5f, o = dx * g / dy;
    sx = ax - o, sy = ay - g, ex = bx + o, ey = by + g;
    nx = 0.5f, ny = 0.0f;
  }
  // Corners 1 and 2 return as 3 and 4: the triangles share that diagonal.
  const float side[6] = {-1, -1, 1, -1, 1, 1};
  const int end[6] = {0, 1, 0, 1, 0, 1};
  for (int k = 0; k < 6; ++k) {
    q->x[k] = (end[k] ? ex : sx) + side[k] * nx;
    q->y[k] = (end[k] ? ey : sy) + side[k] * ny;
    q->end[k] = end[k];
  }
}

// Needs start below size and n at most size, or the second piece could run past the edge too. 100
// from 1000 on 1024 gives 24 at 1000 and 76 at 0.
int hw_wrap_pieces(int start, int n, int size, int *at, int *len) {
  if (start + n <= size) {
    at[0] = start, len[0] = n;
    return 1;
  }
  at[0] = start, len[0] = size - start;
  at[1] = 0, len[1] = n - (size - start);
  return 2;
}

int hw_vram_wrap_rects(int x, int y, int w, int h, int (*out)[4]) {
  if (w < 1 || h < 1) return 0;
  int ax[2], aw[2], ay[2], ah[2];
  const int nx = hw_wrap_pieces(x & 1023, std::min(w, 1024), 1024, ax, aw);
  const int ny = hw_wrap_pieces(y & 511, std::min(h, 512), 512, ay, ah);
  int n = 0;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      out[n][0] = ax[i], out[n][1] = ay[j], out[n][2] = aw[i], out[n][3] = ah[j];
      ++n;
    }
  return n;
}

namespace {

// The cut points of [0, n) at two bounds, in order (those inside it).
int cuts(int n, int b1, int b2, int *out) {
  const int lo = std::min(b1, b2), hi = std::max(b1, b2);
  int k = 0;
  out[k++] = 0;
  if (lo > 0 && lo < n) out[k++] = lo;
  // Equal bounds give one cut, since a second would make an empty piece.
  if (hi > 0 && hi < n && hi != lo) out[k++] = hi;
  out[k++] = n;
  return k;
}

}  // namespace

// With w = 100, sx = 1000 and dx = 950 the columns are cut at 24 and 74, giving widths 24, 50 and
// 26.
int hw_copy_pieces(int sx, int sy, int dx, int dy, int w, int h, HwCopyPiece *out) {
  int cols[4], rows[4];
  const int nc = cuts(w, 1024 - sx, 1024 - dx, cols), nr = cuts(h, 512 - sy, 512 - dy, rows);
  int n = 0;
  for (int r = 0; r + 1 < nr; ++r)
    for (int c = 0; c + 1 < nc; ++c)
      out[n++] = HwCopyPiece{cols[c], rows[r], cols[c + 1] - cols[c], rows[r + 1] - rows[r]};
  return n;
}

void hw_texture_window(u32 word, int *tw) {
  for (int i = 0; i < 4; ++i) tw[i] = (int)((word >> (5 * i)) & 31);
}

void hw_wide_set_view(HwWide &w, int enabled, int shift, int pad_left, int pad_right, void (*flush)(void)) {
  // A disabled view becomes all zeros whatever the other arguments hold, so disabling twice does
  // not flush twice.
  const int e = enabled ? 1 : 0, sh = e ? shift : 0, l = e ? pad_left : 0, r = e ? pad_right : 0;
  if (e == w.view_enabled && sh == w.view_shift && l == w.pad_left && r == w.pad_right) return;
  // Must run before the fields change, while w still describes the old view.
  flush();
  w.view_enabled = e;
  w.view_shift = sh;
  w.pad_left = l;
  w.pad_right = r;
}

float hw_wide_x_shift(const HwWide &w) {
  return (float)(w.view_shift + w.offset - w.cur_base);
}

float hw_wide_stretch(const HwWide &w, bool precise, bool textured, float x_lo, float x_hi, float *centre) {
  float factor = 0;
  *centre = 0;
  if (w.cur < 0 || precise ||
      !gpu_ws_backdrop_stretch(w.w, w.offset, w.cur_base, textured ? 1 : 0, x_lo, x_hi, &factor, centre))
    return 0;
  return factor;
}

// Width 426 with insets of 53 at scale 2 gives x = 106 and 640 columns; insets that meet give 0.
void hw_wide_clip_columns(int width, int pad_left, int pad_right, int scale, int *x, int *n) {
  *x = pad_left * scale;
  *n = std::max(0, (width - pad_left - pad_right) * scale);
}

bool hw_wide_rows(int scale, int y, int h, int *first, int *end) {
  *first = std::max(y * scale, 0);
  *end = std::min((y + h) * scale, 512 * scale);
  return *first < *end;
}

bool hw_wide_margin_spans(int scale, int width, int margin, int flags, int (*spans)[2]) {
  const int M = margin * scale, T = width * scale;
  // Here spans stays unwritten, so the caller must check the result first.
  if (M <= 0 || 2 * M >= T) return false;
  spans[0][0] = 0;
  spans[0][1] = (flags & 1) ? M : 0;
  spans[1][0] = T - M;
  spans[1][1] = (flags & 2) ? M : 0;
  return true;
}
