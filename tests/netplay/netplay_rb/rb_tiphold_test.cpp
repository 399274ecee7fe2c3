// The admission gate of a tip hold and the caps after which a hold that
// keeps live play waiting commits, as tables of worked cases.
#include <gtest/gtest.h>

#include <string>

#include "netplay/psx_netplay_rb_tiphold.h"

namespace {

constexpr int32_t kMissing = -1;
constexpr int32_t kReleased = 0xFFFF;
constexpr int32_t kCross = 0xBFFF;  // one button held (active low)

TEST(RbTipHold, PastTheTargetAndSlackATickWaitsForRealInputsWithNoButtonHeld) {
  struct Case {
    const char *what;
    uint32_t tick, seats;
    int32_t local;
    int32_t buttons[3];
    const char *tag;  // nullptr: admitted
  } const cases[] = {
      {"the target's next tick runs on a prediction", 101, 2, 0, {kCross, kMissing}, nullptr},
      {"the last tick of the slack too", 102, 2, 0, {kCross, kMissing}, nullptr},
      {"past it a missing remote input waits", 103, 2, 0, {kReleased, kMissing}, "tip_hold_remote"},
      {"the missing input is named before a held button", 103, 2, 0, {kCross, kMissing}, "tip_hold_remote"},
      {"every input there, all released: admitted", 103, 2, 0, {kReleased, kReleased}, nullptr},
      {"a local button held waits", 140, 2, 0, {kCross, kReleased}, "tip_hold_buttons"},
      {"a remote button held waits", 140, 2, 0, {kReleased, kCross}, "tip_hold_buttons"},
      {"seat 1 local: seat 0 is the remote one", 103, 2, 1, {kMissing, kReleased}, "tip_hold_remote"},
      {"a missing local input counts as released", 103, 2, 1, {kReleased, kMissing}, nullptr},
      {"a third seat holding a button waits", 103, 3, 0, {kReleased, kReleased, 0xFFEF}, "tip_hold_buttons"},
      {"a third seat missing waits", 103, 3, 0, {kReleased, kReleased, kMissing}, "tip_hold_remote"},
      {"no seats at all: admitted at once", 150, 0, 0, {kMissing, kMissing}, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const PsxRbTipHoldGateView v{c.tick, 100, PSX_RB_TIP_HOLD_INVENT_SLACK, c.seats, c.local, c.buttons};
    const char *tag = psx_rb_tip_hold_gate(&v);
    if (!c.tag)
      EXPECT_EQ(tag, nullptr) << tag;
    else
      EXPECT_STREQ(tag, c.tag);
  }
}

TEST(RbTipHold, AHoldKeepingLivePlayWaitingCommitsAfterTheCapOfWhoHoldsAButton) {
  struct Case {
    const char *what;
    int held_local, held_remote;
    uint32_t remote_tip;
    const char *label;
    uint32_t ms;
  } const cases[] = {
      {"nothing held (an input late)", 0, 0, 100, "SAFETY", 250},
      {"nothing held, the peer far ahead", 0, 0, 130, "SAFETY", 250},
      {"a local button", 1, 0, 100, "ABSOLUTE", 2000},
      {"both seats' buttons", 1, 1, 104, "ABSOLUTE", 2000},
      {"only a remote button", 0, 1, 107, "REMOTE-HELD", 500},
      {"a button, the peer 8 ticks past the target", 1, 0, 108, "PEER-AHEAD", 400},
      {"a remote button, the peer far ahead", 0, 1, 140, "PEER-AHEAD", 400},
      {"a peer behind the target is not ahead", 1, 0, 90, "ABSOLUTE", 2000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const PsxRbTipHoldCap cap = psx_rb_tip_hold_cap(c.held_local, c.held_remote, 100, c.remote_tip);
    EXPECT_EQ(std::string(cap.label), c.label);
    EXPECT_EQ(cap.ms, c.ms);
  }
}

}  // namespace
