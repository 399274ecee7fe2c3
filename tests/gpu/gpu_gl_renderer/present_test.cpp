// Presents of the display area straight from the OpenGL backend's scaled
// surface into the window, checked against the software renderer's
// read-out of the same drawing: the box fit of the display aspect with
// black bars, the skip of unchanged pictures, the forced presents, area
// averaging when scaling down, and post gamma. The shaded triangle of the
// scene (columns 100 to 200) is not compared: the graphics card
// interpolates its colours in its own rounding (the scene tests bound that).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gpu/gpu.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "tests/gpu/gpu_fixture.h"
#include "tests/gpu/gpu_gl_renderer/gl_test_context.h"
#include "tests/gpu/renderer_scenes.h"

using namespace gputest;
using namespace scenetest;

namespace {

void draw_scene() {
  setup_vram();
  gp0({cmd(0x60, rgb5(31, 0, 0)), xy(10, 10), wh(40, 30)});
  gp0({cmd(0x30, 0x0000FFu), xy(100, 20), 0x00FF00u, xy(200, 60), 0xFF0000u, xy(120, 200)});
  gp0({0xE1000000u | page_attr(kPage8X, 1)});
  gp0({cmd(0x64, 0x808080u), xy(220, 120), clut_word(0, kClut8Y) | uv(3, 7), wh(60, 50)});
}

// The display area (320 x 240 at the origin) as the software renderer reads it out.
std::vector<u32> software_display() {
  gltest::reset_gpu(false);
  draw_scene();
  std::vector<u32> out(320 * 240);
  gr_render_display(out.data(), 320 * 4, (int)out.size(), 0, 0, 320, 240);
  return out;
}

int channel5(u32 argb, int c) {
  return (int)((argb >> (16 - 8 * c)) & 255) >> 3;
}

struct GlPresent : ::testing::Test {
  void SetUp() override {
    GL_TEST_NEEDS_CONTEXT();
    want = software_display();
    gltest::reset_gpu(true);
    draw_scene();
    gltest::plain_present_640x480();
  }
  void TearDown() override { gltest::set_present_size(gltest::kWindowW, gltest::kWindowH); }
  // Each display pixel as the k x k block of the box at (bx, by): 5-bit
  // channels equal (the window holds 8-bit expansions). Display pixels in
  // [skip_x1, skip_x2) are not compared.
  int blocks_differing(int bx, int by, int k, int skip_x1 = 0, int skip_x2 = 0) const {
    const gltest::Swapped &sw = gltest::swapped();
    int bad = 0;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x)
        for (int c = 0; c < 3 && (x < skip_x1 || x >= skip_x2); ++c)
          if (channel5(sw.at(bx + x * k + k / 2, by + y * k + k / 2), c) != channel5(want[(size_t)y * 320 + x], c)) {
            ++bad;
            break;
          }
    return bad;
  }
  std::vector<u32> want;
};

}  // namespace

TEST_F(GlPresent, TheDisplayAreaFillsTheBoxWithoutReadBack) {
  GlRendererCounters before{};
  gl_renderer_counters(&before);
  const int swaps = gltest::swapped().count;
  gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
  ASSERT_EQ(gltest::swapped().count, swaps + 1);
  EXPECT_EQ(blocks_differing(0, 0, 2, 100, 201), 0);
  GlRendererCounters after{};
  gl_renderer_counters(&after);
  EXPECT_EQ(after.readbacks, before.readbacks);
  GlPresentEvent e{};
  ASSERT_EQ(gl_renderer_pres_get(gl_renderer_pres_total() - 1, &e), 1);
  EXPECT_EQ(e.path, 0);
  EXPECT_EQ(e.dst_w, 640);
  EXPECT_EQ(e.dst_h, 480);
}

TEST_F(GlPresent, BoxesFitTheAspectWithBlackBars) {
  struct Case {
    int W, H, bx, by;
  };
  // Wider than 4:3: bars left and right; taller: bars above and below.
  for (const Case &c : {Case{800, 480, 80, 0}, Case{640, 600, 0, 60}}) {
    gltest::set_present_size(c.W, c.H);
    gl_renderer_invalidate_present();
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    EXPECT_EQ(blocks_differing(c.bx, c.by, 2, 100, 201), 0) << c.W << "x" << c.H;
    const gltest::Swapped &sw = gltest::swapped();
    EXPECT_EQ(sw.at(c.bx ? c.bx - 1 : 0, c.by ? c.by - 1 : 0), 0xFF000000u);
    EXPECT_EQ(sw.at(c.W - 1, c.H - 1), 0xFF000000u);
  }
  // A 16:9 aspect in a 16:9 window; the same with force_4_3 gets bars.
  gltest::set_present_size(640, 360);
  gl_renderer_set_display_aspect(16, 9);
  gl_renderer_present_vram(0, 0, 320, 240, 0, 1);
  GlPresentEvent e{};
  ASSERT_EQ(gl_renderer_pres_get(gl_renderer_pres_total() - 1, &e), 1);
  EXPECT_EQ(e.dst_x, 80);
  EXPECT_EQ(e.dst_w, 480);
  EXPECT_EQ(e.dst_h, 360);
  gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
  ASSERT_EQ(gl_renderer_pres_get(gl_renderer_pres_total() - 1, &e), 1);
  EXPECT_EQ(e.dst_w, 640);
}

