// FPS readout over a fake performance counter (headless: no window).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "config/host_options.h"
#include "frontend/fps_readout.h"
#include "frontend/host_warning.h"

// The rate is rounded to a whole number, so 59.94 reads as 60, while the speed keeps two decimals.
// An empty game name still gives a full status text.
TEST(FpsReadout, Texts) {
  char title[256], status[96];
  fps_readout_format(59.94, 1.0, "Cinder Hollow", title, sizeof title, status, sizeof status);
  EXPECT_STREQ(title, "Cinder Hollow  [Game 60 fps 1.00x]");
  EXPECT_STREQ(status, "Game 60 FPS  1.00x");
  fps_readout_format(100.0, 2.0, "", title, sizeof title, status, sizeof status);
  EXPECT_STREQ(status, "Game 100 FPS  2.00x");
}

TEST(FpsReadout, OneReadingPerSecondAfterTheSwitch) {
  g_headless = 1;
  setenv("PSX_FPS_TELEMETRY", "0", 1);  // starts with 0: off
  psx_host_options_set(nullptr);
  ASSERT_EQ(fps_telemetry_enabled(), 0);
  // While switched off, a tick reports nothing.
  EXPECT_EQ(fps_telemetry_tick(1000, 1000, 10, 0), 0);
  fps_telemetry_toggle();
  ASSERT_EQ(fps_telemetry_enabled(), 1);
  const uint64_t f = 1000;  // ticks a second
  EXPECT_EQ(fps_telemetry_tick(5000, f, 100, 1), 0);  // starts the measurement
  EXPECT_EQ(fps_telemetry_tick(5999, f, 150, 1), 0);
  testing::internal::CaptureStderr();
  // 6000 - 5000 is exactly one second, and 150 - 100 frames make 50.0 fps; the tick at 5999 was
  // one short.
  EXPECT_EQ(fps_telemetry_tick(6000, f, 150, 1), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[FPS] game: 50.0 fps (1.00x) | frames: 150\n");
  EXPECT_EQ(fps_telemetry_tick(6500, f, 170, 1), 0);
  testing::internal::CaptureStderr();
  // A new measurement starts at the last reading, not at the tick of 6500: 270 - 150 = 120 frames
  // over 2000 ticks give 60.0.
  EXPECT_EQ(fps_telemetry_tick(8000, f, 270, 0), 1);  // 120 frames in 2 s
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[FPS] game: 60.0 fps (1.00x) | frames: 270\n");
  fps_telemetry_toggle();
  EXPECT_EQ(fps_telemetry_tick(9000, f, 330, 0), 0);
  // The flag is global, so it is put back for other tests.
  g_headless = 0;
}
