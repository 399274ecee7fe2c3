// The OpenGL backend's high-resolution window: VRAM at 1x and the displayed
// columns in up to four tiles at the output scale. The scales it is chosen
// at; tiles made, kept, merged and refused; draws outside every tile not
// queued; and the displayed area drawn in the mode equal to the software
// renderer's at the same scale, uploads, fills, copies and the mask check
// included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "gpu/renderers/gpu_gl_renderer.h"
#include "gpu/renderers/gpu_gl_renderer_internal.h"
#include "tests/gpu/gpu_gl_renderer/gl_test_context.h"
#include "tests/gpu/gpu_gl_renderer/scaled_scene.h"
#include "tests/gpu/wide_scene.h"

using namespace glscene;

namespace {

constexpr unsigned long long kMiB = 1024ull * 1024ull;

// The OpenGL backend in the window mode at `scale`, with the surface limit
// lowered to `max_dim` when given.
void hiw_gpu(int scale, const char *max_dim = nullptr) {
  setenv("PSX_GL_HIRES_WINDOW", "1", 1);
  if (max_dim) setenv("PSX_GL_MAX_DIM", max_dim, 1);
  gltest::reset_gpu(true, scale);
  unsetenv("PSX_GL_HIRES_WINDOW");
  unsetenv("PSX_GL_MAX_DIM");
}

int tile_count() {
  GlScaleInfo i{};
  gl_renderer_scale_info(&i);
  return i.tiles;
}

}  // namespace

TEST(GlHiwScale, TheWindowIsChosenWhenItGoesFurtherThanTheFullSurface) {
  struct Case {
    int request, limit;
    unsigned long long budget_mib;
    int hires_window;  // -1 unset, 0 forbidden, 1 forced
    int scale, out, reason;
    bool hiw;
  } cases[] = {
      // 8 columns of 1024 fit 8192, 16 of 512 do: VRAM at 1x, the display at 16x.
      {32, 8192, 2048, -1, 1, 16, 1, true},
      // Forbidden: the full surface at 8x; 23x and above also pass 2048 MiB.
      {32, 8192, 2048, 0, 8, 8, 1 | 2, false},
      {8, 16384, 2048, -1, 8, 8, 0, false},
      // Forced, but a request of 1 has no windowed scale.
      {1, 16384, 2048, 1, 1, 1, 0, false},
      {2, 16384, 2048, 1, 1, 2, 0, true},
      // 16 MiB: the full surface stops at 2x (16 MiB), tiles go to 3x (11.25 MiB).
      {4, 0, 16, -1, 1, 3, 1, true},
      {4, 1100, 2048, -1, 1, 2, 1, true},
      {4, 1100, 2048, 0, 1, 1, 1, false},
  };
  for (const Case &c : cases) {
    const GlScaleChoice got = gl_scale_resolve(c.request, c.limit, c.budget_mib * kMiB, c.hires_window);
    EXPECT_EQ(got.scale, c.scale) << c.request << " " << c.limit;
    EXPECT_EQ(got.out_scale, c.out) << c.request << " " << c.limit;
    EXPECT_EQ(got.reason, c.reason) << c.request << " " << c.limit;
    EXPECT_EQ(got.hiw, c.hiw) << c.request << " " << c.limit;
  }
}

TEST(GlHiw, TheContextKeepsVramAt1xAndReportsTheOutputScale) {
  GL_TEST_NEEDS_CONTEXT();
  gltest::reset_gpu(true, 4);
  EXPECT_FALSE(g_gl.hiw);
  hiw_gpu(4);
  GlScaleInfo i{};
  ASSERT_EQ(gl_renderer_scale_info(&i), 1);
  EXPECT_EQ(i.hires_window, 1);
  EXPECT_EQ(i.hr_scale, 1);
  EXPECT_EQ(i.surface_w, 1024);
  EXPECT_EQ(i.effective, 4);
  EXPECT_EQ(gr_scale(), 4);
  EXPECT_EQ(i.tiles, 0);
}

TEST(GlHiw, TilesAreMadeKeptMergedAndRefusedAsTheDisplayedSpansAsk) {
  GL_TEST_NEEDS_CONTEXT();
  // At 2x a tile may be 550 columns wide: 1100 pixels.
  hiw_gpu(2, "1100");
  ASSERT_TRUE(g_gl.hiw);
  ASSERT_EQ(gr_scale(), 2);
  struct Step {
    int x0, x1;
    int want_x0, want_x1;  // -1: none
    int tiles;
  } steps[] = {
      {0, 320, 0, 320, 1},
      {10, 300, 0, 320, 1},     // inside: the same tile
      {320, 640, 320, 640, 2},  // [0, 640) is too wide: beside it
      {650, 700, 640, 704, 3},  // widened to multiples of 64
      {900, 950, 896, 960, 4},
      {768, 832, -1, -1, 4},    // a fifth separate span does not fit
      {700, 760, 640, 768, 4},  // merged with the tile it overlaps
      {0, 1024, -1, -1, 4},
  };
  unsigned long long grows = g_gl.hq.grows;
  for (const Step &st : steps) {
    const GlHiwTile *t = gl_hiw_ensure(st.x0, st.x1);
    if (st.want_x0 < 0) {
      EXPECT_EQ(t, nullptr) << st.x0;
    } else {
      ASSERT_NE(t, nullptr) << st.x0;
      EXPECT_EQ(t->x0, st.want_x0) << st.x0;
      EXPECT_EQ(t->x1, st.want_x1) << st.x0;
    }
    EXPECT_EQ(tile_count(), st.tiles) << st.x0;
  }
  EXPECT_EQ(g_gl.hq.grows, grows + 5);
}

