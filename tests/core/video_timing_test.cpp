// Video standard constants and the pacing rules.
#include <gtest/gtest.h>

#include "core/psx_video_timing.h"

// Checks frame timing from the video constants down to single blended presents, with hand-picked
// ticks so that results are exact, except where the host clock is read. The constants live in the
// global g_psx_video_timing, so the test that switches them to PAL switches them back before it
// ends. The blend schedule must be begun before next hands out presents, and end then returns the
// closing tick. The flip tracker is reset first, then fed one call per vblank.
TEST(VideoTiming, StandardSwitchRewritesTheConstantsOnce) {
  EXPECT_EQ(g_psx_video_timing.vblank_cycles, 564480u);
  EXPECT_EQ(g_psx_video_timing.lines_per_frame, 263u);
  // The line length is a truncated quotient: 564480 / 263 = 2146.3 gives 2146, and for PAL 677376
  // / 314 = 2157.2 gives 2157.
  EXPECT_EQ(g_psx_video_timing.hblank_cycles, 2146u);
  const u32 gen = psx_video_timing_generation();
  EXPECT_EQ(psx_video_timing_set_pal(1), 1);
  EXPECT_EQ(psx_video_timing_generation(), gen + 1);
  // Setting the standard already in force returns 0 and leaves the generation alone, so a changed
  // generation means changed constants.
  EXPECT_EQ(psx_video_timing_set_pal(1), 0);
  EXPECT_EQ(psx_video_timing_generation(), gen + 1);
  EXPECT_EQ(g_psx_video_timing.vblank_cycles, 677376u);
  EXPECT_EQ(g_psx_video_timing.lines_per_frame, 314u);
  EXPECT_EQ(g_psx_video_timing.hblank_cycles, 2157u);
  EXPECT_TRUE(psx_video_timing_is_pal());
  EXPECT_EQ(psx_video_timing_set_pal(0), 1);
  EXPECT_EQ(g_psx_video_timing.vblank_cycles, 564480u);
}

TEST(VideoTiming, NtscFrameIsSixtyHertzOfTheCpuClock) {
  // 33.8688 MHz / 564480 cycles = 60 frames per second.
  EXPECT_EQ(33868800u / 564480u, 60u);
  EXPECT_EQ(33868800u % 564480u, 0u);
}

