// Screen colour tables: pass-through expansion and the three screen kinds at
// black, white and a saturated primary.
#include "config/screen_kind.h"
#include "gpu/color_lut.h"

#include <gtest/gtest.h>

namespace {
// Each test builds a colour table, sends 15-bit pixels through map and compares the 8-bit channels
// with fixed numbers; the last test checks only the name lookup.
struct Rgb {
  int r, g, b;
};
Rgb map(const ColorLut *t, u16 c) {
  u8 r = 0, g = 0, b = 0;
  color_lut_map555(t, c, &r, &g, &b);
  return Rgb{r, g, b};
}
// The caller owns the returned table and must pass it to color_lut_destroy.
ColorLut *make(s32 kind) {
  ColorLutConfig cfg{kind, -1.0, 0};
  return color_lut_create(&cfg);
}
}  // namespace

TEST(ColorLut, PassThroughWidensFiveBits) {
  ColorLut *t = color_lut_create(nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(color_lut_is_passthrough(t), 1);
  // Red sits in the low five bits, so 0x0001 is red 1, which widens to 1 << 3 = 8.
  const Rgb white = map(t, 0x7FFF), red = map(t, 0x0001);
  EXPECT_EQ(white.r + white.g + white.b, 3 * 255);
  EXPECT_EQ(red.r, 8);
  EXPECT_EQ(red.g + red.b, 0);
  color_lut_destroy(t);
}

TEST(ColorLut, ScreenKindsLiftBlackAndScaleWhite) {
  const struct {
    s32 kind;
    int black, white;
  } cases[] = {{1, 13, 246}, {2, 29, 244}, {3, 7, 249}};
  for (const auto &c : cases) {
    ColorLut *t = make(c.kind);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(color_lut_is_passthrough(t), 0);
    const Rgb k = map(t, 0x0000), w = map(t, 0x7FFF);
    EXPECT_EQ(k.r, c.black) << c.kind;
    EXPECT_EQ(k.g, c.black) << c.kind;
    EXPECT_EQ(k.b, c.black) << c.kind;
    EXPECT_EQ(w.r, c.white) << c.kind;
    EXPECT_EQ(w.g, c.white) << c.kind;
    EXPECT_EQ(w.b, c.white) << c.kind;
    // Bit 15 is not part of the colour.
    const Rgb m = map(t, 0x8000);
    EXPECT_EQ(m.r, k.r);
    color_lut_destroy(t);
  }
}

// Pure red in gives green 44 and blue 12 out, while black gives 7 in both, so this kind mixes
// channels and cannot be replaced by three separate curves.
TEST(ColorLut, TrinitronRedLiesOutsideSrgb) {
  ColorLut *t = make(3);
  const Rgb red = map(t, 0x001F);
  EXPECT_EQ(red.r, 255);
  EXPECT_EQ(red.g, 44);
  EXPECT_EQ(red.b, 12);
  color_lut_destroy(t);
}

TEST(ColorLut, KindNamesAreExact) {
  // The 99 is a marker: it still stands after an unknown name, which returns the third argument; a
  // null name returns 0 even when that argument is 7.
  u32 k = 99;
  EXPECT_EQ(screen_kind_from_name("composite", &k, 0), 1);
  EXPECT_EQ(k, 2u);
  k = 99;
  EXPECT_EQ(screen_kind_from_name("CRT", &k, 7), 7);
  EXPECT_EQ(k, 99u);
  EXPECT_EQ(screen_kind_from_name(nullptr, &k, 7), 0);
}
