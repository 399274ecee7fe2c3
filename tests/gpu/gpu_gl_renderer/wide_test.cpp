// The OpenGL backend's native-wide surfaces against the software
// renderer's: primitives that cross the drawing area's columns reach the
// surface whole, shifted by the margin; clears, slots and read-back rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/gpu.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "tests/gpu/gpu_gl_renderer/gl_test_context.h"
#include "tests/gpu/wide_scene.h"

using namespace widetest;

namespace {

// Drawing mirrored whole into the surface: the centre copy off.
std::vector<u32> mirrored_scene(bool opengl, int scale, bool shaded, bool whole) {
  gltest::reset_gpu(opengl, scale);
  gl_renderer_set_wide_fast(0);
  std::vector<u32> rows = draw_mirrored_scene(scale, shaded, whole);
  gl_renderer_set_wide_fast(1);
  if (opengl) gl_renderer_shutdown();
  return rows;
}

// The scene's rows 0..239 of the 4:3 frame as the scaled VRAM display
// shows them, each channel cut to 5 bits.
std::vector<u32> frame_rows(bool opengl, int scale, bool shaded) {
  gltest::reset_gpu(opengl, scale);
  draw_mirrored_scene(scale, shaded, false);
  const int w = 320 * scale, h = 240 * scale;
  std::vector<u32> out((size_t)w * h);
  EXPECT_EQ(gr_render_display_hires(out.data(), w * 4, w * h, 0, 0, 320, 240), w * h);
  for (u32 &p : out) p = (p >> 3) & 0x1F1F1Fu;
  if (opengl) gl_renderer_shutdown();
  return out;
}

}  // namespace

TEST(GlWide, MirroredDrawingEqualsTheSoftwareRenderersSurface) {
  GL_TEST_NEEDS_CONTEXT();
  expect_flat_scene_equals_software(mirrored_scene, false);
}

TEST(GlWide, TheWholeSurfaceDumpEqualsTheSoftwareRenderers) {
  GL_TEST_NEEDS_CONTEXT();
  expect_flat_scene_equals_software(mirrored_scene, true);
}

TEST(GlWide, AMirroredGouraudTriangleCoversTheSamePixels) {
  GL_TEST_NEEDS_CONTEXT();
  expect_gouraud_scene_covers_the_same_pixels(mirrored_scene);
}

// In centre-copy mode (the default) drawing inside the 4:3 frame reaches the
// scaled surface alone: the surface's margins are the software renderer's
// mirrored drawing, its centre the 4:3 frame as the scaled surface holds
// it, flat and shaded scenes alike.
TEST(GlWide, TheCentreCopyGivesTheFramesPixelsAndTheMarginsTheMirroredDrawing) {
  GL_TEST_NEEDS_CONTEXT();
  for (bool shaded : {false, true})
    for (int scale : {1, 2}) {
      SCOPED_TRACE(std::to_string(scale) + "x" + (shaded ? " shaded" : ""));
      gltest::reset_gpu(true, scale);
      const std::vector<u32> gl = draw_mirrored_scene(scale, shaded, false);
      gl_renderer_shutdown();
      const std::vector<u32> sw = mirrored_scene(false, scale, shaded, false), frame = frame_rows(true, scale, shaded);
      const int W = kWide * scale, m = kMargin * scale, N = 320 * scale;
      ASSERT_EQ(gl.size(), sw.size());
      int margin_differ = 0, centre_differ = 0, margin_drawn = 0;
      for (int y = 0; y < 240 * scale; ++y)
        for (int x = 0; x < W; ++x) {
          const u32 g = gl[(size_t)y * W + x];
          if (x >= m && x < m + N) {
            centre_differ += g != frame[(size_t)y * N + x - m];
          } else {
            const u32 v = sw[(size_t)y * W + x];
            // Above 1x the software renderer shades by floating-point interpolation.
            margin_differ += shaded ? (g == 0x020406u) != (v == 0x020406u) : g != v;
            margin_drawn += g != 0x020406u;
          }
        }
      EXPECT_EQ(centre_differ, 0);
      EXPECT_EQ(margin_differ, 0);
      EXPECT_GT(margin_drawn, 100 * scale * scale) << "the primitives reach the margins";
    }
}

// Batches inside the frame are left to the copy: with it, a textured batch
// within columns 0..639 of a 704-wide surface (margin 32) is drawn once, into
// the scaled surface; one reaching x = -8 twice, as every batch is without it.
TEST(GlWide, ABatchInsideTheFrameIsLeftToTheCentreCopy) {
  GL_TEST_NEEDS_CONTEXT();
  const struct {
    bool copy;
    int x, w, draws;
  } cases[] = {{true, 0, 639, 1}, {true, -8, 20, 2}, {false, 0, 639, 2}, {false, -8, 20, 2}};
  for (const auto &c : cases) {
    gltest::reset_gpu(true);
    setup_vram();
    gl_renderer_set_wide_fast(c.copy);
    gr_wide_configure(704, 32);
    gr_wide_set_target(0);
    gp0({0xE3000000u, 0xE4000000u | 639u | 239u << 10});
    gp0({0xE1000000u | page_attr(kPage15X, 2, 1)});
    gl_renderer_flush_cpu_uploads();
    gl_renderer_reset_counters();
    gp0({cmd(0x64, 0x808080u), xy(c.x, 20), uv(0, 0), wh(c.w, 10)});
    gl_renderer_flush_cpu_uploads();
    GlRendererCounters n{};
    gl_renderer_counters(&n);
    EXPECT_EQ(n.draw_calls, (unsigned long long)c.draws) << c.copy << " " << c.x;
    gl_renderer_set_wide_fast(1);
    gl_renderer_shutdown();
  }
}