TEST_F(GlPresent, UnchangedPicturesAreSkippedUnlessForced) {
  gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
  const int swaps = gltest::swapped().count;
  const unsigned long long skipped = gl_renderer_pres_skipped();
  // Presents right after the start are forced; use them up.
  for (int i = 0; i < 8; ++i) gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
  const int forced = gltest::swapped().count - swaps;
  gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
  EXPECT_EQ(gltest::swapped().count, swaps + forced);
  EXPECT_EQ(gl_renderer_pres_skipped(), skipped + (unsigned long long)(9 - forced));
  // Drawing outside the display area changes nothing shown; inside it does.
  gp0({cmd(0x60, rgb5(0, 31, 0)), xy(600, 300), wh(8, 8)});
  EXPECT_EQ(gl_renderer_present_rect_dirty(0, 0, 320, 240), 0);
  gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
  EXPECT_EQ(gltest::swapped().count, swaps + forced);
  gp0({cmd(0x60, rgb5(0, 31, 0)), xy(300, 200), wh(8, 8)});
  EXPECT_EQ(gl_renderer_present_rect_dirty(0, 0, 320, 240), 1);
  gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
  EXPECT_EQ(gltest::swapped().count, swaps + forced + 1);
  EXPECT_EQ(gltest::swapped().at(300 * 2 + 1, 200 * 2 + 1), 0xFF00FF00u);
  // Another area, or an invalidation (8 presents), presents again.
  gl_renderer_present_vram(0, 0, 320, 224, 0, 0);
  EXPECT_EQ(gltest::swapped().count, swaps + forced + 2);
  gl_renderer_invalidate_present();
  for (int i = 0; i < 8; ++i) gl_renderer_present_vram(0, 0, 320, 224, 0, 0);
  EXPECT_EQ(gltest::swapped().count, swaps + forced + 10);
  gl_renderer_present_vram(0, 0, 320, 224, 0, 0);
  EXPECT_EQ(gltest::swapped().count, swaps + forced + 10);
}

TEST_F(GlPresent, PostGammaBrightensAndItsSetterClamps) {
  struct Case {
    float in, stored;
  };
  for (const Case &c : {Case{1.004f, 1.0f}, Case{0.1f, 0.5f}, Case{9.0f, 3.0f}, Case{INFINITY, 1.0f}}) {
    gl_renderer_set_post_gamma(c.in);
    EXPECT_FLOAT_EQ(gl_renderer_get_post_gamma(), c.stored) << c.in;
  }
  gl_renderer_set_post_gamma(2.0f);
  gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
  // The red rectangle at (10, 10) of channel 31 stays 255; a mid colour rises.
  EXPECT_EQ(gltest::swapped().at(20 * 2, 20 * 2), 0xFFFF0000u);
  const u32 mid = want[(size_t)100 * 320 + 150];
  const u32 got = gltest::swapped().at(150 * 2, 100 * 2);
  for (int c = 0; c < 3; ++c) {
    const double v = (double)(((mid >> (16 - 8 * c)) & 255) >> 3) / 31.0;
    EXPECT_NEAR((double)((got >> (16 - 8 * c)) & 255), std::sqrt(v) * 255.0, 2.0) << c;
  }
}

TEST_F(GlPresent, ScaledSurfacesAreAveragedDownIntoSmallBoxes) {
  // At 4x the 320 x 240 area is 1280 x 960 surface pixels: a 640 x 480 box
  // takes the mean of 2 x 2 of them, which are one VRAM pixel each.
  gltest::reset_gpu(true, 4);
  draw_scene();
  gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
  EXPECT_EQ(blocks_differing(0, 0, 2, 100, 201), 0);
  GlPresentEvent e{};
  ASSERT_EQ(gl_renderer_pres_get(gl_renderer_pres_total() - 1, &e), 1);
  EXPECT_EQ(e.dst_w, 640);
}