TEST(GlHiw, ATileOverTheBudgetIsRefused) {
  GL_TEST_NEEDS_CONTEXT();
  // 320 columns at 4x cost 20 MiB: a second one, or one of 640, passes 30 MiB.
  setenv("PSX_GL_VRAM_BUDGET_MB", "30", 1);
  hiw_gpu(4);
  unsetenv("PSX_GL_VRAM_BUDGET_MB");
  ASSERT_TRUE(g_gl.hiw);
  ASSERT_NE(gl_hiw_ensure(0, 320), nullptr);
  EXPECT_EQ(gl_hiw_ensure(320, 640), nullptr);
  EXPECT_EQ(tile_count(), 1);
  // The display then presents from the 1x surface.
  EXPECT_EQ(gl_hiw_view(320, 320).scale, 1);
  EXPECT_EQ(gl_hiw_view(0, 320).scale, 4);
}

TEST(GlHiw, ADrawOutsideEveryTileIsNotQueued) {
  GL_TEST_NEEDS_CONTEXT();
  hiw_gpu(2);
  ASSERT_NE(gl_hiw_ensure(0, 320), nullptr);
  const unsigned long long before = g_gl.hq.cmds;
  gp0({0xE3000000u | 512u, 0xE4000000u | 700u | 239u << 10});
  gp0({cmd(0x20, 0x00FF00u), xy(520, 10), xy(600, 10), xy(520, 90)});
  gl_flush_batches();
  EXPECT_EQ(g_gl.hq.cmds, before);
  gp0({0xE3000000u, 0xE4000000u | 319u | 239u << 10});
  gp0({cmd(0x20, 0x00FF00u), xy(20, 10), xy(100, 10), xy(20, 90)});
  gl_flush_batches();
  EXPECT_EQ(g_gl.hq.cmds, before + 1);
}

namespace {

// CPU writes and fills over the display, then primitives over them.
void upload_and_fill_scene() {
  gp0({0x02000000u | rgb5(2, 3, 4), xy(0, 0), wh(320, 240)});
  upload(16, 16, 24, 24, pattern(24 * 24, 11, false));
  gp0({0x02000000u | rgb5(31, 16, 0), xy(48, 32), wh(32, 16)});
  gp0({cmd(0x20, 0x00A0F0u), xy(30, 30), xy(90, 36), xy(40, 70)});
  upload(100, 100, 8, 40, pattern(8 * 40, 12, false));
  gp0({0x02000000u | rgb5(0, 31, 31), xy(96, 120), wh(16, 8)});
}

// Opaque texels with bit 15 drawn with mask set off (the stencil no longer
// mirrors them), then the mask check on: a rectangle and a copy over them
// keep those pixels.
void mask_scene() {
  gp0({0x02000000u | rgb5(1, 1, 1), xy(0, 0), wh(320, 240)});
  upload(kPage15X, 0, 64, 64, pattern(64 * 64, 13, true));
  gp0({0xE1000000u | page_attr(kPage15X, 2)});
  gp0({cmd(0x65), xy(20, 20), uv(0, 0), wh(64, 64)});
  gp0({0xE6000002u});
  gp0({cmd(0x60, rgb5(31, 0, 31)), xy(0, 0), wh(120, 120)});
  gp0({0x80000000u, xy(10, 10), xy(150, 30), wh(80, 80)});
  gp0({0xE6000001u});
  gp0({cmd(0x60, rgb5(0, 31, 0)), xy(200, 150), wh(40, 40)});
  gp0({0xE6000003u});
  gp0({cmd(0x60, rgb5(31, 31, 0)), xy(190, 140), wh(60, 60)});
  gp0({0xE6000000u});
}

struct PictureCase {
  const char *name;
  void (*scene)();
  int scale;
};

struct GlHiwPicture : ::testing::TestWithParam<PictureCase> {};

}  // namespace

TEST_P(GlHiwPicture, TheDisplayedAreaEqualsTheSoftwareRenderersAtTheSameScale) {
  GL_TEST_NEEDS_CONTEXT();
  const PictureCase &c = GetParam();
  gltest::reset_gpu(false, c.scale);
  c.scene();
  const std::vector<u32> want = display_hires(c.scale);
  hiw_gpu(c.scale);
  ASSERT_TRUE(g_gl.hiw);
  display_hires(c.scale);  // the display's tile, as its first present makes it
  ASSERT_EQ(tile_count(), 1);
  c.scene();
  const std::vector<u32> got = display_hires(c.scale);
  size_t diff = 0, first = want.size();
  for (size_t i = 0; i < want.size(); ++i)
    if (want[i] != got[i] && !diff++) first = i;
  EXPECT_EQ(diff, 0u) << "first at (" << first % (320 * c.scale) << "," << first / (320 * c.scale) << ")";
}

