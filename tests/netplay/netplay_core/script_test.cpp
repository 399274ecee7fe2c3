// The match script that drives a headless seat's pad.
#include <gtest/gtest.h>

#include "netplay/psx_netplay_diag.h"

TEST(NetplayScript, ThePadHoldsTheLatestWordUpToTheTick) {
  PsxError err{};
  int lines = 0;
  // The lines are out of tick order on purpose: the word for tick 20 comes last but must apply
  // from 20 to 39. The comment and the blank line are not counted, which leaves four.
  ASSERT_EQ(
      psx_netplay_script_parse("# comment\n10 pad ffdf\n\n40 pad FFFF\n30 save 2\n20 pad fff7 # start\n", &lines, &err),
      1)
      << err.text;
  EXPECT_EQ(lines, 4);
  struct Case {
    uint32_t tick;
    uint16_t buttons;
  } const cases[] = {{0, 0xFFFF}, {9, 0xFFFF}, {10, 0xFFDF}, {19, 0xFFDF}, {20, 0xFFF7}, {39, 0xFFF7}, {40, 0xFFFF}};
  // The save at tick 30 leaves the pad alone: 39 still gives the word set at 20.
  for (const Case &c : cases) {
    PsxNetPad pad;
    ASSERT_EQ(psx_netplay_script_pad(c.tick, &pad), 1);
    EXPECT_EQ(pad.buttons, c.buttons) << c.tick;
    EXPECT_EQ(pad.present, 1);
    EXPECT_EQ(pad.analog, 0);
  }
}

TEST(NetplayScript, ALineThatDoesNotParseRejectsTheScript) {
  PsxError err{};
  for (const char *bad : {"10 pad\n", "10 pad 1ffff\n", "x pad ffff\n", "10 jump 1\n", "10 save 12\n", "10 load 3 4\n",
                          "10 pad ffzz\n"}) {
    EXPECT_EQ(psx_netplay_script_parse(bad, nullptr, &err), 0) << bad;
    EXPECT_STRNE(err.text, "") << bad;
    PsxNetPad pad;
    // A rejected script leaves none in force, so even tick 0 yields no pad.
    EXPECT_EQ(psx_netplay_script_pad(0, &pad), 0) << bad;
  }
}
