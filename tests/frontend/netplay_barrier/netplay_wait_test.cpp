// The time-outs of one wait of the per-VBlank barrier.
#include <gtest/gtest.h>

#include <string>

#include "frontend/netplay_admit.h"

TEST(NetplayWaitTimeout, EachWaitEndsWithItsReason) {
  struct Case {
    int phase, running;
    uint64_t entry, running_since, boot_mismatch, now;
    const char *reason;  // nullptr: keep waiting
  } const cases[] = {
      {0, 0, 1000, 0, 0, 1000 + 89999, nullptr},
      {0, 0, 1000, 0, 0, 1000 + 90000, "netplay_link_stall"},  // the first barrier before tick 0
      {0, 1, 1000, 5000, 0, 5000 + 19999, nullptr},
      // Running but nothing admitted, as in an input desync while the peer lives.
      {0, 1, 1000, 5000, 0, 5000 + 20000, "netplay_admit_stall"},
      // Seats that booted differently hold tick 1; three seconds of it end the match.
      {0, 1, 1000, 5000, 6000, 6000 + 2999, nullptr},
      {0, 1, 1000, 5000, 6000, 6000 + 3000, "netplay_boot_mismatch"},
      {0, 1, 1000, 5000, 0x100000000ull, 0x100000000ull + 3000, "netplay_boot_mismatch"},
      {1, 1, 1000, 5000, 0, 5000 + 20000, nullptr},  // a save or load barrier may take longer
      {1, 0, 1000, 0, 0, 1000 + 89999, nullptr},
      {1, 1, 1000, 5000, 0, 1000 + 90000, "netplay_load_stall"},
  };
  for (const Case &c : cases) {
    const char *got = netplay_wait_timeout(c.phase, c.running, c.entry, c.running_since, c.boot_mismatch, c.now);
    EXPECT_EQ(std::string(got ? got : "-"), std::string(c.reason ? c.reason : "-"))
        << "phase " << c.phase << " running " << c.running << " now " << c.now;
  }
}
