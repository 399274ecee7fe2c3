// The user-facing texts of match ends and the boot-mismatch verdict.
#include <gtest/gtest.h>

#include "net/netplay_exit_reason.h"

// A text comes back only for an exact match: a null code, a reason that is no netplay match end,
// and a known code with one trailing space all give null.
TEST(NetplayExitReason, EveryCodeHasItsText) {
  struct Case {
    const char *code, *text;
  } const cases[] = {
      {"netplay_peer_disconnect", "The match ended: the other player left or stopped responding."},
      {"netplay_admit_stall", "The match ended: the players' games stopped running in step."},
      {"netplay_spectator_behind", "You stopped watching: this spectator fell too far behind the players to catch up."},
      {"netplay_link_stall", "The match ended: could not connect to the other player in time."},
      {"netplay_load_stall", "The match ended: loading the shared save state timed out."},
      {"netplay_load_failed", "The match ended: a player could not load the shared save state."},
      {"netplay_boot_mismatch",
       "The match ended: the players' consoles started differently (different BIOS image or boot settings)."},
  };
  for (const Case &c : cases) EXPECT_STREQ(netplay_exit_reason_text(c.code), c.text) << c.code;
  EXPECT_EQ(netplay_exit_reason_text(nullptr), nullptr);
  EXPECT_EQ(netplay_exit_reason_text("sdl_window_close"), nullptr);
  EXPECT_EQ(netplay_exit_reason_text("netplay_peer_disconnect "), nullptr);
}

TEST(NetplayExitReason, ABootMismatchIsFinalOnceItHeldLongEnough) {
  // A start of 0 means no mismatch is being timed: 5000 - 0 is more than 3000, yet the verdict
  // stays 0.
  EXPECT_EQ(netplay_boot_mismatch_final(0, 5000, 3000), 0);
  // The hold time is inclusive: 2999 elapsed is not final yet, 3000 is.
  EXPECT_EQ(netplay_boot_mismatch_final(1000, 3999, 3000), 0);
  EXPECT_EQ(netplay_boot_mismatch_final(1000, 4000, 3000), 1);
  // The elapsed time must be an unsigned difference: 4096 up to the wrap plus 3000 after it gives
  // 7096, past the 3000 needed.
  EXPECT_EQ(netplay_boot_mismatch_final(0xFFFFF000u, 0x00000BB8u, 3000), 1);  // across the wrap
}
