// The rumble call of one frame from the guest's motor values and what the
// player's gamepad was last sent.
#include <gtest/gtest.h>

#include "frontend/player_input.h"

namespace {

TEST(Rumble, MotorsRunFor100MsEachFrameAndStopOnce) {
  // The large motor's byte is scaled by 257, so 255 becomes 65535 and 0x80 becomes 32896; the
  // small motor is either off or at 65535. A motor still running is sent again each frame, but
  // zeros go out only when the last values were not both zero.
  struct Case {
    const char *name;
    uint8_t small, large, last_small, last_large, sent;
    bool call;
    uint16_t low, high;
    uint32_t ms;
  } cases[] = {
      {"first frame, both off: nothing", 0, 0, 0, 0, 0, false, 0, 0, 0},
      {"still off: nothing", 0, 0, 0, 0, 1, false, 0, 0, 0},
      {"small motor on", 1, 0, 0, 0, 1, true, 0, 65535, 100},
      {"large motor at full", 0, 255, 0, 0, 1, true, 65535, 0, 100},
      {"both, first frame", 1, 0x80, 0, 0, 0, true, 0x80 * 257, 65535, 100},
      {"still on: sent again", 0, 0x40, 0, 0x40, 1, true, 0x40 * 257, 0, 100},
      {"just turned off: the stop", 0, 0, 1, 0x40, 1, true, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A new player for each case, so no motor state carries over.
    PlayerInput p;
    p.rumble_last_small = c.last_small;
    p.rumble_last_large = c.last_large;
    p.rumble_sent = c.sent;
    RumbleCall call;
    ASSERT_EQ(rumble_call_for(c.small, c.large, p, call), c.call);
    // Without a call the output fields carry no promise, so they are not compared.
    if (!c.call) continue;
    EXPECT_EQ(call.low, c.low);
    EXPECT_EQ(call.high, c.high);
    EXPECT_EQ(call.ms, c.ms);
  }
}

}  // namespace
