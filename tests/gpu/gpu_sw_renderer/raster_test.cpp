// Pixel rules of the software rasteriser, drawn through the GP0 port. Every
// expected pixel is worked out by hand from the console's documented rules
// (coverage with the top-left rule, CLUT fetch, window, modulation, blending,
// mask bit, clipping, line stepping); each case runs on both span kernels.
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "tests/gpu/gpu_fixture.h"

using namespace gputest;

namespace {

using PixelSet = std::set<std::pair<int, int>>;

PixelSet drawn(int w, int h) {
  PixelSet s;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (px(x, y)) s.insert({x, y});
  return s;
}

int count(int x0, int y0, int w, int h, u16 value) {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) n += px(x, y) == value;
  return n;
}

void flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2) {
  gp0({cmd(0x20, rgb5(31, 0, 0)), xy(x0, y0), xy(x1, y1), xy(x2, y2)});
}

// Pixel centres covered by the top-left rule, from exact rational crossings:
// rows ytop <= y < ybottom, columns ceil(left) <= x < ceil(right).
PixelSet top_left_rule(const int (&v)[3][2]) {
  PixelSet s;
  const int ymin = std::min({v[0][1], v[1][1], v[2][1]}), ymax = std::max({v[0][1], v[1][1], v[2][1]});
  for (int y = ymin; y < ymax; ++y) {
    bool have = false;
    int64_t ln = 0, ld = 1, rn = 0, rd = 1;  // left and right crossings as fractions
    for (int e = 0; e < 3; ++e) {
      const int *a = v[e], *b = v[(e + 1) % 3];
      if (a[1] == b[1] || y < std::min(a[1], b[1]) || y > std::max(a[1], b[1])) continue;
      int64_t num = (int64_t)a[0] * (b[1] - a[1]) + (int64_t)(y - a[1]) * (b[0] - a[0]), den = b[1] - a[1];
      if (den < 0) num = -num, den = -den;
      if (!have || num * ld < ln * den) ln = num, ld = den;
      if (!have || num * rd > rn * den) rn = num, rd = den;
      have = true;
    }
    auto ceil_div = [](int64_t n, int64_t d) { return n >= 0 ? (n + d - 1) / d : -((-n) / d); };
    for (int64_t x = ceil_div(ln, ld); x < ceil_div(rn, rd); ++x) s.insert({(int)x, y});
  }
  return s;
}

struct Coverage {
  int v[3][2];
  PixelSet expect;
};

}  // namespace

using Raster = SpanTest;
INSTANTIATE_TEST_SUITE_P(Spans, Raster, ::testing::Values(0, 1),
                         [](const auto &i) { return i.param ? std::string("vector") : std::string("scalar"); });

TEST_P(Raster, TriangleCoverageFollowsTheTopLeftRule) {
  const Coverage cases[] = {
      // Right-angle triangle: rows of 4, 3, 2, 1 pixels from x = 0, bottom row excluded.
      {{{0, 0}, {4, 0}, {0, 4}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {0, 3}}},
      {{{4, 0}, {0, 4}, {0, 0}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {0, 3}}},
      // Crossings at 0.5 and 1.5 round up: the left edge keeps x = 1 on row 1.
      {{{0, 0}, {2, 0}, {1, 2}}, {{0, 0}, {1, 0}, {1, 1}}},
      // All vertices on one row: nothing.
      {{{0, 5}, {3, 5}, {7, 5}}, {}},
      // A sliver one pixel wide on every row.
      {{{2, 0}, {3, 0}, {2, 3}}, {{2, 0}, {2, 1}, {2, 2}}},
  };
  for (const Coverage &c : cases) {
    reset_gpu();
    flat_triangle(c.v[0][0], c.v[0][1], c.v[1][0], c.v[1][1], c.v[2][0], c.v[2][1]);
    EXPECT_EQ(drawn(16, 16), c.expect) << "triangle " << c.v[0][0] << "," << c.v[0][1] << " " << c.v[1][0] << ","
                                       << c.v[1][1] << " " << c.v[2][0] << "," << c.v[2][1];
  }
}

