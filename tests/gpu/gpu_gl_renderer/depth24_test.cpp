// The OpenGL backend while the console displays 24 bits: movie frames in
// the scan-out band stay in the CPU copy, other writes go up, and the GPU
// copies catch up before anything could see them stale.
#include <gtest/gtest.h>

#include <vector>

#include "gpu/gpu.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "tests/gpu/gpu_gl_renderer/gl_test_context.h"
#include "tests/gpu/depth24_scenes.h"

using namespace scenetest;

namespace {

unsigned long long uploads() {
  gl_renderer_flush_cpu_uploads();
  GlRendererCounters c{};
  gl_renderer_counters(&c);
  return c.texture_uploads;
}

}  // namespace

TEST(GlDepth24, MovieFramesInTheBandStayInTheCpuCopy) {
  GL_TEST_NEEDS_CONTEXT();
  const Transfer cases[] = {
      {0, 0, 480, 240, false},     // the band exactly
      {100, 0, 300, 240, false},   // narrower, but half the band's area
      {0, 0, 64, 64, true},        // small: not a movie frame
      {0, 0, 256, 256, true},      // neither side above 256
      {600, 256, 300, 256, true},  // outside the band
  };
  for (const Transfer &t : cases) {
    gltest::reset_gpu(true);
    display_320x240(true);
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    ASSERT_EQ(info.width, 320u);
    ASSERT_EQ(info.height, 240u);
    gr_vram_write(1000, 500, 1);  // enters the 24-bit policy
    const unsigned long long before = uploads();
    upload(t.x, t.y, t.w, t.h, pattern(t.w * t.h, 3, false));
    EXPECT_EQ(uploads() > before, t.uploaded) << t.x << "," << t.y << " " << t.w << "x" << t.h;
  }
}

TEST(GlDepth24, BackTo15BitsTheGpuDrawsWithTheMoviesLastFrame) {
  GL_TEST_NEEDS_CONTEXT();
  gltest::reset_gpu(true);
  display_320x240(true);
  const std::vector<u16> frame = movie_frame();
  upload(0, 0, 480, 240, frame);
  upload(0, 0, 480, 240, frame);
  display_320x240(false);
  // A 15-bit texture page at (0, 0) read without a CPU write in between.
  gp0({0xE1000000u | page_attr(0, 2)});
  gp0({cmd(0x65), xy(600, 300), uv(10, 5), wh(16, 4)});
  EXPECT_EQ(read_cpu(600, 300, 16, 4), frame_part(frame, 10, 5, 16, 4));
}

TEST(GlDepth24, AReadBackDuringTheMovieKeepsItsFrame) {
  GL_TEST_NEEDS_CONTEXT();
  gltest::reset_gpu(true);
  display_320x240(true);
  // GPU drawing on both sides of the band: the read-back spans it.
  gp0({0x02000000u | rgb5(3, 4, 5), xy(608, 0), wh(16, 8)});
  gp0({0x02000000u | rgb5(6, 7, 8), xy(0, 400), wh(16, 8)});
  const std::vector<u16> frame = movie_frame();
  upload(0, 0, 480, 240, frame);
  EXPECT_EQ(read_cpu(0, 0, 480, 240), frame);
  EXPECT_EQ(gr_vram_read(610, 2), c15(3, 4, 5));
  EXPECT_EQ(gr_vram_read(2, 402), c15(6, 7, 8));
}
