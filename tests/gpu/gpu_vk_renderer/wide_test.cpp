// The Vulkan backend's native-wide surfaces against the software
// renderer's: primitives that cross the drawing area's columns reach the
// surface whole, shifted by the margin, backdrops stretched; clears, slots
// and read-back rows.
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

// With the widescreen machinery stretching backdrops, every primitive is
// drawn into the surface scaled about the frame's centre (by the surface's
// width over the frame's, or a given percentage) as the software renderer
// draws it.
TEST(VkWide, StretchedBackdropsEqualTheSoftwareRenderersSurface) {
  VK_TEST_NEEDS_CONTEXT();
  expect_stretched_scene_equals_software(
      [](bool vulkan) {
        vktest::reset_gpu(vulkan, 1);
        std::vector<u32> rows = draw_stretched_scene();
        if (vulkan) vk_renderer_shutdown();
        return rows;
      },
      false);
}

TEST(VkWide, FlatRectanglesStretchOnlyWithFlatBackdropsOn) {
  VK_TEST_NEEDS_CONTEXT();
  expect_flat_backdrops_stretch_only_when_switched_on([] { vktest::reset_gpu(true, 1); }, vk_renderer_shutdown);
}

TEST(VkWide, AnEdgeStretchKeepsTheBandAndStretchesBeyondIt) {
  VK_TEST_NEEDS_CONTEXT();
  expect_edge_stretch_keeps_the_band([] { vktest::reset_gpu(true, 1); }, vk_renderer_shutdown);
}

TEST(VkWide, SlotsLiveUntilTheWidthChangesAndAFifthFrameBufferGetsNone) {
  VK_TEST_NEEDS_CONTEXT();
  vktest::reset_gpu(true);
  expect_slots_live_until_the_width_changes(100);
  vk_renderer_shutdown();
}

TEST(VkWide, ReadBackStopsAtTheLastRowAndTheViewInsetsClipDrawing) {
  VK_TEST_NEEDS_CONTEXT();
  expect_read_back_stops_and_view_insets_clip([](int scale) { vktest::reset_gpu(true, scale); }, vk_renderer_shutdown);
}