TEST(FramePacing, SleepRuleLeavesTheLastMillisecondToSpin) {
  const u64 f = 1000000;  // microsecond ticks
  // The wait is cut to whole milliseconds, less one: 1900 ticks give 1 - 1 = 0, 5500 give 5 - 1 =
  // 4.
  EXPECT_EQ(frame_pacing_sleep_ms(0, 1900, f, 1u << 30), 0u);
  EXPECT_EQ(frame_pacing_sleep_ms(0, 5500, f, 1u << 30), 4u);
  // A deadline already passed gives 0; the unsigned difference 5 - 10 would otherwise wrap to a
  // huge sleep.
  EXPECT_EQ(frame_pacing_sleep_ms(10, 5, f, 1u << 30), 0u);
  EXPECT_EQ(frame_pacing_sleep_ms(0, 5500, 0, 1u << 30), 0u);
  // The last argument caps the wait in ticks: 50000 is cut to 3000, or 3 ms, less one.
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
  // The new deadline counts from the old one, not from now, so it is still about four periods late
  // and later calls can catch up.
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

#include "core/psx_frame_blend.h"

TEST(FrameBlend, SourceFasterThanOutputIsRefused) {
  FrameInterpolationSchedule s{};
  // A nonzero period beforehand shows that a refused begin clears it.
  s.output_period = 5;
  const FrameBeginResult r = frame_interpolation_schedule_begin_phase(&s, 1000, 1000000, 60, 30, 0, 1);
  EXPECT_EQ(r.ok, 0);
  EXPECT_EQ(s.output_period, 0.0);
}

TEST(FrameBlend, PhasesAreClampedAndOrdered) {
  // The start phase is clamped to 1 and the end phase is raised to the start: 0.3 to 0.1 becomes
  // 0.3 to 0.3.
  struct Case {
    double from, to, want_from, want_to;
  } cases[] = {{0.3, 0.1, 0.3, 0.3}, {0.3, 0, 0.3, 0.3}, {1.5, 2, 1, 1}, {0.25, 0.75, 0.25, 0.75}};
  for (const Case &c : cases) {
    FrameInterpolationSchedule s{};
    ASSERT_EQ(frame_interpolation_schedule_begin_phase(&s, 1000, 1000000, 30, 60, c.from, c.to).ok, 1);
    EXPECT_DOUBLE_EQ(s.phase_from, c.want_from);
    EXPECT_DOUBLE_EQ(s.phase_to, c.want_to);
  }
}

TEST(FrameBlend, ThirtyHertzSourceAtSixtyHertzBlendsHalfway) {
  FrameInterpolationSchedule s{};
  const u64 tps = 600000;  // 20000 ticks per 30 Hz frame, 10000 per 60 Hz present
  const FrameBeginResult r = frame_interpolation_schedule_begin(&s, 0, tps, 30, 60);
  ASSERT_EQ(r.ok, 1);
  EXPECT_DOUBLE_EQ(r.first_present, 20000);
  u64 t = 0;
  float blend = -1;
  ASSERT_EQ(frame_interpolation_schedule_next(&s, 0, &t, &blend), 1);
  EXPECT_EQ(t, 10000u);
  EXPECT_FLOAT_EQ(blend, 0.5f);
  ASSERT_EQ(frame_interpolation_schedule_next(&s, 0, &t, &blend), 1);
  EXPECT_EQ(t, 20000u);
  EXPECT_FLOAT_EQ(blend, 1.0f);
  // Two presents use up the 20000-tick source frame, so the third request returns 0.
  EXPECT_EQ(frame_interpolation_schedule_next(&s, 0, &t, &blend), 0);
  EXPECT_EQ(frame_interpolation_schedule_end(&s), 20000u);
}

TEST(FrameFlip, FlipEveryThreeVBlanksIsLearned) {
  FrameFlipTracker t;
  frame_flip_tracker_reset(&t);
  double lo, hi;
  frame_flip_tracker_vblank(&t, 1, &lo, &hi);
  frame_flip_tracker_vblank(&t, 0, &lo, &hi);
  frame_flip_tracker_vblank(&t, 0, &lo, &hi);
  // The second flip comes three vblanks after the first, which sets the period to 3 and this
  // vblank's window to 0..1/3.
  EXPECT_EQ(frame_flip_tracker_vblank(&t, 1, &lo, &hi), 0u);
  EXPECT_EQ(t.vblanks_per_frame, 3u);
  EXPECT_DOUBLE_EQ(hi, 1.0 / 3.0);
}

TEST(FrameFlip, TwoVBlankFramesGiveHalfWindows) {
  FrameFlipTracker t;
  frame_flip_tracker_reset(&t);
  double lo, hi;
  frame_flip_tracker_vblank(&t, 1, &lo, &hi);
  frame_flip_tracker_vblank(&t, 0, &lo, &hi);
  frame_flip_tracker_vblank(&t, 1, &lo, &hi);
  EXPECT_DOUBLE_EQ(lo, 0.0);
  EXPECT_DOUBLE_EQ(hi, 0.5);
  frame_flip_tracker_vblank(&t, 0, &lo, &hi);
  EXPECT_DOUBLE_EQ(lo, 0.5);
  EXPECT_DOUBLE_EQ(hi, 1.0);
  // An unchanged pair (5, 6) is no new frame; a change in its second value alone makes one.
  EXPECT_EQ(frame_flip_is_new_frame(0, 0, 0, 5, 6, 5, 6), 0);
  EXPECT_EQ(frame_flip_is_new_frame(0, 0, 0, 5, 7, 5, 6), 1);
}
