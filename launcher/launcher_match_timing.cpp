/*
 * Derives frame counts from a round trip by integer arithmetic, with fixed upper limits.
 */
#include "launcher/launcher_match_timing.h"

extern "C" int launcher_match_auto_delay(int rollback, int rtt_ms) {
  if (rollback) {
    const struct { int below, delay; } steps[] = {{50, 3}, {80, 4}, {120, 6}, {160, 7}, {200, 8}, {260, 9}};
    for (const auto &s : steps)
      if (rtt_ms < s.below) return s.delay;
    return 10;
  }
  const int rtt = rtt_ms < 1 ? 1 : rtt_ms;
  // Adding 32 rounds the division up: 34 ms gives 2 + 3 = 5.
  const int d = (rtt + 32) / 33 + 3;
  return d > 20 ? 20 : d;
}

extern "C" int launcher_match_auto_prediction(int delay) {
  const int p = (delay < 2 ? 2 : delay) + 4;
  return p > 16 ? 16 : p;
}