TEST_P(Raster, SmallTrianglesMatchExactCrossings) {
  uint32_t seed = 12345;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return (int)((seed >> 16) % (uint32_t)n);
  };
  for (int i = 0; i < 300; ++i) {
    int v[3][2];
    for (auto &p : v) p[0] = next(14), p[1] = next(14);
    reset_gpu();
    flat_triangle(v[0][0], v[0][1], v[1][0], v[1][1], v[2][0], v[2][1]);
    const long long area =
        (long long)(v[1][0] - v[0][0]) * (v[2][1] - v[0][1]) - (long long)(v[1][1] - v[0][1]) * (v[2][0] - v[0][0]);
    const PixelSet expect = area == 0 ? PixelSet{} : top_left_rule(v);
    if (area != 0) {
      ASSERT_EQ(drawn(16, 16), expect) << "case " << i;
    }
  }
}

TEST_P(Raster, QuadCoversItsBoxExcludingRightAndBottom) {
  gp0({cmd(0x28, rgb5(0, 31, 0)), xy(0, 0), xy(4, 0), xy(0, 4), xy(4, 4)});
  PixelSet expect;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) expect.insert({x, y});
  EXPECT_EQ(drawn(8, 8), expect);
}

TEST_P(Raster, GouraudCornerPixels) {
  // Red, green and blue corners (248 each) of an 8-pixel right triangle: the
  // channels change by 31 per pixel from 248.5, 0.5 and 0.5 at (0, 0).
  gp0({cmd(0x30, rgb5(31, 0, 0)), xy(0, 0), rgb5(0, 31, 0), xy(8, 0), rgb5(0, 0, 31), xy(0, 8)});
  EXPECT_EQ(px(0, 0), c15(31, 0, 0));
  EXPECT_EQ(px(7, 0), c15(3, 27, 0));   // R 248.5 - 217, G 0.5 + 217
  EXPECT_EQ(px(0, 7), c15(3, 0, 27));   // R 31.5, B 217.5
  EXPECT_EQ(px(3, 4), c15(3, 11, 15));  // R 248.5 - 217, G 93.5, B 124.5
  EXPECT_EQ(px(8, 0), 0);               // right edge not drawn
  EXPECT_EQ(px(4, 4), 0);
  EXPECT_EQ(px(0, 8), 0);  // bottom row not drawn
}

// Dithering adds the 4 x 4 matrix (-4 at (0,0) and (2,2) of each cell) to the
// 8-bit colour before the cut to 5 bits: red 131 gives 15 there and 16 at the
// other offsets, in shaded polygons and lines, never in flat polygons or
// rectangles.
TEST_P(Raster, DitherReachesShadedPolygonsAndLinesOnly) {
  gp0({0xE1000200u});
  gp0({cmd(0x30, 131), xy(0, 0), 131, xy(8, 0), 131, xy(0, 8)});
  EXPECT_EQ(px(0, 0), c15(15, 0, 0));
  EXPECT_EQ(px(2, 2), c15(15, 0, 0));
  EXPECT_EQ(px(1, 0), c15(16, 0, 0));
  EXPECT_EQ(px(2, 1), c15(16, 0, 0));  // +3
  gp0({cmd(0x20, 131), xy(16, 0), xy(24, 0), xy(16, 8)});
  EXPECT_EQ(count(16, 0, 8, 8, c15(16, 0, 0)), 36);
  gp0({cmd(0x40, 131), xy(0, 12), xy(3, 12)});
  EXPECT_EQ(px(0, 12), c15(15, 0, 0));
  EXPECT_EQ(count(1, 12, 3, 1, c15(16, 0, 0)), 3);
  gp0({cmd(0x60, 131), xy(0, 16), 4u | 4u << 16});
  EXPECT_EQ(count(0, 16, 4, 4, c15(16, 0, 0)), 16);
  gp0({0xE1000000u, cmd(0x30, 131), xy(32, 0), 131, xy(40, 0), 131, xy(32, 8)});
  EXPECT_EQ(px(32, 0), c15(16, 0, 0));  // dithering off: truncated
}

