// Textured and shaded polygons drawn into VRAM and, mirrored, into a wide
// surface at native scale: the surface's centre holds the 4:3 frame pixel for
// pixel (same texel, same shade, same dither) for magnified, mirrored and
// skewed textures, on both span kernels.
#include <string>
#include <vector>

#include "tests/gpu/renderer_scenes.h"

using namespace scenetest;

namespace {

constexpr int kWide = 426, kMargin = 53, kFrameW = 320, kFrameH = 240;
constexpr u16 kBackground = 0x1084;  // r 4, g 4, b 4

struct Quad {
  const char *name;
  u32 op;     // 0x2C flat, 0x2D raw, 0x2E flat semi-transparent, 0x3C shaded
  int depth;  // 0 4-bit, 1 8-bit, 2 direct
  bool dither;
  int xy[4][2];  // top-left, top-right, bottom-left, bottom-right
  int uv[4][2];
  bool reaches_margin;
};

// Each quad magnifies its texture (1.5 to 7 pixels per texel) one way or the
// other along each axis.
const Quad kQuads[] = {
    {"4x along u and v",
     0x2C,
     2,
     false,
     {{40, 30}, {104, 30}, {40, 78}, {104, 78}},
     {{0, 0}, {16, 0}, {0, 12}, {16, 12}},
     false},
    {"u mirrored",
     0x2C,
     2,
     false,
     {{40, 30}, {104, 30}, {40, 78}, {104, 78}},
     {{16, 0}, {0, 0}, {16, 12}, {0, 12}},
     false},
    {"v mirrored",
     0x2C,
     2,
     false,
     {{40, 30}, {104, 30}, {40, 78}, {104, 78}},
     {{3, 40}, {19, 40}, {3, 28}, {19, 28}},
     false},
    {"both mirrored, 7 texels over 50 pixels, 4-bit",
     0x2C,
     0,
     false,
     {{150, 100}, {200, 100}, {150, 145}, {200, 145}},
     {{100, 200}, {93, 200}, {100, 193}, {93, 193}},
     false},
    {"raw 8-bit past the right edge",
     0x2D,
     1,
     false,
     {{280, 150}, {360, 150}, {280, 190}, {360, 190}},
     {{10, 5}, {30, 5}, {10, 25}, {30, 25}},
     true},
    {"shaded and dithered past the left edge",
     0x3C,
     2,
     true,
     {{-30, 60}, {60, 60}, {-30, 120}, {60, 120}},
     {{25, 9}, {5, 9}, {25, 1}, {5, 1}},
     true},
    {"skewed, blended",
     0x2E,
     2,
     false,
     {{100, 120}, {180, 100}, {120, 200}, {200, 180}},
     {{40, 40}, {60, 40}, {40, 60}, {60, 60}},
     false},
};

struct WideTexture : gputest::SpanTest {
  void TearDown() override {
    gr_wide_configure(0, 0);
    SpanTest::TearDown();
  }
};

void draw_quad(const Quad &q) {
  const int page_x = q.depth == 0 ? kPage4X : q.depth == 1 ? kPage8X : kPage15X;
  const int clut_y = q.depth == 0 ? kClut4Y : kClut8Y;
  const u32 page = page_attr(page_x, q.depth, 1);
  gp0({0xE1000000u | page | (q.dither ? 1u << 9 : 0u)});
  const u32 colours[4] = {0x808080u, 0x30F060u, 0xC04020u, 0x60A0FFu};
  std::vector<u32> words{cmd(q.op, colours[0])};
  for (int k = 0; k < 4; ++k) {
    if (q.op == 0x3C && k > 0) words.push_back(colours[k]);
    words.push_back(xy(q.xy[k][0], q.xy[k][1]));
    u32 w = uv(q.uv[k][0], q.uv[k][1]);
    if (k == 0) w |= clut_word(0, clut_y);
    if (k == 1) w |= page << 16;
    words.push_back(w);
  }
  for (u32 w : words) gp0({w});
}

// A 4:3 frame at (0, 0) with its wide surface, both cleared, ready to draw.
void begin_frame() {
  reset_gpu();
  setup_vram();
  gr_wide_configure(kWide, kMargin);
  gr_wide_set_target(0);
  gp0({cmd(0x02, 0x202020u), xy(0, 0), wh(kFrameW, kFrameH)});
  gr_wide_clear(0, 0, kFrameH, kBackground);
  gp0({0xE3000000u, 0xE4000000u | (kFrameW - 1) | (kFrameH - 1) << 10});
}

struct Centre {
  int differ = 0, drawn = 0, margin_drawn = 0;
  std::string first;
};

// The wide surface's centre against the frame, and what the margins got.
Centre compare_centre() {
  Centre r;
  std::vector<u32> frame((size_t)kFrameW * kFrameH), wide((size_t)kWide * kFrameH);
  EXPECT_EQ(gr_render_display(frame.data(), kFrameW * 4, (int)frame.size(), 0, 0, kFrameW, kFrameH),
            kFrameW * kFrameH);
  EXPECT_EQ(gr_render_wide_display(wide.data(), kWide * 4, 0, 0, kFrameH), kWide * kFrameH);
  const u32 bg = frame[(size_t)(kFrameH - 1) * kFrameW];
  for (int y = 0; y < kFrameH; ++y)
    for (int x = 0; x < kWide; ++x) {
      const u32 w = wide[(size_t)y * kWide + x];
      const int fx = x - kMargin;
      if (fx < 0 || fx >= kFrameW) {
        r.margin_drawn += w != bg;
        continue;
      }
      const u32 f = frame[(size_t)y * kFrameW + fx];
      r.drawn += f != bg;
      if (f != w && r.differ++ == 0) r.first = std::to_string(fx) + "," + std::to_string(y);
    }
  return r;
}

}  // namespace

