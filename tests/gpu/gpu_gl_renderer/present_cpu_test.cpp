// Frames built on the CPU presented by the OpenGL backend: the picture
// fills the display box, short frames keep the line size of 240-line
// ones, a visible width shows only the left columns at their share, and
// smoothed frames take the movie filter. The bezel around a VRAM present.
#include <gtest/gtest.h>

#include <vector>

#include "gpu/renderers/gpu_gl_renderer.h"
#include "tests/gpu/gpu_fixture.h"
#include "tests/gpu/gpu_gl_renderer/gl_test_context.h"

namespace {

// w x h cells of distinct colours.
std::vector<u32> cells(int w, int h) {
  std::vector<u32> p;
  for (int i = 0; i < w * h; ++i)
    p.push_back(0xFF000000u | (u32)(i * 37 % 256) << 16 | (u32)(i * 91 % 256) << 8 | 200u);
  return p;
}

struct GlPresentCpu : ::testing::Test {
  void SetUp() override {
    GL_TEST_NEEDS_CONTEXT();
    gltest::reset_gpu(true);
    gltest::plain_present_640x480();
  }
  void TearDown() override { gltest::set_present_size(gltest::kWindowW, gltest::kWindowH); }
};

}  // namespace

TEST_F(GlPresentCpu, TheFrameFillsTheBox) {
  // 4 x 240: two bands of 120 rows, four colours each.
  const std::vector<u32> c = cells(4, 2);
  std::vector<u32> f;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 4; ++x) f.push_back(c[(size_t)(y / 120) * 4 + x]);
  const unsigned long long swaps = gl_renderer_pres_total();
  gl_renderer_present(f.data(), 4, 240, 0, 0, 0);
  EXPECT_EQ(gl_renderer_pres_total(), swaps + 1);
  const gltest::Swapped &s = gltest::swapped();
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.at(80 + 160 * i, 120 + 240 * j), c[(size_t)j * 4 + i]) << i << "," << j;
  GlPresentEvent e{};
  ASSERT_EQ(gl_renderer_pres_get(swaps, &e), 1);
  EXPECT_EQ(e.path, 2);
  EXPECT_EQ((std::vector<int>{e.dst_x, e.dst_y, e.dst_w, e.dst_h}), (std::vector<int>{0, 0, 640, 480}));
}

TEST_F(GlPresentCpu, AShortFrameKeepsTheLineSizeOf240Lines) {
  // 120 lines: a box of 480 * 120 / 240 = 240 rows, centred.
  const std::vector<u32> f(320 * 120, 0xFF20A040u);
  gl_renderer_present(f.data(), 320, 120, 0, 0, 0);
  const gltest::Swapped &s = gltest::swapped();
  EXPECT_EQ(s.at(320, 119), 0xFF000000u);
  EXPECT_EQ(s.at(320, 120), 0xFF20A040u);
  EXPECT_EQ(s.at(320, 359), 0xFF20A040u);
  EXPECT_EQ(s.at(320, 360), 0xFF000000u);
}

TEST_F(GlPresentCpu, AVisibleWidthShowsTheLeftColumnsAtTheirShare) {
  const std::vector<u32> c = cells(8, 1);
  std::vector<u32> f;
  for (int y = 0; y < 240; ++y) f.insert(f.end(), c.begin(), c.end());
  gl_renderer_present(f.data(), 8, 240, 0, 0, 4);
  const gltest::Swapped &s = gltest::swapped();
  // Four columns over the left 320 window pixels; black to the right.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.at(40 + 80 * i, 240), c[(size_t)i]) << i;
  EXPECT_EQ(s.at(321, 240), 0xFF000000u);
  EXPECT_EQ(s.at(639, 240), 0xFF000000u);
}

TEST_F(GlPresentCpu, SmoothedFramesTakeTheMovieFilter) {
  // Two columns, black and white, over 640 window pixels.
  std::vector<u32> f;
  for (int y = 0; y < 240; ++y) f.insert(f.end(), {0xFF000000u, 0xFFFFFFFFu});
  auto middle = [&] {
    gl_renderer_present(f.data(), 2, 240, 1, 0, 0);
    return gltest::swapped().at(330, 240) & 0xFFu;
  };
  gl_renderer_set_fmv_filter(0);
  EXPECT_EQ(middle(), 0xFFu);  // nearest: the white column
  gl_renderer_set_fmv_filter(1);
  const u32 bilinear = middle();
  EXPECT_GT(bilinear, 0x00u);
  EXPECT_LT(bilinear, 0xFFu);
  gl_renderer_set_fmv_filter(2);  // sharp: flat but for about one pixel at the edge
  EXPECT_EQ(middle(), 0xFFu);
  gl_renderer_set_fmv_filter(4);  // ignored
  EXPECT_EQ(middle(), 0xFFu);
  gl_renderer_set_fmv_filter(3);
  const u32 bicubic = middle();
  EXPECT_GT(bicubic, 0x00u);
  gl_renderer_set_fmv_filter(0);
}

TEST_F(GlPresentCpu, TheBezelFillsTheWindowAroundTheBox) {
  const u8 art[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  ASSERT_EQ(gl_renderer_set_bezel(art, 2, 2), 1);
  EXPECT_EQ(gl_renderer_has_bezel(), 1);
  gltest::set_present_size(800, 450);  // a 600 x 450 box at x 100
  gputest::gp0({0x02000000u | 0xF8F8F8u, 0, 320u | 240u << 16});
  gl_renderer_invalidate_present();
  gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
  const gltest::Swapped &s = gltest::swapped();
  EXPECT_EQ(s.at(10, 10), 0xFFFF0000u);
  EXPECT_EQ(s.at(790, 10), 0xFF00FF00u);
  EXPECT_EQ(s.at(10, 440), 0xFF0000FFu);
  EXPECT_EQ(s.at(400, 225), 0xFFFFFFFFu);  // the picture
  EXPECT_EQ(gl_renderer_set_bezel(nullptr, 0, 0), 1);
  EXPECT_EQ(gl_renderer_has_bezel(), 0);
  gl_renderer_invalidate_present();
  gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
  EXPECT_EQ(gltest::swapped().at(10, 10), 0xFF000000u);
  gl_renderer_shutdown();
  EXPECT_EQ(gl_renderer_set_bezel(art, 2, 2), 0);  // no GPU raster
}
