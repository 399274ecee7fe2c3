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

}  // namespace

TEST_P(WideTexture, TheCentreOfTheWideSurfaceRepeatsTheFrame) {
  for (const Quad &q : kQuads) {
    SCOPED_TRACE(q.name);
    reset_gpu();
    setup_vram();
    gr_wide_configure(kWide, kMargin);
    gr_wide_set_target(0);
    gp0({cmd(0x02, 0x202020u), xy(0, 0), wh(kFrameW, kFrameH)});
    gr_wide_clear(0, 0, kFrameH, kBackground);
    gp0({0xE3000000u, 0xE4000000u | (kFrameW - 1) | (kFrameH - 1) << 10});
    draw_quad(q);

    std::vector<u32> frame((size_t)kFrameW * kFrameH), wide((size_t)kWide * kFrameH);
    ASSERT_EQ(gr_render_display(frame.data(), kFrameW * 4, (int)frame.size(), 0, 0, kFrameW, kFrameH),
              kFrameW * kFrameH);
    ASSERT_EQ(gr_render_wide_display(wide.data(), kWide * 4, 0, 0, kFrameH), kWide * kFrameH);
    const u32 bg = frame[(size_t)(kFrameH - 1) * kFrameW];
    int differ = 0, drawn = 0, margin_drawn = 0;
    std::string first;
    for (int y = 0; y < kFrameH; ++y)
      for (int x = 0; x < kWide; ++x) {
        const u32 w = wide[(size_t)y * kWide + x];
        const int fx = x - kMargin;
        if (fx < 0 || fx >= kFrameW) {
          margin_drawn += w != bg;
          continue;
        }
        const u32 f = frame[(size_t)y * kFrameW + fx];
        drawn += f != bg;
        if (f != w && differ++ == 0) first = std::to_string(fx) + "," + std::to_string(y);
      }
    EXPECT_EQ(differ, 0) << "first at frame pixel " << first;
    EXPECT_GT(drawn, 500) << "the quad reaches the frame";
    EXPECT_EQ(margin_drawn > 0, q.reaches_margin);
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, WideTexture, ::testing::Values(0, 1));
