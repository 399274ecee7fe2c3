/*
 * Puts one pad sample to the slot's callback and accepts the answer only when it is 1 or 2.
 * Without a callback, or with another answer, the caller's fallback is returned as it came. The
 * two activity flags are worked out from the live gamepad and keyboard, not from the sample passed
 * in.
 */
#include "frontend/controller_policy.h"

#include <cmath>
#include <cstdio>

#include "frontend/pad_sampling.h"
#include "frontend/player_input.h"
#include "input/controller_map.h"
#include "input/key_state.h"
#include "input/keybinds.h"
#include "input/sdl_gamepad.h"
#include "util/psx_log.h"

ModControllerPolicy g_mod_controller_policy[3];

namespace {

int32_t threshold_of(const PlayerInput &p) {
  return p.deadzone >= 1 ? p.deadzone : controller_deadzone;
}

// Measures the distance from the centre, not each axis alone: 3000 and 4000 make 5000, which
// passes a threshold of 4999 but not one of 5000.
bool stick_past(HostGamepad *pad, int32_t threshold) {
  const double x = host_gamepad_axis(pad, 0), y = host_gamepad_axis(pad, 1);
  return std::sqrt(x * x + y * y) > threshold;
}

constexpr uint16_t kDpad = 0x0010 | 0x0020 | 0x0040 | 0x0080;

}  // namespace

uint32_t controller_policy_resolve_mode(int slot, int player, uint32_t fallback, const PadSources &sources,
                                        const PlayerInput &record, uint16_t buttons, const uint8_t sticks[4]) {
  const ModControllerPolicy &q = g_mod_controller_policy[slot];
  if (!q.callback) return fallback;
  ControllerPolicyInfo info{};
  info.size = sizeof info;
  info.player = (uint32_t)player;
  info.slot = (uint32_t)slot;
  // The callback sees 1 for a fallback that is not 2, while the value returned on failure stays
  // the unmodified `fallback`.
  info.mode = info.mode_copy = fallback == 2 ? 2 : 1;
  info.buttons = buttons;
  info.lx = sticks[0];
  info.ly = sticks[1];
  info.rx = sticks[2];
  info.ry = sticks[3];
  const bool own_pad = sources.device && record.source == INPUT_SOURCE_GAMEPAD && record.gamepad;
  if (own_pad && stick_past(record.gamepad, threshold_of(record))) info.stick_active = 1;
  // The pad word is active low: 0xFFEF complements to a set 0x0010, so one held direction is
  // enough.
  if (own_pad && (~controller_pad_buttons(controller_map_for(record), record.gamepad, true, threshold_of(record)) & kDpad))
    info.dpad_active = 1;
  if (!info.dpad_active && sources.keyboard && psx_keybinds_dpad_active(host_keys_state(), player)) info.dpad_active = 1;
  const uint32_t mode = q.callback(&info);
  if (mode == 1 || mode == 2) return mode;
  psx_log(PSX_LOG_ERROR, "morvathen: mod controller policy returned invalid mode %u (player %u)\n", mode,
          (unsigned)player);
  return fallback;
}