INSTANTIATE_TEST_SUITE_P(Scenes, GlHiwPicture,
                         ::testing::Values(PictureCase{"Scaled2x", scaled_scene, 2},
                                           PictureCase{"Scaled4x", scaled_scene, 4},
                                           PictureCase{"UploadAndFill2x", upload_and_fill_scene, 2},
                                           PictureCase{"UploadAndFill4x", upload_and_fill_scene, 4},
                                           PictureCase{"Mask2x", mask_scene, 2},
                                           PictureCase{"Mask4x", mask_scene, 4}),
                         [](const ::testing::TestParamInfo<PictureCase> &i) { return std::string(i.param.name); });

TEST(GlHiw, TheWindowPresentsTheTileAsTheFullSurfaceWould) {
  GL_TEST_NEEDS_CONTEXT();
  gltest::set_present_size(640, 480);
  gltest::reset_gpu(true, 2);
  scaled_scene();
  gl_renderer_present_vram(0, 0, 320, 240, 0, 1);
  const std::vector<u8> want = gltest::swapped().rgba;
  hiw_gpu(2);
  gl_renderer_present_vram(0, 0, 320, 240, 0, 1);  // makes the tile
  scaled_scene();
  gl_renderer_present_vram(0, 0, 320, 240, 0, 1);
  gltest::set_present_size(gltest::kWindowW, gltest::kWindowH);
  EXPECT_EQ(tile_count(), 1);
  EXPECT_TRUE(gltest::swapped().rgba == want);
}

TEST(GlHiw, ANewContextStartsWithoutTheWideStateOfTheLastOne) {
  GL_TEST_NEEDS_CONTEXT();
  gltest::reset_gpu(true, 2);
  gr_wide_configure(426, 53);
  gr_wide_set_target(0);
  gr_wide_set_view(1, 0, 10, 20);
  gltest::reset_gpu(true, 2);
  EXPECT_EQ(g_gl.wide.w, 0);
  EXPECT_EQ(g_gl.wide.view_enabled, 0);
  EXPECT_EQ(g_gl.wide.pad_left, 0);
  EXPECT_EQ(g_gl.wide.pad_right, 0);
  EXPECT_EQ(g_gl.wide.cur, -1);
}

// Batches reach the current wide surface through the queue, at the output
// scale, with and without a tile beside them.
TEST(GlHiw, WideSurfacesAreDrawnAtTheOutputScaleThroughTheQueue) {
  GL_TEST_NEEDS_CONTEXT();
  for (int scale : {2, 4})
    for (bool tile : {false, true}) {
      // Drawn whole into the surface (the centre copy off): the queue's own draws.
      gltest::reset_gpu(false, scale);
      gl_renderer_set_wide_fast(0);
      const std::vector<u32> want = widetest::draw_mirrored_scene(scale, false, false);
      hiw_gpu(scale);
      gl_renderer_set_wide_fast(0);
      ASSERT_TRUE(g_gl.hiw);
      if (tile) {
        ASSERT_NE(gl_hiw_ensure(0, 320), nullptr);
      }
      const unsigned long long before = g_gl.hq.cmds;
      const std::vector<u32> got = widetest::draw_mirrored_scene(scale, false, false);
      EXPECT_GT(g_gl.hq.cmds, before);
      EXPECT_EQ(widetest::first_difference(got, want, widetest::kWide * scale), "")
          << scale << "x, tile " << tile;
      gl_renderer_set_wide_fast(1);
      gl_renderer_shutdown();
    }
}

TEST(GlHiw, FrameBlendingCapturesTheDisplayFromItsTileAtTheOutputScale) {
  GL_TEST_NEEDS_CONTEXT();
  gltest::use_fake_clock(true);
  hiw_gpu(2);
  gltest::set_present_size(640, 480);
  gl_renderer_set_interpolation_source(0);
  gl_renderer_set_interpolation_suspended(0);
  ASSERT_EQ(gl_renderer_set_interpolation(1, 0, 60, 120, 30), 1);
  gp0({0x02000000u | rgb5(31, 0, 0), xy(0, 0), wh(320, 240)});
  gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
  EXPECT_EQ(tile_count(), 1);
  EXPECT_EQ(g_gl.interp_w, 640);
  EXPECT_EQ(g_gl.interp_h, 480);
  EXPECT_EQ(gltest::swapped().centres.back(), 0xFFFF0000u);
  gl_renderer_set_interpolation(0, 0, 60, 0, 0);
  gltest::use_fake_clock(false);
  gltest::set_present_size(gltest::kWindowW, gltest::kWindowH);
  gltest::reset_gpu(false);
}
