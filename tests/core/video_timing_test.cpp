// Video standard constants and the pacing rules.
#include <gtest/gtest.h>

#include "core/psx_video_timing.h"

TEST(VideoTiming, StandardSwitchRewritesTheConstantsOnce) {
  EXPECT_EQ(g_psx_vblank_cycles, 564480u);
  EXPECT_EQ(g_psx_lines_per_frame, 263u);
  EXPECT_EQ(g_psx_hblank_cycles, 2146u);
  const u32 gen = psx_video_timing_generation();
  EXPECT_EQ(psx_video_timing_set_pal(1), 1);
  EXPECT_EQ(psx_video_timing_generation(), gen + 1);
  EXPECT_EQ(psx_video_timing_set_pal(1), 0);
  EXPECT_EQ(psx_video_timing_generation(), gen + 1);
  EXPECT_EQ(g_psx_vblank_cycles, 677376u);
  EXPECT_EQ(g_psx_lines_per_frame, 314u);
  EXPECT_EQ(g_psx_hblank_cycles, 2157u);
  EXPECT_TRUE(psx_video_timing_is_pal());
  EXPECT_EQ(psx_video_timing_set_pal(0), 1);
  EXPECT_EQ(g_psx_vblank_cycles, 564480u);
}

TEST(VideoTiming, NtscFrameIsSixtyHertzOfTheCpuClock) {
  // 33.8688 MHz / 564480 cycles = 60 frames per second.
  EXPECT_EQ(33868800u / 564480u, 60u);
  EXPECT_EQ(33868800u % 564480u, 0u);
}

TEST(FramePacing, SleepRuleLeavesTheLastMillisecondToSpin) {
  const u64 f = 1000000;  // microsecond ticks
  EXPECT_EQ(frame_pacing_sleep_ms(0, 1900, f, 1u << 30), 0u);
  EXPECT_EQ(frame_pacing_sleep_ms(0, 5500, f, 1u << 30), 4u);
  EXPECT_EQ(frame_pacing_sleep_ms(10, 5, f, 1u << 30), 0u);
  EXPECT_EQ(frame_pacing_sleep_ms(0, 5500, 0, 1u << 30), 0u);
  EXPECT_EQ(frame_pacing_sleep_ms(0, 50000, f, 3000), 2u);
}

TEST(FramePacing, LatePacerRestartsOrAdvancesByOnePeriod) {
  const double period_ms = 10.0;
  const u64 period = 10000000;  // ns
  u64 deadline = 0;
  frame_pacer_wait(&deadline, period_ms);
  const u64 start = psx_host_perf_counter();
  EXPECT_LE(deadline, start + period);
  deadline = start - 5 * period;  // five periods late: no wait, one period on
  const u64 late = deadline;
  frame_pacer_wait(&deadline, period_ms);
  EXPECT_EQ(deadline, late + period);
  deadline = start - 13 * period;  // more than twelve late: cadence restarts from now
  frame_pacer_wait(&deadline, period_ms);
  EXPECT_GE(deadline, start + period);
}

TEST(HostClock, MonotonicMillisecondsDoNotGoBack) {
  const u64 a = psx_host_mono_ms();
  psx_host_sleep_ms(2);
  EXPECT_GE(psx_host_mono_ms(), a + 2);
}
