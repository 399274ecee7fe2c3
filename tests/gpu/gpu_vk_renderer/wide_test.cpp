// The Vulkan backend's native-wide surfaces against the software
// renderer's: primitives that cross the drawing area's columns reach the
// surface whole, shifted by the margin; clears, slots and read-back rows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gpu/gpu.h"
#include "tests/gpu/gpu_vk_renderer/vk_test_context.h"
#include "tests/gpu/wide_scene.h"

using namespace widetest;

namespace {

std::vector<u32> mirrored_scene(bool vulkan, int scale, bool shaded, bool whole = false) {
  vktest::reset_gpu(vulkan, scale);
  std::vector<u32> rows = draw_mirrored_scene(scale, shaded, whole);
  if (vulkan) vk_renderer_shutdown();
  return rows;
}

}  // namespace

TEST(VkWide, MirroredDrawingEqualsTheSoftwareRenderersSurface) {
  VK_TEST_NEEDS_CONTEXT();
  for (int scale : {1, 2}) {
    const std::vector<u32> vk = mirrored_scene(true, scale, false), sw = mirrored_scene(false, scale, false);
    EXPECT_EQ(first_difference(vk, sw, kWide * scale), "") << "at " << scale << "x";
    // The triangle reaches the margin that VRAM has no room for.
    const int y = 20 * scale;
    EXPECT_EQ(vk[(size_t)y * kWide * scale + 40 * scale], (u32)(31 << 16 | 16 << 8)) << scale << "x";
  }
}

TEST(VkWide, TheWholeSurfaceDumpEqualsTheSoftwareRenderers) {
  VK_TEST_NEEDS_CONTEXT();
  for (int scale : {1, 2}) {
    const std::vector<u32> vk = mirrored_scene(true, scale, false, true), sw = mirrored_scene(false, scale, false, true);
    EXPECT_EQ(first_difference(vk, sw, kWide * scale), "") << "at " << scale << "x";
    EXPECT_EQ(vk[(size_t)225 * scale * kWide * scale], 31u << 16) << "the left margin clear, " << scale << "x";
  }
}

// Above 1x the software renderer shades its wide surfaces by floating-point
// interpolation, the card as the console does: the same pixels are drawn,
// their colours at most two steps apart.
TEST(VkWide, AMirroredGouraudTriangleCoversTheSamePixels) {
  VK_TEST_NEEDS_CONTEXT();
  for (int scale : {1, 2}) {
    const std::vector<u32> vk = mirrored_scene(true, scale, true), sw = mirrored_scene(false, scale, true);
    ASSERT_EQ(vk.size(), sw.size());
    const u32 background = 2 << 16 | 4 << 8 | 6;
    int coverage = 0, colour = 0;
    for (size_t i = 0; i < vk.size(); ++i) {
      coverage += (vk[i] == background) != (sw[i] == background);
      for (int sh = 0; sh < 24; sh += 8) colour += std::abs((int)(vk[i] >> sh & 31) - (int)(sw[i] >> sh & 31)) > 2;
    }
    EXPECT_EQ(coverage, 0) << scale << "x";
    EXPECT_EQ(colour, 0) << scale << "x";
  }
}

TEST(VkWide, SlotsLiveUntilTheWidthChangesAndAFifthFrameBufferGetsNone) {
  VK_TEST_NEEDS_CONTEXT();
  vktest::reset_gpu(true);
  gr_wide_configure(384, 16);
  gr_wide_clear(0, 0, 1, c15(31, 31, 31));
  std::vector<u32> row(416);
  EXPECT_EQ(gr_render_wide_display(row.data(), 416 * 4, 0, 0, 1), 384);
  EXPECT_EQ(row[0], 0xFFFFFFFFu);
  gr_wide_configure(384, 32);  // the margin alone: the surface stays
  EXPECT_EQ(gr_render_wide_display(row.data(), 416 * 4, 0, 0, 1), 384);
  EXPECT_EQ(row[100], 0xFFFFFFFFu);
  gr_wide_configure(416, 16);
  EXPECT_EQ(gr_render_wide_display(row.data(), 416 * 4, 0, 0, 1), 0);
  gr_wide_configure(100, 10);
  for (int fx : {0, 100, 200, 300, 400}) gr_wide_clear(fx, 0, 1, (u16)(fx / 100 + 1));
  EXPECT_EQ(gr_render_wide_display(row.data(), 416 * 4, 300, 0, 1), 100);
  EXPECT_EQ(row[0] >> 3 & 0x1F1F1Fu, 4u << 16) << "colour 4: red 4";
  EXPECT_EQ(gr_render_wide_display(row.data(), 416 * 4, 400, 0, 1), 0);
  gr_wide_configure(0, 0);
  gr_wide_set_target(0);
  EXPECT_EQ(gr_render_wide_display(row.data(), 416 * 4, 0, 0, 1), 0);
  vk_renderer_shutdown();
}

TEST(VkWide, ReadBackStopsAtTheLastRowAndTheViewInsetsClipDrawing) {
  VK_TEST_NEEDS_CONTEXT();
  for (int scale : {1, 2}) {
    vktest::reset_gpu(true, scale);
    gr_wide_configure(100, 10);
    gr_wide_set_target(0);
    std::vector<u32> rows((size_t)100 * scale * 40 * scale);
    EXPECT_EQ(gr_render_wide_display(rows.data(), 100 * scale * 4, 0, 500, 40), 12 * scale * 100 * scale);
    gr_wide_set_view(1, 0, 10, 20);
    gp0({cmd(0x60, rgb5(0, 31, 0)), xy(-20, 0), wh(200, 4)});
    std::vector<u32> row((size_t)100 * scale * scale);
    ASSERT_EQ(gr_render_wide_display(row.data(), 100 * scale * 4, 0, 1, 1), 100 * scale * scale);
    for (int x = 0; x < 100; ++x)
      EXPECT_EQ(row[(size_t)x * scale], x >= 10 && x < 80 ? 0xFF00FF00u : 0xFF000000u) << x << " at " << scale << "x";
    vk_renderer_shutdown();
  }
}