TEST_P(Raster, GouraudWithEqualColoursIsFlat) {
  gp0({cmd(0x30, rgb5(9, 17, 25)), xy(0, 0), rgb5(9, 17, 25), xy(13, 2), rgb5(9, 17, 25), xy(3, 11)});
  int n = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (px(x, y)) {
        EXPECT_EQ(px(x, y), c15(9, 17, 25));
        ++n;
      }
  EXPECT_GT(n, 40);
}

namespace {
// A 4-bit page at VRAM x 64, 8-bit CLUT rows at 480/481, 15-bit texels in rows 1-3.
void load_textures() {
  put(64, 0, 0x3210);
  put(65, 0, 0x7654);
  for (int i = 0; i < 16; ++i) put(i, 480, (u16)(0x0100 + i));
  put(0, 480, 0x1234);
  for (int i = 0; i < 256; ++i) put(i, 481, (u16)(0x0200 + i));
  for (int c = 0; c < 256; ++c) put(64 + c, 1, (u16)(c + 1));
}
constexpr u32 kClut4 = 480u << 6, kClut8 = 481u << 6;
// Raw textured sprite of w x 1 from (u, v).
void sprite(int x, int y, int w, int u, int v, u32 clut) {
  gp0({cmd(0x65), xy(x, y), (u32)u | (u32)v << 8 | clut << 16, (u32)w | 1u << 16});
}
}  // namespace

TEST_P(Raster, FourBitTexelsIndexTheClutLowNibbleFirst) {
  load_textures();
  gp0({0xE1000001u});  // page x 64, 4-bit
  sprite(100, 10, 8, 0, 0, kClut4);
  const u16 expect[8] = {0x1234, 0x0101, 0x0102, 0x0103, 0x0104, 0x0105, 0x0106, 0x0107};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(px(100 + i, 10), expect[i]) << "u " << i;
  // u = 5 reads bits 4-7 of the word at column base + 1.
  sprite(120, 10, 1, 5, 0, kClut4);
  EXPECT_EQ(px(120, 10), 0x0105);
}

TEST_P(Raster, EightBitTexelsIndexTheClutLowByteFirst) {
  load_textures();
  put(64, 0, 0x0201);
  put(65, 0, 0xFF03);
  gp0({0xE1000081u});
  sprite(100, 10, 4, 0, 0, kClut8);
  EXPECT_EQ(px(100, 10), 0x0201);
  EXPECT_EQ(px(101, 10), 0x0202);
  EXPECT_EQ(px(102, 10), 0x0203);
  EXPECT_EQ(px(103, 10), 0x02FF);
}

TEST_P(Raster, DirectTexelsAtFifteenBitsAndDepthThree) {
  load_textures();
  for (u32 page : {0xE1000101u, 0xE1000181u}) {
    gp0({page});
    sprite(100, 10, 3, 4, 1, 0);
    EXPECT_EQ(px(100, 10), 5);
    EXPECT_EQ(px(102, 10), 7);
  }
}

TEST_P(Raster, TexturedTriangleSamplesTheAffineCoordinates) {
  load_textures();
  for (int r = 8; r < 24; ++r)
    for (int c = 0; c < 16; ++c) put(64 + c, r, (u16)(r << 5 | c));
  // Raw textured triangle with u = x, v = y - 8 + 8 over rows where the span
  // width is a power of two, so s = x / width is exact.
  gp0({cmd(0x25), xy(200, 100), 0u | 8u << 8, xy(216, 100), 16u | 8u << 8 | 0x101u << 16, xy(200, 116), 0u | 24u << 8});
  EXPECT_EQ(px(205, 100), (8 << 5) | 5);
  EXPECT_EQ(px(203, 108), (16 << 5) | 3);
  EXPECT_EQ(px(202, 112), (20 << 5) | 2);
  EXPECT_EQ(px(216, 100), 0);
}

