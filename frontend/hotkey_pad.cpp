/*
 * Tests whether player 1's gamepad holds a coded hotkey; the code's range selects a button with
 * Back, an axis with Back, or a set of buttons.
 */
#include "frontend/hotkey_pad.h"

#include "frontend/player_input.h"
#include "input/sdl_gamepad.h"

namespace {

bool axis_past(HostGamepad *pad, int axis, bool positive) {
  const int v = host_gamepad_axis(pad, axis);
  return positive ? v > 16000 : v < -16000;
}

}  // namespace

extern "C" int hotkey_pad_binding_down(int code) {
  HostGamepad *pad = g_players[0].gamepad;
  if (!pad || code == 0) return 0;
  constexpr int kBack = 4;
  if (code >= 1 && code <= 26) return host_gamepad_button(pad, kBack) && host_gamepad_button(pad, code - 1);
  // Code 103 is axis 1 above 16000; 102 is the same axis below -16000.
  if (code >= 100 && code <= 111)
    return host_gamepad_button(pad, kBack) && axis_past(pad, (code - 100) / 2, (code & 1) != 0);
  if (code <= 1000) return 0;
  // 1005 leaves bits 5: buttons 0 and 2 together.
  const int bits = code - 1000;
  for (int i = 0; i < HOST_GAMEPAD_BUTTONS; ++i)
    if ((bits >> i & 1) && !host_gamepad_button(pad, i)) return 0;
  return 1;
}
