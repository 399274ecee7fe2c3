// The Vulkan backend against the software reference: the same GP0 command
// lists drawn by both backends leave the same VRAM, pixel for pixel, where
// the result is fixed by integer rules, at the native scale and (read back
// from the top-left sample of every block) at 2x and 4x. The tolerances are
// those of the scene list: triangle coverage, floating-point interpolation
// and lines as quads follow the card's rules, not the console's.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "gpu/gpu.h"
#include "tests/gpu/gpu_vk_renderer/vk_test_context.h"
#include "tests/gpu/renderer_scenes.h"

using namespace gputest;
using namespace scenetest;

namespace {

std::vector<u16> vram_after(const Scene &s, bool vulkan, int scale) {
  vktest::reset_gpu(vulkan, scale);
  setup_vram();
  s.draw();
  const u16 *v = gpu_get_vram();
  return std::vector<u16>(v, v + 1024 * 512);
}

struct VkScenes : ::testing::TestWithParam<std::tuple<Scene, int>> {};

}  // namespace

TEST_P(VkScenes, VramEqualsTheSoftwareReference) {
  VK_TEST_NEEDS_CONTEXT();
  const Scene &s = std::get<0>(GetParam());
  const int scale = std::get<1>(GetParam());
  const std::vector<u16> want = vram_after(s, false, 1);
  const std::vector<u16> got = vram_after(s, true, scale);
  vk_renderer_shutdown();
  const Diff d = compare(want, got);
  std::printf("%s at %dx: %d pixels differ, channels by up to %d\n", s.name, scale, d.mismatches, d.max_channel);
  EXPECT_LE(d.mismatches, s.max_mismatch) << "software/vulkan:" << d.first;
  if (d.mismatches) {
    EXPECT_LE(d.max_channel, s.max_channel);
  }
  if (s.same_mask) {
    EXPECT_EQ(d.mask, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, VkScenes, ::testing::Combine(::testing::ValuesIn(scenes()), ::testing::Values(1, 2, 4)),
                         [](const auto &p) {
                           return std::string(std::get<0>(p.param).name) + "At" +
                                  std::to_string(std::get<1>(p.param)) + "x";
                         });