TEST_P(Raster, TextureWindowRepeatsAndOffsetsTheTile) {
  load_textures();
  gp0({0xE1000101u, 0xE2000000u | 1u | 1u << 10});  // mask x 1, offset x 1 (units of 8)
  sprite(0, 20, 16, 0, 1, 0);
  for (int u = 0; u < 16; ++u) EXPECT_EQ(px(u, 20), ((u & ~8) | 8) + 1) << "u " << u;
  // Mask 1Ch, offset 05h: u 47h samples 27h.
  gp0({0xE2000000u | 0x1Cu | 5u << 10});
  sprite(40, 20, 1, 0x47, 1, 0);
  EXPECT_EQ(px(40, 20), 0x27 + 1);
}

TEST_P(Raster, ModulationScalesTexelsBy128ths) {
  put(64, 2, c15(20, 20, 20));
  gp0({0xE1000101u});
  const struct {
    u32 colour;
    u16 expect;
  } cases[] = {
      {0xC0C0C0, c15(30, 30, 30)}, {0xFFFFFF, c15(31, 31, 31)},  // 20 * 31 / 16 saturates
      {0x808080, c15(20, 20, 20)},                               // neutral
      {0x80FFC0, c15(30, 31, 20)}, {0x000000, 0},
  };
  for (const auto &c : cases) {
    put(0, 30, 0x7FFF);
    gp0({cmd(0x64, c.colour), xy(0, 30), 0u | 2u << 8, 1u | 1u << 16});
    EXPECT_EQ(px(0, 30), c.expect) << std::hex << c.colour;
  }
}

TEST_P(Raster, BlendModesOnKnownColours) {
  const struct {
    int mode, b, f, expect;
  } cases[] = {
      {0, 20, 10, 15}, {1, 20, 10, 30}, {2, 20, 10, 10}, {3, 20, 10, 22},
      {1, 25, 20, 31}, {2, 5, 10, 0},   {3, 30, 31, 31}, {2, 3, 10, 0},
  };
  for (const auto &c : cases) {
    put(50, 50, c15(c.b, c.b, c.b));
    gp0({0xE1000000u | (u32)c.mode << 5, cmd(0x6A, rgb5(c.f, c.f, c.f)), xy(50, 50)});
    EXPECT_EQ(px(50, 50), c15(c.expect, c.expect, c.expect)) << "mode " << c.mode << " B " << c.b << " F " << c.f;
  }
}

TEST_P(Raster, TexturedBlendingOnlyForTexelsWithBitFifteen) {
  const u16 bg = c15(20, 20, 20);
  const struct {
    u32 op;
    int texel, expect;
  } cases[] = {
      {0x67, 0x8000 | c15(10, 10, 10), 0x8000 | c15(15, 15, 15)},  // semi, blended, bit 15 kept
      {0x67, c15(10, 10, 10), c15(10, 10, 10)},                    // semi command, opaque texel
      {0x67, 0x0000, bg},                                          // transparent
      {0x67, 0x8000, 0x8000 | c15(10, 10, 10)},                    // black with bit 15 blends: (20 + 0) / 2
      {0x65, 0x8000, 0x8000},                                      // opaque command: black with the mask bit
  };
  for (const auto &c : cases) {
    put(64, 3, (u16)c.texel);
    put(60, 60, bg);
    gp0({0xE1000101u, c.op << 24, xy(60, 60), 0u | 3u << 8, 1u | 1u << 16});
    EXPECT_EQ(px(60, 60), c.expect) << std::hex << "op " << c.op << " texel " << c.texel;
  }
}