// What a presenter composes over the picture: images blended by their alpha
// in order, cut by the window, and the composed window read back before the
// swap (rows top first, opaque), exactly what the swap shows.
TEST_F(GlPresent, OverlaysAreBlendedOverThePictureAndReadBackWithIt) {
  const std::vector<u32> white(8 * 8, 0xFFFFFFFFu), half(8 * 8, 0x80FFFFFFu), clear(8 * 8, 0x00FFFFFFu);
  const GpuOverlay overlays[] = {
      {white.data(), 8, 8, 400, 300, 16, 16, 0},  // drawn twice its size
      {half.data(), 8, 8, 400, 300, 8, 8, 1},     // half over the white: stays white
      {half.data(), 8, 8, 580, 400, 0, 0, 2},     // half over black
      {clear.data(), 8, 8, 20, 20, 0, 0, 3},      // nothing over the red rectangle
      {white.data(), 8, 8, 636, 476, 0, 0, 0},    // cut at the corner
  };
  std::vector<u32> back(640 * 480 + 1, 0x12345678u);
  GpuCompose compose{overlays, 5, 0, back.data(), 640 * 480, -1, -1};
  gl_renderer_set_compose(&compose);
  gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
  gl_renderer_present_vram(0, 0, 320, 240, 0, 0);  // not skipped while composing
  gl_renderer_set_compose(nullptr);
  const gltest::Swapped &sw = gltest::swapped();
  ASSERT_EQ(compose.read_w, 640);
  ASSERT_EQ(compose.read_h, 480);
  EXPECT_EQ(back[640 * 480], 0x12345678u);  // nothing past the capacity
  int differ = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) differ += back[(size_t)y * 640 + x] != sw.at(x, y);
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(sw.at(415, 315), 0xFFFFFFFFu);
  EXPECT_EQ(sw.at(404, 304), 0xFFFFFFFFu);
  // Half white over the picture: each channel half way to 255.
  const u32 blended = sw.at(584, 404), under = want[(size_t)202 * 320 + 292];
  for (int c = 0; c < 3; ++c) {
    const int u = (int)((under >> (8 * c)) & 255);
    EXPECT_NEAR((int)((blended >> (8 * c)) & 255), (u + 255) / 2, 3) << c;
  }
  EXPECT_EQ(sw.at(24, 24), 0xFFFF0000u);
  EXPECT_EQ(sw.at(639, 479), 0xFFFFFFFFu);
  // A window larger than the capacity is not read back; the present still happens.
  const int swaps = sw.count;
  GpuCompose small{nullptr, 0, 0, back.data(), 100, -1, -1};
  gl_renderer_set_compose(&small);
  gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
  gl_renderer_set_compose(nullptr);
  EXPECT_EQ(small.read_w, 0);
  EXPECT_EQ(small.read_h, 0);
  EXPECT_EQ(sw.count, swaps + 1);
}

// A host presenting the display read-out as c << 3 asks the same of the
// card's presents: channel 31 shows as 248, nearest or smoothed.
TEST_F(GlPresent, TheChannelShiftWidensAsTheHostsReadOut) {
  gl_renderer_set_channel_shift(1);
  for (int smooth : {0, 1}) {
    gl_renderer_invalidate_present();
    gl_renderer_present_vram(0, 0, 320, 240, smooth, 0);
    EXPECT_EQ(gltest::swapped().at(20 * 2, 20 * 2), 0xFFF80000u) << smooth;
    const u32 mid = want[(size_t)100 * 320 + 250], got = gltest::swapped().at(250 * 2 + 1, 100 * 2 + 1);
    if (!smooth) {
      EXPECT_EQ(got, mid & 0xFFF8F8F8u);
    }
  }
  gl_renderer_set_channel_shift(0);
}

// The probe counters follow skips, swaps and drawing, and a take zeroes them.
TEST_F(GlPresent, TheProbeCountsSkipsSwapsAndDirtyMarks) {
  for (int i = 0; i < 9; ++i) gl_renderer_present_vram(0, 0, 320, 240, 0, 0);  // past the forced ones
  gl_renderer_present_probe_reset();
  gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
  gp0({cmd(0x60, rgb5(0, 31, 0)), xy(300, 200), wh(8, 8)});
  gp0({cmd(0x60, rgb5(0, 31, 0)), xy(20, 200), wh(8, 8)});
  gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
  unsigned long long skips = 9, swaps = 9, marks = 0;
  int force = -1;
  gl_renderer_present_probe_take(&skips, &swaps, &marks, &force);
  EXPECT_EQ(skips, 1u);
  EXPECT_EQ(swaps, 1u);
  EXPECT_GE(marks, 2u);
  EXPECT_EQ(force, 0);
  gl_renderer_invalidate_present();
  gl_renderer_present_probe_take(&skips, &swaps, &marks, &force);
  EXPECT_EQ(skips + swaps + marks, 0u);
  EXPECT_EQ(force, 8);
  gl_renderer_present_probe_take(nullptr, nullptr, nullptr, nullptr);
  // An unchanged picture is drawn again when the images over it just went away.
  for (int i = 0; i < 9; ++i) gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
  gl_renderer_present_probe_reset();
  GpuCompose gone{nullptr, 0, 1, nullptr, 0, 0, 0};
  gl_renderer_set_compose(&gone);
  gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
  gl_renderer_set_compose(nullptr);
  gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
  gl_renderer_present_probe_take(&skips, &swaps, nullptr, nullptr);
  EXPECT_EQ(swaps, 1u);
  EXPECT_EQ(skips, 1u);
}
