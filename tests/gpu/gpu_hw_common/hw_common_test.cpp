// The helpers the graphics-card backends share: texture-page decoding, the
// sampling hazard against an area drawn on the card, rectangle texel limits
// and the split of VRAM copies at the edges.
#include <gtest/gtest.h>

#include "gpu/renderers/gpu_hw_common.h"

namespace {

HwRect rect(int x1, int y1, int x2, int y2) {
  HwRect r;
  r.add(x1, y1, x2, y2);
  return r;
}

TEST(HwCommon, PageAttributeDecodes) {
  // Bits 0-3: x in 64-pixel steps, bit 4: y 0 or 256, bits 7-8: depth.
  const struct {
    u16 attr;
    int x, y, depth;
  } cases[] = {{0x0000, 0, 0, 0}, {0x001F, 960, 256, 0}, {0x0085, 320, 0, 1}, {0x0112, 128, 256, 2}, {0x0183, 192, 0, 2}};
  for (const auto &c : cases) {
    const HwPage p = hw_decode_page(c.attr);
    EXPECT_EQ(p.x, c.x) << c.attr;
    EXPECT_EQ(p.y, c.y) << c.attr;
    EXPECT_EQ(p.depth, c.depth) << c.attr;
  }
}

TEST(HwCommon, SamplingHazardCoversPageAndClut) {
  const HwPage p4{320, 0, 0}, p8{320, 0, 1}, p15{320, 0, 2};
  const struct {
    HwRect drawn;
    HwPage page;
    u16 cx, cy;
    bool hit;
  } cases[] = {
      {HwRect{}, p4, 0, 480, false},                    // nothing drawn
      {rect(383, 255, 383, 255), p4, 0, 480, true},     // last column and row of a 4-bit page
      {rect(384, 0, 400, 10), p4, 0, 480, false},       // right of a 4-bit page (64 columns)
      {rect(384, 0, 400, 10), p8, 0, 480, true},        // inside an 8-bit page (128 columns)
      {rect(447, 0, 447, 0), p15, 0, 480, true},        // 15-bit pages span 256 columns
      {rect(15, 480, 15, 480), p4, 0, 480, true},       // the 16th CLUT entry
      {rect(16, 480, 16, 480), p4, 0, 480, false},      // past a 4-bit CLUT
      {rect(255, 480, 255, 480), p8, 0, 480, true},     // the 256th entry of an 8-bit CLUT
      {rect(0, 480, 1000, 480), p15, 0, 480, false},    // 15-bit texels read no CLUT
      {rect(0, 479, 1000, 479), p8, 0, 480, false},     // another row than the CLUT's
      {rect(3, 300, 3, 300), HwPage{960, 256, 2}, 0, 0, true},  // a page wrapping past column 1023
      {rect(2, 100, 2, 100), p8, 1016, 100, true},      // a CLUT wrapping past column 1023
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(hw_samples_drawn(cases[i].drawn, cases[i].page, cases[i].cx, cases[i].cy), cases[i].hit) << i;
}

TEST(HwCommon, RectangleAxisLimits) {
  const struct {
    int a0, a1, lo, hi, r0, r1;
  } cases[] = {
      {0, 16, 0, 15, 0, 16},       // forward: the far end is exclusive
      {16, 0, 1, 16, 17, 1},       // mirrored: samples 1..16, both ends raised
      {250, 260, 0, 255, 250, 260},  // crosses a 256 block: the full range
      {300, 310, 44, 53, 300, 310},  // inside the second block: AND 255
      {5, 5, 5, 5, 5, 5},          // empty span keeps its point
  };
  for (const auto &c : cases) {
    int a0 = c.a0, a1 = c.a1, lo, hi;
    hw_rect_axis(&a0, &a1, &lo, &hi);
    EXPECT_EQ(lo, c.lo) << c.a0 << ".." << c.a1;
    EXPECT_EQ(hi, c.hi) << c.a0 << ".." << c.a1;
    EXPECT_EQ(a0, c.r0) << c.a0 << ".." << c.a1;
    EXPECT_EQ(a1, c.r1) << c.a0 << ".." << c.a1;
  }
}

TEST(HwCommon, CopiesSplitAtVramEdges) {
  HwCopyPiece p[9];
  ASSERT_EQ(hw_copy_pieces(0, 0, 100, 100, 16, 16, p), 1);
  // Source wraps at column 1024 after 4 columns, destination at row 512 after 2 rows.
  const int n = hw_copy_pieces(1020, 0, 0, 510, 8, 4, p);
  ASSERT_EQ(n, 4);
  int area = 0;
  for (int k = 0; k < n; ++k) {
    area += p[k].w * p[k].h;
    EXPECT_FALSE(1020 + p[k].j < 1024 && 1020 + p[k].j + p[k].w > 1024) << k;
    EXPECT_FALSE(510 + p[k].i < 512 && 510 + p[k].i + p[k].h > 512) << k;
  }
  EXPECT_EQ(area, 32);
  // Different source and destination cuts on both axes: nine pieces.
  EXPECT_EQ(hw_copy_pieces(1020, 508, 1016, 504, 16, 16, p), 9);
}

TEST(HwCommon, WrappedSpansAndTextureWindow) {
  int at[2], len[2];
  ASSERT_EQ(hw_wrap_pieces(1000, 100, 1024, at, len), 2);
  EXPECT_EQ(at[0], 1000);
  EXPECT_EQ(len[0], 24);
  EXPECT_EQ(at[1], 0);
  EXPECT_EQ(len[1], 76);
  int tw[4];
  hw_texture_window(1u | 2u << 5 | 3u << 10 | 31u << 15, tw);
  EXPECT_EQ(tw[0], 1);
  EXPECT_EQ(tw[1], 2);
  EXPECT_EQ(tw[2], 3);
  EXPECT_EQ(tw[3], 31);
}

}  // namespace

namespace {

TEST(HwCommon, NextTriangleStateIsUsedUpByIt) {
  HwDrawState s;
  hw_set_precise_triangle(s, 1, 0x18000, 0x10000, 3 << 16, 0, -0x8000, 0x28000);
  const int x[3] = {7, 8, 9}, y[3] = {1, 2, 3};
  float fx[3], fy[3];
  hw_vertex_positions(s, x, y, fx, fy);
  EXPECT_FLOAT_EQ(fx[0], 1.5f);
  EXPECT_FLOAT_EQ(fy[0], 1.0f);
  EXPECT_FLOAT_EQ(fx[1], 3.0f);
  EXPECT_FLOAT_EQ(fx[2], -0.5f);
  EXPECT_FLOAT_EQ(fy[2], 2.5f);
  hw_set_perspective_triangle(s, 1, 1.0f, 0.0f, 2.0f);
  EXPECT_FALSE(s.pq_valid) << "a weight of 0 cannot divide";
  hw_set_perspective_triangle(s, 1, 1.0f, 0.5f, 2.0f);
  EXPECT_TRUE(s.pq_valid);
  hw_end_triangle(s);
  EXPECT_FALSE(s.pc_valid);
  EXPECT_FALSE(s.pq_valid);
  hw_vertex_positions(s, x, y, fx, fy);
  EXPECT_FLOAT_EQ(fx[1], 8.0f);
  EXPECT_FLOAT_EQ(fy[2], 3.0f);
}

TEST(HwCommon, SemiTransparencyAndModulation) {
  HwDrawState s;
  EXPECT_EQ(hw_prim_semi(s), -1);
  hw_set_semi_transparency(s, 1, 6);
  EXPECT_EQ(hw_prim_semi(s), 2);
  hw_set_semi_transparency(s, 0, 3);
  EXPECT_EQ(hw_prim_semi(s), -1);
  hw_set_color_modulation(s, 0x1FF, 128, 0, 5);
  float rgb[3][3];
  hw_modulation_rgb(s, rgb);
  EXPECT_FLOAT_EQ(rgb[2][0], 1.0f);
  EXPECT_FLOAT_EQ(rgb[2][1], 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(rgb[0][2], 0.0f);
  EXPECT_EQ(s.mod_raw, 1);
  hw_state_reset(s);
  EXPECT_EQ(s.mod_r, 128);
  EXPECT_EQ(s.area_x2, 1023);
  EXPECT_EQ(s.mod_raw, 0);
}

TEST(HwCommon, WideRowsAndMarginSpans) {
  struct Rows {
    int scale, y, h, first, end;
    bool some;
  };
  for (const Rows &c : {Rows{1, 0, 240, 0, 240, true}, Rows{2, 500, 40, 1000, 1024, true}, Rows{2, -3, 5, 0, 4, true},
                        Rows{1, 512, 4, 512, 512, false}, Rows{3, 10, 0, 30, 30, false}}) {
    int first = -1, end = -1;
    EXPECT_EQ(hw_wide_rows(c.scale, c.y, c.h, &first, &end), c.some) << c.scale << " " << c.y;
    if (!c.some) continue;
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(end, c.end);
  }
  int sp[2][2];
  ASSERT_TRUE(hw_wide_margin_spans(2, 426, 53, 1, sp));
  EXPECT_EQ(sp[0][0], 0);
  EXPECT_EQ(sp[0][1], 106);
  EXPECT_EQ(sp[1][0], 852 - 106);
  EXPECT_EQ(sp[1][1], 0) << "the right margin was not asked for";
  ASSERT_TRUE(hw_wide_margin_spans(1, 100, 10, 3, sp));
  EXPECT_EQ(sp[1][1], 10);
  EXPECT_FALSE(hw_wide_margin_spans(1, 100, 0, 3, sp)) << "no margin";
  EXPECT_FALSE(hw_wide_margin_spans(1, 100, 50, 3, sp)) << "no centre left";
}

int g_flushes = 0;
void count_flush() {
  ++g_flushes;
}

// A view change flushes what was drawn under the old one; a disabled view
// is all zeros whatever it was given; the same view twice flushes once.
TEST(HwCommon, WideViewShiftAndClipColumns) {
  HwWide w;
  w.w = 426, w.offset = 53, w.cur_base = 320;
  struct Step {
    int enabled, shift, left, right;
    int flushes, view_enabled, view_shift, pad_left, pad_right;
  } steps[] = {
      {1, 10, 4, 6, 1, 1, 10, 4, 6}, {1, 10, 4, 6, 1, 1, 10, 4, 6}, {0, 10, 4, 6, 2, 0, 0, 0, 0},
      {0, -3, 9, 9, 2, 0, 0, 0, 0},  {2, -3, 0, 0, 3, 1, -3, 0, 0},
  };
  g_flushes = 0;
  for (const Step &c : steps) {
    hw_wide_set_view(w, c.enabled, c.shift, c.left, c.right, count_flush);
    EXPECT_EQ(g_flushes, c.flushes) << c.enabled << " " << c.shift;
    EXPECT_EQ(w.view_enabled, c.view_enabled);
    EXPECT_EQ(w.view_shift, c.view_shift);
    EXPECT_EQ(w.pad_left, c.pad_left);
    EXPECT_EQ(w.pad_right, c.pad_right);
  }
  // VRAM x 320 (the frame buffer's first column) lands at the margin, moved by the view.
  EXPECT_EQ(hw_wide_x_shift(w), -3.0f + 53.0f - 320.0f);
  int x = 0, n = 0;
  hw_wide_clip_columns(426, 4, 6, 2, &x, &n);
  EXPECT_EQ(x, 8);
  EXPECT_EQ(n, 832);
  hw_wide_clip_columns(10, 6, 6, 3, &x, &n);
  EXPECT_EQ(x, 18);
  EXPECT_EQ(n, 0);  // insets wider than the surface leave nothing
}

}  // namespace