TEST_P(Raster, MaskBitSetAndCheck) {
  // Set-mask forces bit 15 on untextured writes.
  gp0({0xE6000001u, cmd(0x68, rgb5(1, 2, 3)), xy(0, 0)});
  EXPECT_EQ(px(0, 0), 0x8000 | c15(1, 2, 3));
  // Check-mask protects pixels with bit 15 and no others.
  put(1, 0, 0x8000 | 5);
  put(2, 0, 0x7FFF);
  gp0({0xE6000002u, cmd(0x60, rgb5(9, 9, 9)), xy(1, 0), 2u | 1u << 16});
  EXPECT_EQ(px(1, 0), 0x8000 | 5);
  EXPECT_EQ(px(2, 0), c15(9, 9, 9));
  // Fill ignores both.
  gp0({0xE6000003u, 0x02FF8040u, 0u, 16u | 1u << 16});
  EXPECT_EQ(px(1, 0), 0x7E08);
  // Mask off again: plain writes carry no bit 15.
  gp0({0xE6000000u, cmd(0x68, rgb5(3, 3, 3)), xy(5, 0)});
  EXPECT_EQ(px(5, 0), c15(3, 3, 3));
}

TEST_P(Raster, DrawAreaClipsAndOffsetMoves) {
  gp0({0xE3000000u | 10u | 10u << 10, 0xE4000000u | 19u | 19u << 10});
  gp0({cmd(0x60, rgb5(31, 31, 31)), xy(0, 0), 30u | 30u << 16});
  EXPECT_EQ(drawn(40, 40).size(), 100u);
  EXPECT_EQ(px(10, 10), 0x7FFF);
  EXPECT_EQ(px(19, 19), 0x7FFF);
  EXPECT_EQ(px(9, 10), 0);
  EXPECT_EQ(px(20, 19), 0);
  EXPECT_EQ(px(10, 20), 0);
  reset_gpu();
  gp0({0xE3000000u | 10u | 10u << 10, 0xE4000000u | 19u | 19u << 10});
  flat_triangle(-100, -100, 200, -100, -100, 200);
  EXPECT_EQ(drawn(40, 40).size(), 100u);
  reset_gpu();
  gp0({0xE5000000u | 5u | 3u << 11, cmd(0x68, rgb5(1, 1, 1)), xy(0, 0)});
  EXPECT_EQ(px(5, 3), c15(1, 1, 1));
  EXPECT_EQ(drawn(16, 16).size(), 1u);
}

