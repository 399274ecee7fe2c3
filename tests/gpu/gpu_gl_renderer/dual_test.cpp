// Dual raster on the OpenGL backend: the software rasteriser draws into the
// CPU copy as well, so the CPU copy equals the software reference exactly,
// in every scene (also where the card rounds its own way), and is never
// overwritten by a read-back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/gpu.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "tests/gpu/gpu_gl_renderer/gl_test_context.h"
#include "tests/gpu/renderer_scenes.h"

using namespace scenetest;

namespace {

std::vector<u16> vram_after(const Scene &s, bool opengl) {
  gltest::reset_gpu(opengl);
  if (opengl) gl_renderer_set_cpu_auth_dual(1);
  setup_vram();
  s.draw();
  const u16 *v = gpu_get_vram();
  return std::vector<u16>(v, v + 1024 * 512);
}

struct GlDual : ::testing::TestWithParam<Scene> {
  void TearDown() override {
    gl_renderer_set_cpu_auth_dual(0);
  }
};

}  // namespace

TEST_P(GlDual, TheCpuCopyIsTheSoftwareRenderersPicture) {
  GL_TEST_NEEDS_CONTEXT();
  const std::vector<u16> want = vram_after(GetParam(), false);
  gl_renderer_reset_counters();
  const std::vector<u16> got = vram_after(GetParam(), true);
  GlRendererCounters c{};
  gl_renderer_counters(&c);
  EXPECT_EQ(c.readbacks, 0u);
  EXPECT_GT(c.draw_calls, 0u);  // the card drew the same for presentation
  EXPECT_EQ(compare(want, got).mismatches, 0) << compare(want, got).first;
}

INSTANTIATE_TEST_SUITE_P(Scenes, GlDual, ::testing::ValuesIn(scenes()),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(GlDualSwitch, SwitchingOnKeepsWhatTheCardDrewAndOffHandsTheCardTheCpuCopy) {
  GL_TEST_NEEDS_CONTEXT();
  gltest::reset_gpu(true);
  gp0({cmd(0x60, rgb5(3, 5, 7)), xy(10, 10), wh(8, 8)});
  gl_renderer_set_cpu_auth_dual(1);
  EXPECT_EQ(gl_renderer_cpu_auth_dual(), 1);
  EXPECT_EQ(gpu_get_vram()[12 * 1024 + 12], c15(3, 5, 7));
  EXPECT_EQ(gl_renderer_texture_banks_supported(), 0);
  EXPECT_EQ(gl_renderer_select_texture_bank(0), 1);
  EXPECT_EQ(gl_renderer_select_texture_bank(5), 0);
  // Written behind the backend's back, as a state load under netplay would.
  gpu_get_vram()[100 * 1024 + 100] = c15(9, 9, 9);
  gl_renderer_set_cpu_auth_dual(0);
  std::vector<u16> word(1);
  ASSERT_EQ(gl_renderer_fbo_peek(100, 100, 1, 1, word.data()), 1);
  EXPECT_EQ(word[0], c15(9, 9, 9));
  EXPECT_EQ(gl_renderer_texture_banks_supported(), 1);
}

TEST(GlDualSwitch, ShutdownLeavesTheCpuCopyAsTheAuthorityDrewIt) {
  GL_TEST_NEEDS_CONTEXT();
  gltest::reset_gpu(true);
  gl_renderer_set_cpu_auth_dual(1);
  u16 *vram = gpu_get_vram();
  gp0({cmd(0x60, rgb5(3, 5, 7)), xy(10, 10), wh(8, 8)});
  // Written behind the backend's back, as a state load under netplay would.
  vram[12 * 1024 + 12] = c15(9, 9, 9);
  gl_renderer_reset_counters();
  gl_renderer_shutdown();
  GlRendererCounters c{};
  gl_renderer_counters(&c);
  EXPECT_EQ(c.readbacks, 0u);
  EXPECT_EQ(vram[12 * 1024 + 12], c15(9, 9, 9));
  EXPECT_EQ(vram[10 * 1024 + 10], c15(3, 5, 7));
  gl_renderer_set_cpu_auth_dual(0);
}

TEST(GlDualSwitch, ShutdownWithoutDualRasterReadsTheCardsPictureBack) {
  GL_TEST_NEEDS_CONTEXT();
  gltest::reset_gpu(true);
  u16 *vram = gpu_get_vram();  // brings the CPU copy up to date once
  vram[12 * 1024 + 12] = c15(9, 9, 9);
  gp0({cmd(0x60, rgb5(3, 5, 7)), xy(10, 10), wh(8, 8)});  // only the card's copy has it
  gl_renderer_shutdown();
  EXPECT_EQ(vram[12 * 1024 + 12], c15(3, 5, 7));
}
