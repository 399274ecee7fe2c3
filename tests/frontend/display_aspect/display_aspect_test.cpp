// Display aspect rules worked by hand: valid ratios lie from 4:3 to 32:9
// with terms below 100; the adaptive view follows the window; the start-up
// window comes from the usable height; the picture is pillarboxed 4:3.
#include <gtest/gtest.h>

#include "frontend/display_aspect.h"
#include "frontend/video_state.h"

namespace {

// Both ends of the range count as valid. 5:4 (1.25) lies below 4:3 and 33:9 (3.67) above 32:9
// (3.56), while 99:28 (3.54) is inside with the largest term allowed. A zero in either term is
// refused.
TEST(DisplayAspect, ValidRatiosLieFromFourThirdsToThirtyTwoNinths) {
  struct Case {
    unsigned num, den;
    int valid;
  } cases[] = {{4, 3, 1},  {16, 10, 1}, {64, 27, 1}, {32, 9, 1}, {5, 4, 0},
               {33, 9, 0}, {100, 9, 0}, {0, 3, 0},   {4, 0, 0},  {99, 28, 1}};
  for (const Case &c : cases) EXPECT_EQ(display_aspect_valid(c.num, c.den), c.valid) << c.num << ":" << c.den;
}

// The result is the window's own ratio in lowest terms, held between 4:3 and the limit; a limit of
// 0:0 sets none. 2560x1080 is cut to 16:9 under that limit and gives 64:27 without one, and a
// square window is raised to 4:3. 1025x768, one pixel wider than 4:3, still gives 4:3, but
// 1026x768 gives 171:128, so these terms may pass 99.
TEST(DisplayAspect, TheAdaptiveViewFollowsTheWindowUpToItsLimit) {
  struct Case {
    int w, h, max_num, max_den, num, den;
  } cases[] = {
      {1920, 1080, 16, 9, 16, 9},  {2560, 1080, 16, 9, 16, 9}, {2560, 1080, 0, 0, 64, 27},
      {1024, 768, 0, 0, 4, 3},     {1025, 768, 0, 0, 4, 3},    {1026, 768, 0, 0, 171, 128},
      {800, 800, 16, 9, 4, 3},     {1800, 1080, 16, 9, 5, 3},
  };
  for (const Case &c : cases) {
    int num = 0, den = 0;
    ASSERT_EQ(adaptive_display_aspect(c.w, c.h, c.max_num, c.max_den, &num, &den), 1);
    EXPECT_EQ(num, c.num) << c.w << "x" << c.h;
    EXPECT_EQ(den, c.den) << c.w << "x" << c.h;
  }
  int num = 0, den = 0;
  // A window without width has no ratio, which the return value reports.
  EXPECT_EQ(adaptive_display_aspect(0, 768, 0, 0, &num, &den), 0);
}

TEST(DisplayAspect, TheStartUpWindowComesFromTheUsableHeight) {
  struct Case {
    int configured, have, uw, uh, num, den, w, h;
  } cases[] = {
      {0, 1, 1920, 1080, 4, 3, 960, 720},   // (1080 / 360) x 240 x 4/3
      {0, 1, 1280, 1024, 4, 3, 640, 480},   // 2 x 240 x 4/3
      {0, 1, 1024, 700, 4, 3, 640, 480},    // below 720: 480 x 4/3
      {0, 1, 3840, 2160, 4, 3, 1920, 1440}, // 6 x 240 x 4/3
      {0, 1, 600, 900, 4, 3, 600, 450},     // capped at the usable width
      {1600, 1, 1920, 1000, 4, 3, 1333, 999},// height over 1000: 1000 x 4/3, then back
      {500, 0, 0, 0, 4, 3, 640, 480},       // configured below 640, bounds unknown
      {0, 0, 0, 0, 4, 3, 640, 480},
  };
  // In the row with 1600 configured, 1600 x 3/4 = 1200 is too high for 1000 usable lines. The
  // width becomes 1000 x 4/3 = 1333 cut to a whole number, and the height is worked out again from
  // it: 1333 x 3/4 = 999.75, cut to 999.
  for (const Case &c : cases) {
    int w = 0, h = 0;
    startup_window_size(c.configured, c.have, c.uw, c.uh, c.num, c.den, &w, &h);
    EXPECT_EQ(w, c.w) << c.configured << " " << c.uw << "x" << c.uh;
    EXPECT_EQ(h, c.h) << c.configured << " " << c.uw << "x" << c.uh;
  }
}

TEST(DisplayAspect, ThePictureIsPillarboxedFourThirdsInTheLogicalWidth) {
  const HostRect full = present_destination(640, 1, 1, 240);
  EXPECT_EQ(full.x, 0);
  EXPECT_EQ(full.y, 0);
  EXPECT_EQ(full.w, 640);
  EXPECT_EQ(full.h, 480);
  const HostRect wide = present_destination(853, 1, 1, 240);  // 16:9 logical width
  // The 213 spare columns are halved and cut down: 106 on the left, 107 on the right.
  EXPECT_EQ(wide.x, 106);
  EXPECT_EQ(wide.w, 640);
  const HostRect short_frame = present_destination(640, 1, 1, 224);  // 224 lines: 448 of 480, centred
  EXPECT_EQ(short_frame.h, 448);
  EXPECT_EQ(short_frame.y, 16);
  // With 0 as the third argument the picture fills the whole logical width, and 224 lines are
  // stretched to the full 480 instead of being centred.
  const HostRect stretched = present_destination(853, 1, 0, 224);
  EXPECT_EQ(stretched.x, 0);
  EXPECT_EQ(stretched.w, 853);
  EXPECT_EQ(stretched.h, 480);
}

// Both setters write shared globals, so the test first puts them in a known state. A refused ratio
// must leave that state as it was.
TEST(DisplayAspect, ModSettersValidateAndTakeTheAspect) {
  g_video.aspect_num = 4;
  g_video.aspect_den = 3;
  g_ws_adaptive_view = 1;
  EXPECT_EQ(psx_mod_set_fixed_display_aspect(5, 4), 0);
  EXPECT_EQ(g_video.aspect_num, 4);
  EXPECT_EQ(g_ws_adaptive_view, 1);
  EXPECT_EQ(psx_mod_set_fixed_display_aspect(16, 9), 1);
  EXPECT_EQ(g_video.aspect_num, 16);
  EXPECT_EQ(g_video.aspect_den, 9);
  // A fixed aspect switches the adaptive view off, or the window would go on deciding the ratio.
  EXPECT_EQ(g_ws_adaptive_view, 0);
  // 0:0 is not a valid ratio, but as an adaptive limit it is accepted and means no limit.
  EXPECT_EQ(psx_mod_set_adaptive_display_aspect(0, 0), 1);
  EXPECT_EQ(g_ws_adaptive_view, 1);
  EXPECT_EQ(g_ws_adaptive_max_num, 0);
  EXPECT_EQ(psx_mod_set_adaptive_display_aspect(33, 9), 0);
  EXPECT_EQ(psx_mod_set_adaptive_display_aspect(21, 9), 1);
  EXPECT_EQ(g_ws_adaptive_max_num, 21);
  EXPECT_EQ(g_ws_adaptive_max_den, 9);
}

}  // namespace
