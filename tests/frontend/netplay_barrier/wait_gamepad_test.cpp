// The barrier wait reads the gamepads anew after its events, so a capture in
// the wait sees a device as it is now. No window runs here, so nothing else
// brings a virtual pad's new button state in. The start bisect's
// PSX_START_BISECT_NO_GC_UPDATE_IN_ADMIT leaves that read out.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "config/host_options.h"
#include "frontend/netplay_admit.h"
#include "input/sdl_gamepad.h"

namespace {

// 0 when Start pressed on a virtual pad shows after one pass of the wait's
// events exactly when the wait refreshes the gamepads (not with `bisect`).
int start_seen_after_a_wait(bool bisect) {
  if (bisect) {
    setenv("PSX_START_BISECT_NO_GC_UPDATE_IN_ADMIT", "1", 1);
    psx_host_options_set(nullptr);
  }
  if (host_gamepad_init() != 0) return 2;
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
  if (index < 0) return 3;
  SDL_Joystick *device = SDL_JoystickOpen(index);
  HostGamepad *pad = host_gamepad_open(index);
  if (!device || !pad) return 4;
  const int start = host_gamepad_button_from_name("start");
  int result = 0;
  SDL_JoystickSetVirtualButton(device, SDL_CONTROLLER_BUTTON_START, 1);
  if (host_gamepad_button(pad, start)) result = 5;  // not read yet
  netplay_wait_drain_events();
  if (!result && host_gamepad_button(pad, start) != (bisect ? 0 : 1)) result = 6;
  host_gamepad_close(pad);
  SDL_JoystickClose(device);
  SDL_JoystickDetachVirtual(index);
  host_gamepad_quit();
  return result;
}

TEST(NetplayWaitGamepads, TheWaitReadsThePadsAnewUnlessTheBisectLeavesThatOut) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(start_seen_after_a_wait(true)), ::testing::ExitedWithCode(0),
              "morvathen: start-bisect NO GameControllerUpdate in admit spin");
  EXPECT_EQ(start_seen_after_a_wait(false), 0);
}

}  // namespace
