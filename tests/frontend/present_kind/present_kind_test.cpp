// Which frames are pillarboxed 4:3, stretched or taken from the native-wide
// surface, at 16:9 (53 extra columns a side of a 320-pixel display).
#include "frontend/present_kind.h"

#include <gtest/gtest.h>

#include "gpu/gpu_ws.h"

TEST(PresentKind, MoviesStartUpAndFourThirdsFramesArePillarboxed) {
  struct Case {
    const char *what;
    PresentFrameState in;
    PresentKind out;
  } cases[] = {
      // depth24 engaged mode native_43 wide_active wide_supported nw_extra
      {"start-up, squash", {0, 0, WS_MODE_SQUASH, 0, 0, 1, 0}, {0, 1, 1}},
      {"start-up, native wide", {0, 0, WS_MODE_NATIVE_WIDE, 0, 1, 1, 106}, {0, 1, 1}},
      {"24-bit movie, squash", {1, 1, WS_MODE_SQUASH, 0, 0, 1, 0}, {0, 1, 1}},
      {"24-bit movie, native wide", {1, 1, WS_MODE_NATIVE_WIDE, 0, 1, 1, 106}, {0, 1, 1}},
      {"MDEC movie at 15 bits", {0, 1, WS_MODE_SQUASH, 1, 0, 1, 0}, {0, 1, 1}},
      {"2D screen, native wide", {0, 1, WS_MODE_NATIVE_WIDE, 1, 0, 1, 0}, {0, 1, 1}},
      {"widescreen off", {0, 1, WS_MODE_OFF, 0, 0, 1, 0}, {0, 1, 0}},
      {"no wide surface", {0, 1, WS_MODE_NATIVE_WIDE, 0, 1, 0, 106}, {0, 1, 0}},
      {"wide surface not drawn", {0, 1, WS_MODE_NATIVE_WIDE, 0, 0, 1, 0}, {0, 1, 0}},
  };
  for (const Case &c : cases) {
    const PresentKind k = present_kind(&c.in);
    EXPECT_EQ(k.wide, c.out.wide) << c.what;
    EXPECT_EQ(k.pillar, c.out.pillar) << c.what;
    EXPECT_EQ(k.raw43, c.out.raw43) << c.what;
  }
}

TEST(PresentKind, WidenedGameplayFillsTheDisplayAspect) {
  const PresentFrameState squash{0, 1, WS_MODE_SQUASH, 0, 0, 1, 0};
  const PresentKind s = present_kind(&squash);
  EXPECT_EQ(s.wide, 0);
  EXPECT_EQ(s.pillar, 0);  // the squashed 4:3 frame stretched to 16:9
  const PresentFrameState wide{0, 1, WS_MODE_NATIVE_WIDE, 0, 1, 1, 106};
  const PresentKind n = present_kind(&wide);
  EXPECT_EQ(n.wide, 1);
  EXPECT_EQ(n.pillar, 0);
  EXPECT_EQ(s.raw43 | n.raw43, 0);  // gameplay frames may be blended
}
