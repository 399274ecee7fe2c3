// The frame report over a synthetic clock: one line per interval with the
// rate since the last report and since the start.
#include <gtest/gtest.h>

#include <string>

#include "frontend/frame_report.h"

TEST(FrameReport, OneLinePerIntervalFromTheFirstVblank) {
  frame_report_reset();
  testing::internal::CaptureStdout();
  EXPECT_EQ(frame_report_tick(5000, 1, 1000), 0);
  EXPECT_EQ(frame_report_tick(5999, 60, 1000), 0);
  EXPECT_EQ(frame_report_tick(6000, 61, 1000), 1);  // 60 frames in 1 s, 61 in 1 s since the start
  EXPECT_EQ(frame_report_tick(6500, 100, 1000), 0);
  EXPECT_EQ(frame_report_tick(8000, 151, 1000), 1);  // 90 frames in 2 s, 151 in 3 s
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "morvathen: frame report every 1000 ms\n"
            "morvathen: frames=61 elapsed_ms=1000 fps=60.0 avg_fps=61.0\n"
            "morvathen: frames=151 elapsed_ms=3000 fps=45.0 avg_fps=50.3\n");
  frame_report_reset();
}

TEST(FrameReport, OffLogsNothing) {
  frame_report_reset();
  testing::internal::CaptureStdout();
  for (uint64_t t = 0; t < 10000; t += 500) EXPECT_EQ(frame_report_tick(t, t / 16, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  frame_report_reset();
}
