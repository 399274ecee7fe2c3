// What the backends that draw on a graphics card share: VRAM rectangles,
// texture-page and CLUT decoding with the sampling hazard against an area
// drawn on the card, texel limits, vertex colours and wrapped spans.
#ifndef MORV_GPU_RENDERERS_GPU_HW_COMMON_H
#define MORV_GPU_RENDERERS_GPU_HW_COMMON_H

#include "core/cpu_state.h"

// A VRAM rectangle, inclusive; `valid` false when empty.
struct HwRect {
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  bool valid = false;
  void add(int ax1, int ay1, int ax2, int ay2);
  bool overlaps(int ax1, int ay1, int ax2, int ay2) const {
    return valid && ax1 <= x2 && ax2 >= x1 && ay1 <= y2 && ay2 >= y1;
  }
  bool inside(const HwRect &o) const { return x1 >= o.x1 && x2 <= o.x2 && y1 >= o.y1 && y2 <= o.y2; }
};

// The render state a graphics-card backend mirrors from the GPU: drawing
// area, semi-transparency, mask bits, texture window, modulation, filter and
// the sub-pixel positions and perspective weights of the next triangle.
struct HwDrawState {
  int area_x1 = 0, area_y1 = 0, area_x2 = 1023, area_y2 = 511;
  int semi_en = 0, semi_mode = 0;
  int mask_set = 0, mask_check = 0;
  int tw[4] = {};  // mask x, mask y, offset x, offset y
  int mod_r = 128, mod_g = 128, mod_b = 128, mod_raw = 0;
  int tex_filter = 0;
  bool pc_valid = false;
  float pc_x[3] = {}, pc_y[3] = {};
  bool pq_valid = false;
  float pq[3] = {};
};
// The power-on state.
void hw_state_reset(HwDrawState &s);
void hw_set_semi_transparency(HwDrawState &s, int enabled, int mode);
void hw_set_color_modulation(HwDrawState &s, int r, int g, int b, int raw);
// Vertex positions in 1/65536 pixel for the next triangle.
void hw_set_precise_triangle(HwDrawState &s, int enabled, int x0, int y0, int x1, int y1, int x2, int y2);
// Perspective weights for the next triangle; taken only when all are positive.
void hw_set_perspective_triangle(HwDrawState &s, int enabled, float w0, float w1, float w2);
// The semi-transparency mode of the next primitive, -1 when opaque.
int hw_prim_semi(const HwDrawState &s);
// A triangle's vertex positions: the sub-pixel ones when set, else x, y.
void hw_vertex_positions(const HwDrawState &s, const int *x, const int *y, float *fx, float *fy);
// The modulation colour over 255 for three vertices.
void hw_modulation_rgb(const HwDrawState &s, float (*rgb)[3]);
// A drawn triangle uses up its sub-pixel positions and perspective weights.
void hw_end_triangle(HwDrawState &s);

// Texture page attribute: base x, base y and depth (3 reads as 15-bit).
struct HwPage {
  int x, y, depth;
};
HwPage hw_decode_page(u16 texpage);

// True when a primitive sampling page `p` (and, below 15 bits, the CLUT at
// clut_x, clut_y) reads pixels inside `drawn`.
bool hw_samples_drawn(const HwRect &drawn, const HwPage &p, u16 clut_x, u16 clut_y);

// Limits 0..255 when the range lo..hi crosses a 256 block, else both AND 255.
void hw_final_limits(int lo, int hi, int *out_lo, int *out_hi);
// Limits of one axis of a rectangle's texel span a0..a1 (far end exclusive);
// a mirrored axis samples a1 + 1 .. a0, so both its ends are raised by 1.
void hw_rect_axis(int *a0, int *a1, int *lim_lo, int *lim_hi);

// A 15-bit colour's channels as 8-bit values (c << 3), over 255.
void hw_c15_rgb(u16 c, float *rgb);
// A 24-bit colour 0xBBGGRR's channels over 255.
void hw_c24_rgb(u32 c, float *rgb);

// A line as a quad one VRAM pixel thick reaching half a pixel past both end
// points along its major axis (the console draws both end points): the six
// corners of its two triangles, each with the end point (0 or 1) whose
// colour it takes.
struct HwLineQuad {
  float x[6], y[6];
  int end[6];
};
void hw_line_quad(int x0, int y0, int x1, int y1, HwLineQuad *q);

// Pieces of a span [0, n) at `start` on an axis of `size` that wraps:
// start positions and lengths, at most 2; returns their number.
int hw_wrap_pieces(int start, int n, int size, int *at, int *len);

// The pieces of a w x h VRAM rectangle at (x, y) that wraps at both edges
// (sizes cut to the VRAM's): x, y, w, h each; returns their number (<= 4).
int hw_vram_wrap_rects(int x, int y, int w, int h, int (*out)[4]);

// A piece of a VRAM copy: its offset in the copy and its size.
struct HwCopyPiece {
  int j, i, w, h;
};
// Splits a copy of w x h from (sx, sy) to (dx, dy) so that no piece crosses
// a VRAM edge at its source or its destination; returns the pieces (<= 9).
int hw_copy_pieces(int sx, int sy, int dx, int dy, int w, int h, HwCopyPiece *out);

// The texture window word's four 5-bit fields: mask x, mask y, offset x, offset y.
void hw_texture_window(u32 word, int *tw);

// The native-wide state a graphics-card backend keeps beside its surface
// slots, in native pixels: the surface width and the margin on each side,
// the slot drawn into (-1 none) with its frame buffer's VRAM x, and the view
// (shift and the insets that clip its columns).
struct HwWide {
  int w = 0, offset = 0;
  int cur = -1, cur_base = 0;
  int view_enabled = 0, view_shift = 0, pad_left = 0, pad_right = 0;
};
// Takes the view a wide_set_view call asks for (all 0 when disabled),
// calling `flush` first when it differs from the one in force.
void hw_wide_set_view(HwWide &w, int enabled, int shift, int pad_left, int pad_right, void (*flush)(void));
// The x added to a VRAM x drawn into the current surface.
float hw_wide_x_shift(const HwWide &w);
// The backdrop stretch of a primitive drawn into the current surface, whose
// x lie within x_lo..x_hi: its factor (0 none) and centre. Sub-pixel
// (`precise`) vertices are never stretched.
float hw_wide_stretch(const HwWide &w, bool precise, bool textured, float x_lo, float x_hi, float *centre);
// The columns of a surface `width` native pixels wide between the view's
// insets, at `scale`: first column and count.
void hw_wide_clip_columns(int width, int pad_left, int pad_right, int scale, int *x, int *n);

// Rows [first, end) of a native-wide surface at `scale` (512 rows native)
// covering native rows y .. y + h - 1; false when none remain.
bool hw_wide_rows(int scale, int y, int h, int *first, int *end);
// The margin columns of a surface `width` native pixels wide at `scale`
// that `flags` asks for (bit 0 left, bit 1 right) as (x, width) spans, an
// unwanted side with width 0; false when the margins leave no centre.
bool hw_wide_margin_spans(int scale, int width, int margin, int flags, int (*spans)[2]);

#endif
