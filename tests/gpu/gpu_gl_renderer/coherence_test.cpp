// The OpenGL backend's copies of VRAM agree: a CPU read after GPU drawing
// and a GPU draw after a CPU write see each other's pixels; copies wrap at
// the VRAM edges; work is batched; and the scaled picture at 2x and 4x
// equals the software renderer's at the same scale.
#include <gtest/gtest.h>

#include <vector>

#include "gpu/gpu.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "gpu/renderers/gpu_sw_renderer.h"
#include "tests/gpu/gpu_fixture.h"
#include "tests/gpu/gpu_gl_renderer/gl_test_context.h"
#include "tests/gpu/gpu_gl_renderer/scaled_scene.h"

using namespace gputest;

namespace {

u32 wh(int w, int h) {
  return (u32)(w | h << 16);
}

void upload(int x, int y, int w, int h, const std::vector<u16> &pixels) {
  gp0({0xA0000000u, xy(x, y), wh(w, h)});
  for (size_t i = 0; i < pixels.size(); i += 2) gp0({pixels[i] | (u32)(i + 1 < pixels.size() ? pixels[i + 1] : 0) << 16});
}

// GP0 C0 over w x h at (x, y), read through GPUREAD.
std::vector<u16> download(int x, int y, int w, int h) {
  gp0({0xC0000000u, xy(x, y), wh(w, h)});
  std::vector<u16> out;
  for (int i = 0; i < (w * h + 1) / 2; ++i) {
    const u32 word = gpu_read_gpuread();
    out.push_back((u16)word);
    out.push_back((u16)(word >> 16));
  }
  out.resize((size_t)w * h);
  return out;
}

GlRendererCounters counters() {
  GlRendererCounters c{};
  gl_renderer_counters(&c);
  return c;
}

}  // namespace

TEST(GlCoherence, ACpuReadAfterGpuDrawingSeesTheDrawnPixels) {
  GL_TEST_NEEDS_CONTEXT();
  gltest::reset_gpu(true);
  gp0({cmd(0x60, rgb5(1, 2, 3)), xy(10, 10), wh(4, 4)});
  gp0({0xE6000001u});  // drawn with mask set: bit 15 too
  gp0({cmd(0x60, rgb5(31, 0, 17)), xy(12, 12), wh(4, 4)});
  EXPECT_EQ(download(9, 10, 3, 1), (std::vector<u16>{0, c15(1, 2, 3), c15(1, 2, 3)}));
  EXPECT_EQ(gr_vram_read(13, 13), u16(0x8000 | c15(31, 0, 17)));
  EXPECT_EQ(gr_vram_read(11, 11), c15(1, 2, 3));
}

TEST(GlCoherence, AGpuDrawAfterCpuWritesSeesTheWrittenTexels) {
  GL_TEST_NEEDS_CONTEXT();
  gltest::reset_gpu(true);
  // Something drawn first, so that the texels below go up after GPU work.
  gp0({cmd(0x60, rgb5(9, 9, 9)), xy(0, 0), wh(64, 64)});
  upload(768, 0, 2, 1, {c15(31, 0, 0), u16(0x8000 | c15(0, 31, 0))});
  gr_vram_write(770, 0, c15(0, 0, 31));
  gp0({0xE1000000u | 12u | 2u << 7});  // 15-bit page at x 768
  gp0({cmd(0x65), xy(20, 20), 0, wh(3, 1)});
  EXPECT_EQ(download(20, 20, 3, 1), (std::vector<u16>{c15(31, 0, 0), u16(0x8000 | c15(0, 31, 0)), c15(0, 0, 31)}));
  // A mask-tested draw now leaves the pixel that took bit 15 alone.
  gp0({0xE6000002u});
  gp0({cmd(0x60, rgb5(5, 5, 5)), xy(20, 20), wh(3, 1)});
  gp0({0xE6000000u});
  EXPECT_EQ(download(20, 20, 3, 1), (std::vector<u16>{c15(5, 5, 5), u16(0x8000 | c15(0, 31, 0)), c15(5, 5, 5)}));
}

