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

// Shaded triangles, one reaching past the left edge of VRAM: the card
// shades every pixel both draw with the console's colour (its fixed-point
// planes, anchored at the leftmost vertex, here left of column 0). The card
// breaks ties of pixel centres lying exactly on an edge by its own rule:
// those pixels may differ, and only those.
TEST(VkGouraud, ShadingEqualsTheConsolesAlsoPastTheLeftEdge) {
  VK_TEST_NEEDS_CONTEXT();
  struct Tri {
    int x[3], y[3];
    u32 c[3];
  };
  const std::vector<Tri> tris = {
      {{-30, 360, 20}, {120, 140, 230}, {rgb5(0, 31, 0), rgb5(0, 0, 31), rgb5(31, 0, 31)}},
      {{500, 420, 470}, {10, 200, 60}, {0x102030u, 0xF0E0D0u, 0x8090A0u}},
      {{-100, 40, 10}, {300, 330, 500}, {0xFF0000u, 0x00FF00u, 0x0000FFu}},
  };
  const Scene scene{"ShadedTriangles",
                    [&] {
                      for (const Tri &t : tris)
                        gp0({cmd(0x30, t.c[0]), xy(t.x[0], t.y[0]), t.c[1], xy(t.x[1], t.y[1]), t.c[2],
                             xy(t.x[2], t.y[2])});
                    },
                    0, 0};
  // On an edge of one of the triangles: a tie.
  auto on_edge = [&](int px, int py) {
    for (const Tri &t : tris)
      for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        if ((long long)(t.x[j] - t.x[i]) * (py - t.y[i]) == (long long)(t.y[j] - t.y[i]) * (px - t.x[i])) return true;
      }
    return false;
  };
  const std::vector<u16> want = vram_after(scene, false, 1);
  for (int scale : {1, 2}) {
    const std::vector<u16> got = vram_after(scene, true, scale);
    vk_renderer_shutdown();
    int shading = 0, ties = 0;
    for (int i = 0; i < 1024 * 512; ++i) {
      if (want[i] == got[i]) continue;
      if (on_edge(i % 1024, i / 1024))
        ++ties;
      else if (++shading <= 3)
        ADD_FAILURE() << i % 1024 << "," << i / 1024 << ": " << std::hex << want[i] << " drawn as " << got[i] << " at "
                      << std::dec << scale << "x";
    }
    EXPECT_EQ(shading, 0) << scale << "x";
    EXPECT_LE(ties, 16) << scale << "x";
  }
}