TEST_P(Raster, LinesIncludeBothEnds) {
  gp0({cmd(0x40, rgb5(31, 0, 0)), xy(0, 0), xy(3, 1)});
  EXPECT_EQ(drawn(8, 8), (PixelSet{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
  reset_gpu();
  gp0({cmd(0x40, rgb5(31, 0, 0)), xy(5, 5), xy(5, 5)});
  EXPECT_EQ(drawn(8, 8), (PixelSet{{5, 5}}));
  reset_gpu();
  gp0({cmd(0x40, rgb5(31, 0, 0)), xy(0, 60), xy(1023, 60)});
  int n = 0;
  for (int x = 0; x < 1024; ++x) n += px(x, 60) != 0;
  EXPECT_EQ(n, 1024);
  // 1024 wraps to -1024 in 11 bits: 2047 apart, dropped.
  gp0({cmd(0x40, rgb5(31, 0, 0)), xy(0, 61), xy(1024, 61)});
  for (int x = 0; x < 1024; ++x) ASSERT_EQ(px(x, 61), 0);
}

TEST_P(Raster, ShadedLineSteps) {
  gp0({cmd(0x50, rgb5(0, 0, 0)), xy(0, 50), rgb5(31, 0, 0), xy(31, 50)});
  for (int k = 0; k <= 31; ++k) EXPECT_EQ(px(k, 50), k) << k;
  gp0({cmd(0x50, rgb5(0, 0, 0)), xy(0, 51), rgb5(31, 0, 0), xy(62, 51)});
  for (int k = 0; k <= 62; ++k) EXPECT_EQ(px(k, 51), k / 2) << k;
}

TEST_P(Raster, PolylinesEndAtTheTerminatorAfterTwoVertices) {
  gp0({cmd(0x48, rgb5(0, 31, 0)), xy(0, 0), xy(4, 0), xy(4, 2), 0x55555555u});
  EXPECT_EQ(drawn(8, 8), (PixelSet{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {4, 1}, {4, 2}}));
  gp0({0xE1000005u});
  EXPECT_EQ(gpu_read_gpustat() & 0x1FF, 5u);  // the port took the next command
  reset_gpu();
  gp0({cmd(0x58, rgb5(0, 0, 0)), xy(0, 0), rgb5(4, 0, 0), xy(4, 0), 0x55555555u});
  EXPECT_EQ(px(4, 0), 4);
  EXPECT_EQ(px(2, 0), 2);
  gp0({0xE1000003u});
  EXPECT_EQ(gpu_read_gpustat() & 0x1FF, 3u);
}

TEST_P(Raster, TerminatorBeforeTheSecondVertexIsAVertex) {
  gp0({cmd(0x48, rgb5(0, 31, 0)), xy(0, 0), 0x55555555u});
  gp0({0xE1000007u});  // still inside the polyline: a third vertex, not a command
  EXPECT_EQ(gpu_read_gpustat() & 0x1FF, 0u);
  gp0({0x55555555u, 0xE1000007u});
  EXPECT_EQ(gpu_read_gpustat() & 0x1FF, 7u);
  // In a shaded polyline the first colour position takes any word as a colour.
  reset_gpu();
  gp0({cmd(0x58, 0), xy(0, 0), 0x55555555u, xy(2, 0), 0x55555555u, 0xE1000002u});
  EXPECT_EQ(gpu_read_gpustat() & 0x1FF, 2u);
}

TEST_P(Raster, SpriteQuadsBecomeRectanglesAndMirror) {
  for (int c = 0; c < 32; ++c) put(64 + c, 1, (u16)(c + 1));
  const u32 page = 0x101u << 16;
  // (0,0)-(16,0)-(0,16)-(16,16), u 0..16: one 16 x 16 sprite, texels 1:1.
  gp0({cmd(0x2D), xy(0, 100), 0u | 1u << 8, xy(16, 100), 16u | 1u << 8 | page, xy(0, 116), 0u | 1u << 8, xy(16, 116),
       16u | 1u << 8});
  for (int i = 0; i < 16; ++i) EXPECT_EQ(px(i, 100), i + 1);
  EXPECT_EQ(px(16, 100), 0);
  // u 16..0 mirrors: columns 16, 15, ..., 1.
  gp0({cmd(0x2D), xy(0, 120), 16u | 1u << 8, xy(16, 120), 0u | 1u << 8 | page, xy(0, 136), 16u | 1u << 8, xy(16, 136),
       0u | 1u << 8});
  for (int i = 0; i < 16; ++i) EXPECT_EQ(px(i, 120), 17 - i) << i;
}

TEST_P(Raster, RectangleSizes) {
  // Sizes wrap at 1024 x 512: 1023 wide draws 1023 pixels, 1024 wide or
  // 512 high nothing, for 0x60 and 0x64 alike.
  gp0({cmd(0x60, rgb5(1, 0, 0)), xy(0, 5), 0x000103FFu});
  int n = 0;
  for (int x = 0; x < 1024; ++x) n += px(x, 5) != 0;
  EXPECT_EQ(n, 1023);
  gp0({cmd(0x60, rgb5(1, 0, 0)), xy(0, 7), 0x00010400u, cmd(0x60, rgb5(1, 0, 0)), xy(0, 8), 0x02000010u});
  EXPECT_EQ(count(0, 7, 1024, 1, c15(1, 0, 0)), 0);
  EXPECT_EQ(count(0, 8, 1024, 504, c15(1, 0, 0)), 0);
  put(64, 1, 0x1111);
  gp0({0xE1000101u, cmd(0x65), xy(0, 6), 0x100u, 0x00010400u});
  for (int x = 0; x < 1024; ++x) ASSERT_EQ(px(x, 6), 0);
  // Fixed sizes 1, 8, 16.
  gp0({cmd(0x68, rgb5(1, 0, 0)), xy(0, 100), cmd(0x70, rgb5(2, 0, 0)), xy(10, 100), cmd(0x78, rgb5(3, 0, 0)),
       xy(20, 100)});
  EXPECT_EQ(count(0, 100, 40, 40, c15(1, 0, 0)), 1);
  EXPECT_EQ(count(0, 100, 40, 40, c15(2, 0, 0)), 64);
  EXPECT_EQ(count(0, 100, 40, 40, c15(3, 0, 0)), 256);
}

TEST_P(Raster, ScaledSurfaceGetsDetailNotBlocks) {
  for (int s : {2, 3}) {
    reset_gpu(s);
    put(64, 1, c15(1, 0, 0));
    put(65, 1, c15(2, 0, 0));
    gp0({0xE1000101u, cmd(0x65), xy(0, 0), 0u | 1u << 8, 2u | 1u << 16});
    int w = 0, h = 0;
    const u16 *hr = sw_scaled_surface(&w, &h);
    ASSERT_NE(hr, nullptr);
    ASSERT_EQ(w, 1024 * s);
    for (int r = 0; r < s; ++r)
      for (int c = 0; c < 2 * s; ++c) EXPECT_EQ(hr[r * w + c], c < s ? c15(1, 0, 0) : c15(2, 0, 0)) << r << "," << c;
    EXPECT_EQ(hr[s * w], 0);
  }
  // A triangle on the scaled target interpolates across the larger area: at
  // scale 2 the 8-pixel Gouraud edge has 16 steps.
  reset_gpu(2);
  gp0({cmd(0x30, rgb5(0, 0, 0)), xy(0, 0), rgb5(16, 0, 0), xy(8, 0), rgb5(0, 0, 0), xy(0, 8)});
  int w = 0;
  const u16 *hr = sw_scaled_surface(&w, nullptr);
  EXPECT_EQ(hr[1] & 31, 1);  // s = 1/16 of 16
  EXPECT_EQ(px(1, 0) & 31, 2);
}

TEST_P(Raster, PreciseVerticesPlaceTheScaledEdge) {
  reset_gpu(2);
  // Left edge at x 10.25 maps to 20.5, rounded half away from zero to 21.
  sw_set_precise_triangle(1, 671744, 0, 20 << 16, 0, 671744, 10 << 16);
  sw_draw_flat_triangle(10, 0, 20, 0, 10, 10, c15(5, 5, 5));
  int w = 0;
  const u16 *hr = sw_scaled_surface(&w, nullptr);
  EXPECT_EQ(hr[20], 0);
  EXPECT_EQ(hr[21], c15(5, 5, 5));
  EXPECT_EQ(px(10, 0), c15(5, 5, 5));  // VRAM keeps the integer vertices
}

// The vector kernels must give the scalar kernels' pixels bit for bit over
// every depth, blend mode, mask setting, shading and perspective weighting.
TEST(RasterKernels, VectorSpansMatchScalarSpans) {
  if (!(sw_renderer_set_vector_spans(1), sw_renderer_vector_spans())) GTEST_SKIP() << "no vector spans here";
  std::vector<u16> result[2];
  std::vector<u16> scaled[2];
  for (int vec = 0; vec < 2; ++vec) {
    sw_renderer_set_vector_spans(vec);
    reset_gpu(2);
    u16 *vram = gpu_get_vram();
    uint32_t seed = 99;
    auto next = [&seed](uint32_t n) {
      seed = seed * 1664525u + 1013904223u;
      return (seed >> 8) % n;
    };
    for (int i = 0; i < 1024 * 256; ++i) vram[256 * 1024 + i] = (u16)next(0x10000);
    for (int i = 0; i < 600; ++i) {
      const u32 mode = next(4), depth = next(3), mask = next(4);
      gp0({0xE1000000u | mode << 5, 0xE6000000u | mask, 0xE2000000u | (next(4) == 0 ? next(0x100000) : 0)});
      const u32 page = (4 + next(8)) | 1u << 4 | depth << 7 | mode << 5;
      const u32 clut = (next(64)) | (256 + next(256)) << 6;
      const int x = (int)next(200), y = (int)next(200);
      auto v = [&] { return xy(x + (int)next(90) - 20, y + (int)next(90) - 20); };
      auto uv = [&] { return next(256) | next(256) << 8; };
      const u32 kind = next(5);
      if (kind == 4) sw_set_perspective_triangle(1, 0.2f + (float)next(80) / 100.0f, 1.0f, 0.5f);
      if (kind == 0) gp0({cmd(0x22, next(0x1000000)), v(), v(), v()});
      if (kind == 1) gp0({cmd(0x32, next(0x1000000)), v(), next(0x1000000), v(), next(0x1000000), v()});
      if (kind == 2 || kind == 4)
        gp0({cmd(0x26 | next(2), next(0x1000000)), v(), uv() | clut << 16, v(), uv() | page << 16, v(), uv()});
      if (kind == 3)
        gp0({cmd(0x36 | next(2), next(0x1000000)), v(), uv() | clut << 16, next(0x1000000), v(), uv() | page << 16,
             next(0x1000000), v(), uv()});
    }
    result[vec].assign(vram, vram + 1024 * 512);
    int w = 0, h = 0;
    const u16 *hr = sw_scaled_surface(&w, &h);
    scaled[vec].assign(hr, hr + (size_t)w * h);
  }
  sw_renderer_set_vector_spans(1);
  sw_renderer_set_scale(1);
  EXPECT_TRUE(result[0] == result[1]);
  EXPECT_TRUE(scaled[0] == scaled[1]);
}

// Fills of every width up to 40 from every offset of the 8-pixel stores, on
// VRAM and the scaled surface, and one across VRAM's right edge.
TEST(RasterFill, EveryWidthAndOffsetOnBothSurfaces) {
  const u16 v = 0x1234;
  for (int s : {1, 4}) {
    reset_gpu(s);
    for (int width = 1; width <= 40; ++width)
      for (int off = 0; off < 8; ++off) sw_fill_rect(5 + off, (width - 1) * 8 + off, width, 1, v);
    sw_fill_rect(1020, 500, 9, 2, v);
    int w = 0, h = 0;
    const u16 *hr = sw_scaled_surface(&w, &h);
    ASSERT_EQ(hr == nullptr, s == 1);
    // Pixel (x, y) of VRAM and every pixel of its block on the scaled surface.
    auto expect = [&](int x, int y, u16 want) {
      EXPECT_EQ(px(x, y), want) << "VRAM " << x << "," << y;
      if (!hr) return;
      for (int r = 0; r < s; ++r)
        for (int c = 0; c < s; ++c)
          EXPECT_EQ(hr[(size_t)(s * y + r) * w + s * (x & 1023) + c], want) << "scaled " << x << "," << y;
    };
    for (int width = 1; width <= 40; ++width)
      for (int off = 0; off < 8; ++off) {
        const int x = 5 + off, y = (width - 1) * 8 + off;
        expect(x - 1, y, 0);
        for (int i = 0; i < width; ++i) expect(x + i, y, v);
        expect(x + width, y, 0);
      }
    for (int y = 500; y < 503; ++y)
      for (int x = 1018; x < 1031; ++x) expect(x, y, y < 502 && x >= 1020 && x < 1029 ? v : 0);
  }
  sw_renderer_set_scale(1);
}