TEST(GlCoherence, CopiesWrapAtTheRightAndBottomEdges) {
  GL_TEST_NEEDS_CONTEXT();
  gltest::reset_gpu(true);
  // 32 x 32 from (1010, 500): columns 1010..1023 then 0..17, rows 500..511 then 0..19.
  std::vector<u16> src(32 * 32);
  for (int i = 0; i < 32 * 32; ++i) src[(size_t)i] = (u16)(i + 1);
  upload(1010, 500, 32, 32, src);
  gp0({0x80000000u, xy(1010, 500), xy(100, 100), wh(32, 32)});
  EXPECT_EQ(download(100, 100, 32, 32), src);
  // And a copy whose destination wraps.
  gp0({0x80000000u, xy(100, 100), xy(1000, 490), wh(32, 32)});
  EXPECT_EQ(download(1000, 490, 32, 32), src);
}

// Straight through the table, at x positions the GP0 fill never makes: a
// 64 x 16 fill at (1000, 504) writes (1000, 504) 24 x 8, (0, 504) 40 x 8,
// (1000, 0) 24 x 8 and (0, 0) 40 x 8.
TEST(GlCoherence, AFillWrapsIntoFourPieces) {
  GL_TEST_NEEDS_CONTEXT();
  gltest::reset_gpu(true);
  gr_fill_rect(1000, 504, 64, 16, c15(7, 8, 9));
  for (int y = 0; y < 512; y += 1)
    for (int x : {999, 1000, 1023, 0, 39, 40}) {
      const bool in = (x >= 1000 || x < 40) && (y >= 504 || y < 8);
      ASSERT_EQ(gr_vram_read(x, y), in ? c15(7, 8, 9) : 0) << x << "," << y;
    }
}

TEST(GlCoherence, ReadBackHappensOnlyWhenACpuReaderNeedsIt) {
  GL_TEST_NEEDS_CONTEXT();
  gltest::reset_gpu(true);
  gl_renderer_reset_counters();
  for (int i = 0; i < 100; ++i) gp0({cmd(0x20, rgb5(i % 32, 3, 4)), xy(i, 0), xy(i + 20, 5), xy(i, 30)});
  gp0({cmd(0x60, rgb5(1, 1, 1)), xy(300, 0), wh(8, 8)});
  EXPECT_EQ(counters().readbacks, 0u);
  EXPECT_EQ(gr_vram_read(301, 1), c15(1, 1, 1));
  EXPECT_EQ(gr_vram_read(302, 2), c15(1, 1, 1));
  const GlRendererCounters c = counters();
  EXPECT_EQ(c.readbacks, 1u);
  // One draw of the batch of 101 primitives, one of the pack before the read.
  EXPECT_EQ(c.draw_calls, 2u);
  EXPECT_EQ(c.packs, 1u);
}

TEST(GlCoherence, TheScaledReadOutStopsAtTheDestinationCapacity) {
  GL_TEST_NEEDS_CONTEXT();
  gltest::reset_gpu(true, 2);
  gp0({cmd(0x60, rgb5(31, 31, 31)), xy(0, 0), wh(320, 240)});
  std::vector<u32> out(320 * 240 + 1, 0x12345678u);
  EXPECT_EQ(gr_render_display_hires(out.data(), 640 * 4, 320 * 240, 0, 0, 320, 240), 640 * 120);
  EXPECT_EQ(out[0], 0xFFFFFFFFu);
  EXPECT_EQ(out[320 * 240 - 1], 0xFFFFFFFFu);
  EXPECT_EQ(out[320 * 240], 0x12345678u);
}

namespace {

std::vector<u32> hires_after(bool opengl, int scale) {
  gltest::reset_gpu(opengl, scale);
  glscene::scaled_scene();
  return glscene::display_hires(scale);
}

struct GlScale : ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(GlScale, ThePictureEqualsTheSoftwareRenderersAtTheSameScale) {
  GL_TEST_NEEDS_CONTEXT();
  const int scale = GetParam();
  const std::vector<u32> want = hires_after(false, scale);
  const std::vector<u32> got = hires_after(true, scale);
  ASSERT_EQ(gr_scale(), scale);
  size_t diff = 0;
  for (size_t i = 0; i < want.size(); ++i) diff += want[i] != got[i];
  EXPECT_EQ(diff, 0u);
}

INSTANTIATE_TEST_SUITE_P(Scales, GlScale, ::testing::Values(2, 4));
