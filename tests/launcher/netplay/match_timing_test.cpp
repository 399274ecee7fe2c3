// The timing the host's PLAY derives from the room's worst round trip.
#include <gtest/gtest.h>

#include "launcher/launcher_match_timing.h"

namespace {

// Checks the automatic delay and prediction at the edges of their steps: with rollback a trip of
// 49 still gives 3 and 50 gives 4. Without rollback the delay stays within 4 and 20.
TEST(MatchTiming, DelayFollowsTheWorstRoundTrip) {
  const struct {
    int rollback, rtt, delay;
  } cases[] = {
      {1, 0, 3},   {1, 49, 3},  {1, 50, 4},  {1, 79, 4},  {1, 80, 6},  {1, 119, 6},  {1, 120, 7},
      {1, 159, 7}, {1, 160, 8}, {1, 199, 8}, {1, 200, 9}, {1, 259, 9}, {1, 260, 10}, {1, 900, 10},
      {0, -1, 4},  {0, 0, 4},   {0, 33, 4},  {0, 34, 5},  {0, 100, 7}, {0, 561, 20}, {0, 2000, 20},
  };
  for (const auto &c : cases)
    EXPECT_EQ(launcher_match_auto_delay(c.rollback, c.rtt), c.delay) << c.rollback << " " << c.rtt;
}

// The result is held between 6 and 16: delay 0 would give 4 but yields 6, and 20 would give 24 but
// yields 16.
TEST(MatchTiming, PredictionIsFourPastTheDelay) {
  const struct { int delay, prediction; } cases[] = {{0, 6}, {2, 6}, {3, 7}, {10, 14}, {12, 16}, {20, 16}};
  for (const auto &c : cases) EXPECT_EQ(launcher_match_auto_prediction(c.delay), c.prediction) << c.delay;
}

}  // namespace
