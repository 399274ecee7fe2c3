// The Vulkan backend while the console displays 24 bits: movie frames in
// the scan-out band stay in the CPU copy, other writes go up, the rectangles
// pending when the display enters or leaves 24-bit mode are dropped, and the
// card's copies catch up with the movie before anything could see them stale.
#include <gtest/gtest.h>

#include <vector>

#include "gpu/gpu.h"
#include "tests/gpu/gpu_vk_renderer/vk_test_context.h"
#include "tests/gpu/depth24_scenes.h"

using namespace scenetest;

namespace {

// Upload flushes so far; a card copy of one pixel onto itself flushes the
// queue first.
unsigned long long uploads() {
  gp0({0x80000000u, xy(1023, 511), xy(1023, 511), wh(1, 1)});
  VkRendererCounters c{};
  vk_renderer_counters(&c);
  return c.uploads;
}

// The card's copy of a w x h block at (x, y): copied by the card to (600,
// 300) and read back from there.
std::vector<u16> card_block(int x, int y, int w, int h) {
  gp0({0x80000000u, xy(x, y), xy(600, 300), wh(w, h)});
  return read_cpu(600, 300, w, h);
}

}  // namespace

TEST(VkDepth24, MovieFramesInTheBandStayInTheCpuCopy) {
  VK_TEST_NEEDS_CONTEXT();
  const Transfer cases[] = {
      {0, 0, 480, 240, false},     // the band exactly
      {100, 0, 300, 240, false},   // narrower, but half the band's area
      {0, 0, 64, 64, true},        // small: not a movie frame
      {0, 0, 256, 256, true},      // neither side above 256
      {600, 256, 300, 256, true},  // outside the band
      {0, 0, 1024, 512, true},     // the whole VRAM
  };
  for (const Transfer &t : cases) {
    vktest::reset_gpu(true);
    display_320x240(true);
    gr_vram_write(1000, 500, 1);  // enters the 24-bit policy
    const unsigned long long before = uploads();
    upload(t.x, t.y, t.w, t.h, pattern(t.w * t.h, 3, false));
    EXPECT_EQ(uploads() > before, t.uploaded) << t.x << "," << t.y << " " << t.w << "x" << t.h;
  }
  vk_renderer_shutdown();
}

TEST(VkDepth24, RectanglesPendingAtTheSwitchAreDropped) {
  VK_TEST_NEEDS_CONTEXT();
  for (const bool entering : {true, false}) {
    vktest::reset_gpu(true);
    display_320x240(!entering);
    gr_vram_write(1000, 500, 1);  // the policy follows the display
    const std::vector<u16> block = pattern(16 * 8, 5, false);
    upload(800, 100, 16, 8, block);  // pending, outside the band
    display_320x240(entering);
    gr_vram_write(1000, 500, 2);  // the first write after the switch
    EXPECT_EQ(card_block(800, 100, 16, 8), std::vector<u16>(16 * 8, 0)) << entering;
    upload(800, 100, 16, 8, block);  // a write after the switch goes up
    EXPECT_EQ(card_block(800, 100, 16, 8), block) << entering;
  }
  vk_renderer_shutdown();
}

TEST(VkDepth24, BackTo15BitsTheCardHoldsTheMoviesLastFrame) {
  VK_TEST_NEEDS_CONTEXT();
  vktest::reset_gpu(true);
  display_320x240(true);
  const std::vector<u16> frame = movie_frame();
  upload(0, 0, 480, 240, frame);
  upload(0, 0, 480, 240, frame);
  display_320x240(false);
  gr_vram_write(1000, 500, 1);
  EXPECT_EQ(card_block(10, 5, 16, 4), frame_part(frame, 10, 5, 16, 4));
  vk_renderer_shutdown();
}

TEST(VkDepth24, AReadBackDuringTheMovieKeepsItsFrame) {
  VK_TEST_NEEDS_CONTEXT();
  vktest::reset_gpu(true);
  display_320x240(true);
  // Card drawing on both sides of the band: the read-back spans it.
  gp0({0x02000000u | rgb5(3, 4, 5), xy(608, 0), wh(16, 8)});
  gp0({0x02000000u | rgb5(6, 7, 8), xy(0, 400), wh(16, 8)});
  const std::vector<u16> frame = movie_frame();
  upload(0, 0, 480, 240, frame);
  EXPECT_EQ(read_cpu(0, 0, 480, 240), frame);
  EXPECT_EQ(gr_vram_read(610, 2), c15(3, 4, 5));
  EXPECT_EQ(gr_vram_read(2, 402), c15(6, 7, 8));
  vk_renderer_shutdown();
}
