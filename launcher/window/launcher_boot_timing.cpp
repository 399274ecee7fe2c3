/*
 * Logs the time since the previous mark and since the first one. The first mark reads the
 * environment and starts the clock, so its own line shows nearly zero for both; later marks keep
 * that decision.
 */
#include "launcher/window/launcher_boot_timing.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "config/env_variables.h"
#include "config/settings_table.h"
#include "util/psx_log.h"

namespace {

int s_latch = -1; /* -1 unread, 0 off, 1 on */
timespec s_start, s_previous;

// The nanosecond part may be negative: from 1.9 s to 2.1 s gives 1000 - 800 = 200 ms.
double ms_between(const timespec &a, const timespec &b) {
  return (double)(b.tv_sec - a.tv_sec) * 1000.0 + (double)(b.tv_nsec - a.tv_nsec) / 1e6;
}

bool timing_wanted() {
  const char *v = env_text::env_value(env_key("PSX_LAUNCHER_BOOT_TIMING"), env_key("ZOZ_BOOT_TIMING"));
  return v && *v && *v != '0';
}

}  // namespace

extern "C" void launcher_boot_timing_mark(const char *label) {
  if (s_latch < 0) {
    s_latch = timing_wanted() ? 1 : 0;
    // Without a monotonic clock, timing stays off for the whole run.
    if (s_latch && clock_gettime(CLOCK_MONOTONIC, &s_start) != 0) s_latch = 0;
    s_previous = s_start;
  }
  if (!s_latch) return;
  timespec now;
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return;
  psx_log(PSX_LOG_INFO, "[boot-timing] +%7.1f ms  total %7.1f ms  %s\n", ms_between(s_previous, now),
          ms_between(s_start, now), label && *label ? label : "?");
  s_previous = now;
  std::fflush(stderr);
}
