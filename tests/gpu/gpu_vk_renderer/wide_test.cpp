// The Vulkan backend's native-wide surfaces against the software
// renderer's: primitives that cross the drawing area's columns reach the
// surface whole, shifted by the margin; clears, slots and read-back rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/gpu.h"
#include "tests/gpu/gpu_vk_renderer/vk_test_context.h"
#include "tests/gpu/wide_scene.h"

using namespace widetest;

namespace {

std::vector<u32> mirrored_scene(bool vulkan, int scale, bool shaded, bool whole) {
  vktest::reset_gpu(vulkan, scale);
  std::vector<u32> rows = draw_mirrored_scene(scale, shaded, whole);
  if (vulkan) vk_renderer_shutdown();
  return rows;
}

}  // namespace

TEST(VkWide, MirroredDrawingEqualsTheSoftwareRenderersSurface) {
  VK_TEST_NEEDS_CONTEXT();
  expect_flat_scene_equals_software(mirrored_scene, false);
}

TEST(VkWide, TheWholeSurfaceDumpEqualsTheSoftwareRenderers) {
  VK_TEST_NEEDS_CONTEXT();
  expect_flat_scene_equals_software(mirrored_scene, true);
}

TEST(VkWide, AMirroredGouraudTriangleCoversTheSamePixels) {
  VK_TEST_NEEDS_CONTEXT();
  expect_gouraud_scene_covers_the_same_pixels(mirrored_scene);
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
