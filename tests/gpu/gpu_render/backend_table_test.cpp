// Backend selection and the forwarders' handling of empty optional slots.
#include <gtest/gtest.h>

#include <string>

#include "gpu/gpu_render.h"
#include "gpu/renderers/gpu_sw_renderer.h"

namespace {
// Each test picks a backend by id (0 software, 1 OpenGL, 2 Vulkan) and judges the outcome by the
// captured stdout, gr_backend() and the active table's name. Registration and selection outlive a
// test, so those that fill slot 2 empty it again and end on software.
GpuRenderBackend g_vk;
int g_draws;
void vk_draw_line(int, int, int, int, u32) {
  ++g_draws;
}

// A Vulkan table that copies the software slots but leaves the optional ones empty.
const GpuRenderBackend *vk_table() {
  // Copying the whole software table first keeps the slots not named below working, and each call
  // undoes earlier changes to g_vk.
  g_vk = SW_BACKEND;
  g_vk.name = "vulkan";
  g_vk.draw_line = vk_draw_line;
  g_vk.set_precise_triangle = nullptr;
  g_vk.set_dither = nullptr;
  g_vk.render_wide_display = nullptr;
  g_vk.wide_dump_full = nullptr;
  g_vk.wide_configure = nullptr;
  return &g_vk;
}
}  // namespace

TEST(BackendTable, UnavailableBackendsFallBackToSoftware) {
  testing::internal::CaptureStdout();
  gr_set_backend(2);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "morvathen: renderer = vulkan requested but unavailable \xE2\x80\x94 falling back to software\n");
  EXPECT_EQ(gr_backend(), 0);
  testing::internal::CaptureStdout();
  gr_set_backend(1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("opengl requested but unavailable"), std::string::npos);
  testing::internal::CaptureStdout();
  // An id outside the known three prints nothing and leaves software selected.
  gr_set_backend(7);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(gr_backend(), 0);
  EXPECT_STREQ(gr_active_table()->name, "software");
  EXPECT_EQ(gr_wide_supported(), 1);
}

TEST(BackendTable, EmptySlotsDoNothing) {
  gr_register_backend(2, vk_table());
  testing::internal::CaptureStdout();
  gr_set_backend(2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "morvathen: renderer = vulkan (vulkan)\n");
  EXPECT_EQ(gr_backend(), 2);
  gr_draw_line(0, 0, 1, 1, 0x7FFF);
  EXPECT_EQ(g_draws, 1);
  // These slots are null, so simply returning from the three calls is the check.
  gr_set_precise_triangle(1, 0, 0, 0, 0, 0, 0);
  gr_set_dither(1);
  gr_wide_configure(100, 10);
  EXPECT_EQ(gr_wide_supported(), 0);
  u32 px = 0;
  int w = 0, h = 0;
  EXPECT_EQ(gr_render_wide_display(&px, 4, 0, 0, 1), 0);
  EXPECT_EQ(gr_wide_dump_full(&px, 1, &w, &h, 0), 0);
  // Software is selected first, so the active table is not the one being withdrawn.
  gr_set_backend(0);
  gr_register_backend(2, nullptr);
}

TEST(BackendTable, OnlyTheRegisteredSlotIsOffered) {
  gr_register_backend(2, vk_table());
  // The table offered here is named "vulkan", so the "software" name check below would expose a
  // replacement.
  gr_register_backend(0, vk_table());  // software cannot be replaced
  testing::internal::CaptureStdout();
  gr_set_backend(1);
  gr_set_backend(0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("opengl requested but unavailable"), std::string::npos);
  EXPECT_EQ(gr_backend(), 0);
  EXPECT_STREQ(gr_active_table()->name, "software");
  // Registering nullptr withdraws the table, so id 2 falls back again.
  gr_register_backend(2, nullptr);
  testing::internal::CaptureStdout();
  gr_set_backend(2);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("vulkan requested but unavailable"), std::string::npos);
  EXPECT_EQ(gr_backend(), 0);
}