TEST_P(WideTexture, TheCentreOfTheWideSurfaceRepeatsTheFrame) {
  for (const Quad &q : kQuads) {
    SCOPED_TRACE(q.name);
    begin_frame();
    draw_quad(q);
    const Centre c = compare_centre();
    EXPECT_EQ(c.differ, 0) << "first at frame pixel " << c.first;
    EXPECT_GT(c.drawn, 500) << "the quad reaches the frame";
    EXPECT_EQ(c.margin_drawn > 0, q.reaches_margin);
  }
}

// Sub-pixel vertices 0.6 past the integer ones (they round to the next
// pixel): at scale 1 the wide surface takes the integer vertices as VRAM
// does, for flat, shaded and textured triangles reaching both margins.
TEST_P(WideTexture, SubPixelVerticesLeaveTheCentreTheFrameAtScaleOne) {
  const int xs[3] = {-20, 340, 150}, ys[3] = {20, 60, 200};
  const int sub = 0x9999;
  const auto precise = [&] {
    sw_set_precise_triangle(1, xs[0] * 65536 + sub, ys[0] * 65536 + sub, xs[1] * 65536 + sub,
                            ys[1] * 65536 + sub, xs[2] * 65536 + sub, ys[2] * 65536 + sub);
  };
  const struct {
    const char *name;
    void (*draw)(const int *xs, const int *ys);
  } cases[] = {
      {"flat", [](const int *x, const int *y) {
         sw_draw_flat_triangle(x[0], y[0], x[1], y[1], x[2], y[2], 0x7C1F);
       }},
      {"shaded", [](const int *x, const int *y) {
         sw_draw_gouraud_triangle(x[0], y[0], 0x0000FFu, x[1], y[1], 0x00FF00u, x[2], y[2], 0xFF0000u);
       }},
      {"textured", [](const int *x, const int *y) {
         sw_draw_textured_triangle(x[0], y[0], 0, 0, x[1], y[1], 60, 10, x[2], y[2], 20, 50, 0, 0,
                                   u16(page_attr(kPage15X, 2)));
       }},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    begin_frame();
    precise();
    k.draw(xs, ys);
    const Centre c = compare_centre();
    EXPECT_EQ(c.differ, 0) << "first at frame pixel " << c.first;
    EXPECT_GT(c.drawn, 5000);
    EXPECT_GT(c.margin_drawn, 100);
  }
}

// At scale 2 the wide surface places the edge by the sub-pixel vertices: a
// left edge at x 10.25 maps to 20.5, rounded half away from zero to 21, plus
// the two margins of 53 at scale 2.
TEST_P(WideTexture, AboveScaleOneTheWideSurfaceTakesTheSubPixelVertices) {
  reset_gpu(2);
  gr_wide_configure(kWide, kMargin);
  gr_wide_set_target(0);
  gp0({0xE3000000u, 0xE4000000u | (kFrameW - 1) | (kFrameH - 1) << 10});
  sw_set_precise_triangle(1, 671744, 0, 20 << 16, 0, 671744, 10 << 16);
  sw_draw_flat_triangle(10, 0, 20, 0, 10, 10, 0x7C1F);
  std::vector<u32> wide((size_t)2 * kWide * 2 * 512);
  int w = 0, h = 0;
  ASSERT_EQ(sw_wide_dump_full(wide.data(), (int)wide.size(), &w, &h, 0), 2 * kWide * 2 * 512);
  ASSERT_EQ(w, 2 * kWide);
  const u32 empty = wide[0];
  EXPECT_EQ(wide[2 * kMargin + 20], empty);
  EXPECT_NE(wide[2 * kMargin + 21], empty);
}

INSTANTIATE_TEST_SUITE_P(Kernels, WideTexture, ::testing::Values(0, 1));