// The ablation switches of the native-wide path: a batch reaching past the
// frame is drawn twice without them; mode 1 routes nothing into the
// surface and mode 2 prepares the wide draw without making it (one draw),
// mode 3 makes it on the scaled surface (two draws, the surface untouched).
TEST(GlWide, AblationModesTakeTheWideDrawAway) {
  GL_TEST_NEEDS_CONTEXT();
  const struct {
    int mode, draws;
    bool surface_drawn;
  } cases[] = {{0, 2, true}, {1, 1, false}, {2, 1, false}, {3, 2, false}};
  for (const auto &c : cases) {
    gltest::reset_gpu(true);
    setup_vram();
    gl_renderer_set_ws_ablate(c.mode);
    gr_wide_configure(704, 32);
    gr_wide_clear(0, 0, 512, 0);
    gr_wide_set_target(0);
    gp0({0xE3000000u, 0xE4000000u | 639u | 239u << 10});
    gl_renderer_flush_cpu_uploads();
    gl_renderer_reset_counters();
    gp0({cmd(0x60, rgb5(31, 31, 31)), xy(-8, 20), wh(20, 10)});
    gl_renderer_flush_cpu_uploads();
    GlRendererCounters n{};
    gl_renderer_counters(&n);
    EXPECT_EQ(n.draw_calls, (unsigned long long)c.draws) << c.mode;
    std::vector<u32> row((size_t)704 * 240);
    gr_render_wide_display(row.data(), 704 * 4, 0, 0, 240);
    // Surface column 32 - 4 is VRAM column -4 of row 25, in the left margin.
    EXPECT_EQ((row[(size_t)25 * 704 + 28] & 0xFFFFFFu) == 0xFFFFFFu, c.surface_drawn) << c.mode;
    gl_renderer_set_ws_ablate(0);
    gl_renderer_shutdown();
  }
}

// With the widescreen machinery stretching backdrops, every primitive is
// drawn into the surface scaled about the frame's centre (by the surface's
// width over the frame's, or a given percentage) as the software renderer
// draws it, whether the centre copy is on or off.
TEST(GlWide, StretchedBackdropsEqualTheSoftwareRenderersSurface) {
  GL_TEST_NEEDS_CONTEXT();
  for (bool copy : {true, false}) {
    SCOPED_TRACE(copy ? "centre copy" : "mirrored");
    expect_stretched_scene_equals_software(
        [copy](bool opengl) {
          gltest::reset_gpu(opengl, 1);
          gl_renderer_set_wide_fast(copy);
          std::vector<u32> rows = draw_stretched_scene();
          gl_renderer_set_wide_fast(1);
          if (opengl) gl_renderer_shutdown();
          return rows;
        },
        copy);
  }
}

// Mirrored whole (the centre copy would put the 4:3 frame back over the
// stretched centre).
TEST(GlWide, FlatRectanglesStretchOnlyWithFlatBackdropsOn) {
  GL_TEST_NEEDS_CONTEXT();
  expect_flat_backdrops_stretch_only_when_switched_on(
      [] {
        gltest::reset_gpu(true, 1);
        gl_renderer_set_wide_fast(0);
      },
      [] {
        gl_renderer_set_wide_fast(1);
        gl_renderer_shutdown();
      });
}

TEST(GlWide, AnEdgeStretchKeepsTheBandAndStretchesBeyondIt) {
  GL_TEST_NEEDS_CONTEXT();
  expect_edge_stretch_keeps_the_band(
      [] {
        gltest::reset_gpu(true, 1);
        gl_renderer_set_wide_fast(0);
      },
      [] {
        gl_renderer_set_wide_fast(1);
        gl_renderer_shutdown();
      });
}

TEST(GlWide, SlotsLiveUntilTheWidthChangesAndAFifthFrameBufferGetsNone) {
  GL_TEST_NEEDS_CONTEXT();
  gltest::reset_gpu(true);
  expect_slots_live_until_the_width_changes(10);
  gl_renderer_shutdown();
}

TEST(GlWide, ReadBackStopsAtTheLastRowAndTheViewInsetsClipDrawing) {
  GL_TEST_NEEDS_CONTEXT();
  expect_read_back_stops_and_view_insets_clip([](int scale) { gltest::reset_gpu(true, scale); }, gl_renderer_shutdown);
}

// A surface the card cannot hold is refused: drawing then reaches VRAM
// alone and there is nothing to read.
TEST(GlWide, ASurfaceBeyondTheCardsLimitIsRefused) {
  GL_TEST_NEEDS_CONTEXT();
  setenv("PSX_GL_MAX_DIM", "1024", 1);
  gltest::reset_gpu(true);
  unsetenv("PSX_GL_MAX_DIM");
  gr_wide_configure(1100, 38);
  gr_wide_set_target(0);
  gr_wide_clear(0, 0, 1, c15(31, 31, 31));
  gp0({cmd(0x60, rgb5(0, 31, 0)), xy(0, 0), wh(4, 4)});
  std::vector<u32> row(1100);
  EXPECT_EQ(gr_render_wide_display(row.data(), 1100 * 4, 0, 0, 1), 0);
  EXPECT_EQ(gpu_get_vram()[1024 + 1], c15(0, 31, 0));
  gr_wide_configure(1000, 38);  // a width that fits
  gr_wide_clear(0, 0, 1, c15(31, 31, 31));
  EXPECT_EQ(gr_render_wide_display(row.data(), 1100 * 4, 0, 0, 1), 1000);
  EXPECT_EQ(row[999], 0xFFFFFFFFu);
  gl_renderer_shutdown();
}
