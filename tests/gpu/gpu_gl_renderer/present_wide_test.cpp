// The OpenGL backend's presents of a native-wide surface and of the held
// picture: the wide surface fills a 16:9 box with the 4:3 centre copied in,
// unchanged pictures are skipped, a frame buffer without a surface is
// refused; the held picture is the last one shown, drawn again without a
// record; probed records carry the window's and the surface's pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "gpu/gpu.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "tests/gpu/gpu_gl_renderer/gl_test_context.h"
#include "tests/gpu/wide_scene.h"

using namespace widetest;

namespace {

struct GlPresentWide : ::testing::Test {
  void SetUp() override {
    GL_TEST_NEEDS_CONTEXT();
    gltest::reset_gpu(true);
    gl_renderer_set_display_aspect(16, 9);
    gl_renderer_set_post_gamma(1.0f);
    gl_renderer_set_scanlines(0, 0.5f);
  }
  void TearDown() override {
    gl_renderer_set_display_aspect(4, 3);
    gltest::set_present_size(gltest::kWindowW, gltest::kWindowH);
    gl_renderer_shutdown();
  }
};

}  // namespace

TEST_F(GlPresentWide, TheWideSurfaceFillsA16By9BoxWithItsCentreFromTheFrame) {
  draw_mirrored_scene(1, false, false);
  std::vector<u32> want((size_t)kWide * 240);
  ASSERT_EQ(gr_render_wide_display(want.data(), kWide * 4, 0, 0, 240), kWide * 240);
  gltest::set_present_size(kWide, 240);
  gl_renderer_set_display_aspect(kWide, 240);  // the surface's own shape, one window pixel each
  const int swaps = gltest::swapped().count;
  ASSERT_EQ(gl_renderer_present_wide_fbo(0, 0, 240, 0), 1);
  ASSERT_EQ(gltest::swapped().count, swaps + 1);
  const gltest::Swapped &sw = gltest::swapped();
  int differ = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < kWide; ++x) differ += (sw.at(x, y) >> 3 & 0x1F1F1Fu) != (want[(size_t)y * kWide + x] >> 3 & 0x1F1F1Fu);
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(sw.at(10, 120) >> 3 & 0x1F1F1Fu, 0x020406u) << "the margin holds the surface's clear";
  GlPresentEvent e{};
  ASSERT_EQ(gl_renderer_pres_get(gl_renderer_pres_total() - 1, &e), 1);
  EXPECT_EQ(e.path, 1);
  EXPECT_EQ(e.src_w, kWide);
  EXPECT_EQ(e.src_h, 240);
  EXPECT_EQ(e.dst_w, kWide);
  EXPECT_EQ(e.dst_h, 240);
  // The forced presents after the start used up, an unchanged picture is skipped.
  for (int i = 0; i < 8; ++i) gl_renderer_present_wide_fbo(0, 0, 240, 0);
  const int before = gltest::swapped().count;
  const unsigned long long skipped = gl_renderer_pres_skipped();
  EXPECT_EQ(gl_renderer_present_wide_fbo(0, 0, 240, 0), 1);
  EXPECT_EQ(gltest::swapped().count, before);
  EXPECT_EQ(gl_renderer_pres_skipped(), skipped + 1);
  // A triangle reaching into the margin is a change.
  gp0({cmd(0x20, rgb5(0, 31, 0)), xy(-30, 100), xy(20, 100), xy(-5, 120)});
  EXPECT_EQ(gl_renderer_present_wide_fbo(0, 0, 240, 0), 1);
  EXPECT_EQ(gltest::swapped().count, before + 1);
  EXPECT_EQ(gltest::swapped().at(kMargin - 10, 103) >> 3 & 0x1F1F1Fu, 0x001F00u);
  // No surface for that frame buffer: the caller presents 4:3.
  EXPECT_EQ(gl_renderer_present_wide_fbo(320, 0, 240, 0), 0);
}

TEST_F(GlPresentWide, TheHeldPictureIsTheLastShownAndLeavesNoRecord) {
  EXPECT_EQ(gl_renderer_present_hold_last(), 0) << "nothing presented yet";
  gltest::set_present_size(640, 480);
  gl_renderer_set_display_aspect(4, 3);
  gp0({cmd(0x02, rgb5(31, 0, 0)), xy(0, 0), wh(320, 240)});
  gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
  const std::vector<u8> shown = gltest::swapped().rgba;
  // Drawing after the present does not reach the held picture.
  gp0({cmd(0x02, rgb5(0, 0, 31)), xy(0, 0), wh(320, 240)});
  const unsigned long long records = gl_renderer_pres_total();
  const int swaps = gltest::swapped().count;
  ASSERT_EQ(gl_renderer_present_hold_last(), 1);
  EXPECT_EQ(gltest::swapped().count, swaps + 1);
  EXPECT_EQ(gl_renderer_pres_total(), records);
  EXPECT_TRUE(gltest::swapped().rgba == shown);
  EXPECT_EQ(gltest::swapped().at(320, 240), 0xFFFF0000u);
  // After a black present the held picture is black; invalidating drops it.
  gl_renderer_present_blank();
  ASSERT_EQ(gl_renderer_present_hold_last(), 1);
  EXPECT_EQ(gltest::swapped().at(320, 240), 0xFF000000u);
  gl_renderer_invalidate_present();
  EXPECT_EQ(gl_renderer_present_hold_last(), 0);
}

TEST_F(GlPresentWide, ProbedRecordsCarryTheWindowAndSurfacePixels) {
  const struct {
    const char *env;
    bool probed;
  } cases[] = {{"1", true}, {"0", false}, {nullptr, false}};
  for (const auto &c : cases) {
    if (c.env)
      setenv("PSX_GL_PRESENT_PROBE", c.env, 1);
    else
      unsetenv("PSX_GL_PRESENT_PROBE");
    gltest::reset_gpu(true);
    unsetenv("PSX_GL_PRESENT_PROBE");
    gltest::set_present_size(640, 480);
    gl_renderer_set_display_aspect(4, 3);
    gp0({cmd(0x02, rgb5(0, 31, 0)), xy(0, 0), wh(320, 240)});
    gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    GlPresentEvent e{};
    ASSERT_EQ(gl_renderer_pres_get(gl_renderer_pres_total() - 1, &e), 1);
    EXPECT_EQ(e.path, 0);
    EXPECT_EQ(e.gl_error, 0);
    EXPECT_EQ(e.win_g, c.probed ? 255 : 0);
    EXPECT_EQ(e.src_g, c.probed ? 255 : 0);
    EXPECT_EQ(e.src_read, c.probed ? 1 : 0);
    EXPECT_EQ(e.win_r, 0);
  }
}
