// Draw calls of the Vulkan backend's textured batches: sprites that may be
// drawn in one go share a draw whatever they overlap, while those whose
// passes or mask test would see each other's pixels are drawn alone.
#include <gtest/gtest.h>

#include "gpu/gpu.h"
#include "tests/gpu/gpu_vk_renderer/vk_test_context.h"
#include "tests/gpu/renderer_scenes.h"

using namespace gputest;
using namespace scenetest;

namespace {

// Draw calls for eight sprites piled on each other, each with the mode
// `modes[i % 4]` (-1 opaque), under the mask bits `mask`.
unsigned long long draws_for(const int *modes, u32 mask) {
  vktest::reset_gpu(true);
  setup_vram();
  gp0({0xE6000000u | mask});
  // The uploads and the raw mirror's pack go first, drawn by a sprite of its own.
  gp0({0xE1000000u | page_attr(kPage15X, 2)});
  gp0({cmd(0x64, 0x808080u), xy(0, 0), uv(0, 0), wh(1, 1)});
  gr_sync_cpu();
  vk_renderer_reset_counters();
  for (int i = 0; i < 8; ++i) {
    const int mode = modes[i % 4];
    gp0({0xE1000000u | page_attr(kPage15X, 2, mode < 0 ? 0 : mode)});
    gp0({cmd(mode < 0 ? 0x64 : 0x66, 0x808080u), xy(40 + i * 3, 30 + i * 2), uv(i, i), wh(60, 40)});
  }
  gr_sync_cpu();
  VkRendererCounters c;
  vk_renderer_counters(&c);
  vk_renderer_shutdown();
  return c.draw_calls;
}

}  // namespace

TEST(VkBatching, SpritesShareADrawUnlessTheyMustSeeEachOther) {
  VK_TEST_NEEDS_CONTEXT();
  vktest::reset_gpu(true);
  const bool dual = vk_renderer_dual_source() != 0;
  vk_renderer_shutdown();
  const struct {
    const char *name;
    int modes[4];
    u32 mask;
    unsigned long long draws;
  } cases[] = {
      // One draw of all texels, each blended by its own primitive's mode.
      {"opaque", {-1, -1, -1, -1}, 0, 1u},
      {"halving", {0, 0, 0, 0}, 0, dual ? 1u : 16u},
      {"adding", {1, 1, 1, 1}, 0, dual ? 1u : 16u},
      {"quarter", {3, 3, 3, 3}, 0, dual ? 1u : 16u},
      {"mixed", {0, -1, 3, 1}, 0, dual ? 1u : 14u},
      {"mask set", {0, 1, 3, -1}, 1, dual ? 1u : 14u},
      // Subtraction and the mask test: two draws per sprite.
      {"subtracting", {2, 2, 2, 2}, 0, 16u},
      {"mask tested", {0, 0, 0, 0}, 2, 16u},
  };
  for (const auto &c : cases) EXPECT_EQ(draws_for(c.modes, c.mask), c.draws) << c.name;
}
