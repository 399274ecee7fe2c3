// The stick conversion: magnitudes at and past the dead zone, the
// anti-dead zone, and the byte scale (0 full left or up, 0xFF full right or
// down, 0x80 centre).
#include <gtest/gtest.h>

#include "frontend/pad_sampling.h"

namespace {

TEST(StickToDualshock, DeadZoneEdgesAndFullScale) {
  const struct {
    int x, y, dz, anti;
    int bx, by;
  } cases[] = {
      {0, 0, 3277, 0, 0x80, 0x80},          // centred
      {3277, 0, 3277, 0, 0x80, 0x80},       // exactly the dead zone
      {32767, 0, 32767, 0, 0x80, 0x80},     // a dead zone of 32767 is always centred
      {32767, 0, 3277, 0, 0xFF, 0x80},      // full right
      {-32768, 0, 3277, 0, 0x00, 0x80},     // full left
      {0, 32767, 3277, 0, 0x80, 0xFF},      // full down (SDL's y grows downward)
      {3300, 0, 3277, 0, 0x80, 0x80},       // just past: next to the centre
      {3300, 0, 3277, 16384, 0xC0, 0x80},   // the anti-dead zone lifts it to a half
      {16384, 0, 0, 0, 0xC0, 0x80},         // no dead zone: linear
  };
  for (const auto &c : cases) {
    uint8_t x = 0, y = 0;
    psx_stick_to_dualshock(c.x, c.y, c.dz, c.anti, &x, &y);
    EXPECT_EQ(x, c.bx) << c.x << "," << c.y << " dz " << c.dz << " anti " << c.anti;
    EXPECT_EQ(y, c.by) << c.x << "," << c.y << " dz " << c.dz << " anti " << c.anti;
  }
}

}  // namespace
