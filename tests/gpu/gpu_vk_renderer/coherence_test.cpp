// The Vulkan backend's two VRAM copies and its start-up: CPU writes go up
// before the next draw, what the card drew comes back whole when a reader
// needs it (and only then), and a missing loader or device leaves the
// software rasteriser drawing with a line saying why.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gpu/gpu.h"
#include "gpu/renderers/gpu_sw_renderer.h"
#include "tests/gpu/gpu_vk_renderer/vk_test_context.h"
#include "tests/gpu/renderer_scenes.h"

using namespace gputest;
using namespace scenetest;

namespace {

void *no_loader(void *) {
  return nullptr;
}

// Runs `f` with standard output captured into the returned text.
template <class F>
std::string captured(F f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(VkCoherence, UploadsRoundTripThroughTheCard) {
  VK_TEST_NEEDS_CONTEXT();
  vktest::reset_gpu(true);
  const std::vector<u16> p = pattern(37 * 23, 11, false);
  upload(1000, 500, 37, 23, p);  // wraps at both edges
  // The uploaded block as a 15-bit texture, copied by the card elsewhere.
  gp0({0x80000000u, xy(1000, 500), xy(100, 100), wh(24, 12)});
  gp0({0xC0000000u, xy(100, 100), wh(24, 12)});
  std::vector<u16> out;
  for (int i = 0; i < 24 * 12 / 2; ++i) {
    const u32 w = gpu_read_gpuread();
    out.push_back((u16)w);
    out.push_back((u16)(w >> 16));
  }
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 24; ++x) ASSERT_EQ(out[(size_t)y * 24 + x], p[(size_t)y * 37 + x]) << x << "," << y;
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) ASSERT_EQ(px(1000 + x, 500 + y), p[(size_t)y * 37 + x]) << x << "," << y;
  vk_renderer_shutdown();
}

TEST(VkCoherence, ReadBackOnlyWhenTheCardDrewSinceTheLast) {
  VK_TEST_NEEDS_CONTEXT();
  vktest::reset_gpu(true);
  gp0({cmd(0x60, rgb5(31, 0, 0)), xy(10, 10), wh(8, 8)});
  vk_renderer_reset_counters();
  EXPECT_EQ(px(12, 12), c15(31, 0, 0));
  EXPECT_EQ(px(30, 30), 0);
  VkRendererCounters c;
  vk_renderer_counters(&c);
  EXPECT_EQ(c.readbacks, 1u);
  gr_vram_read(12, 12);
  gr_sync_cpu();
  vk_renderer_counters(&c);
  EXPECT_EQ(c.readbacks, 1u) << "nothing was drawn in between";
  gp0({cmd(0x60, rgb5(0, 31, 0)), xy(12, 12), wh(2, 2)});
  EXPECT_EQ(gr_vram_read(12, 12), c15(0, 31, 0));
  vk_renderer_counters(&c);
  EXPECT_EQ(c.readbacks, 2u);
  vk_renderer_shutdown();
}

TEST(VkCoherence, PixelWritesCoalesceIntoOneUpload) {
  VK_TEST_NEEDS_CONTEXT();
  vktest::reset_gpu(true);
  vk_renderer_reset_counters();
  for (int x = 0; x < 100; ++x) gr_vram_write(200 + x, 300, (u16)(0x8000 | x));
  // A sprite reading the written row: the pixels are uploaded in one go.
  gp0({0xE1000000u | page_attr(192, 2) | 0x10u});  // page (192, 256)
  gp0({cmd(0x65), xy(0, 0), uv(8, 44), wh(100, 1)});
  VkRendererCounters c;
  vk_renderer_counters(&c);
  EXPECT_EQ(c.uploads, 1u);
  for (int x = 0; x < 100; ++x) ASSERT_EQ(px(x, 0), 0x8000 | x) << x;
  vk_renderer_shutdown();
}

TEST(VkStartup, MissingLoaderFallsBackToSoftwareWithAMessage) {
  const VkHostContext host{nullptr, no_loader, nullptr, nullptr, nullptr};
  int ok = -1;
  const std::string out = captured([&] { ok = vk_renderer_init_context(&host); });
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(vk_renderer_active(), 0);
  EXPECT_NE(out.find("morvathen: vulkan: no vkGetInstanceProcAddr"), std::string::npos) << out;
  EXPECT_NE(out.find("falling back to the software renderer"), std::string::npos) << out;
  // The backend then draws with the software rasteriser.
  gr_register_backend(2, vk_backend_get());
  gr_set_backend(2);
  gpu_init();
  gp0({0xE3000000u, 0xE4000000u | 0x3FFu | 0x1FFu << 10, 0xE5000000u});
  gp0({cmd(0x60, rgb5(1, 2, 3)), xy(5, 5), wh(4, 4)});
  EXPECT_EQ(px(6, 6), c15(1, 2, 3));
  EXPECT_EQ(px(9, 9), 0);
}

TEST(VkStartup, NoDeviceFallsBackWithAMessage) {
  if (!vktest::loader_entry(nullptr)) GTEST_SKIP() << "no Vulkan loader";
  // A loader that finds no driver at all.
  setenv("VK_ICD_FILENAMES", "/nonexistent/icd.json", 1);
  const VkHostContext host{nullptr, vktest::loader_entry, nullptr, nullptr, nullptr};
  int ok = -1;
  const std::string out = captured([&] { ok = vk_renderer_init_context(&host); });
  unsetenv("VK_ICD_FILENAMES");
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(vk_renderer_active(), 0);
  EXPECT_NE(out.find("morvathen: vulkan: "), std::string::npos) << out;
  EXPECT_NE(out.find("falling back to the software renderer"), std::string::npos) << out;
}
