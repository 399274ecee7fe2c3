/*
 * Decides who plays each local slot and keeps the matching gamepads open. player_choices_resolve
 * merges the game's and the user's settings into a plain value, players_apply copies it into
 * g_players, and refresh_player_devices then opens or closes gamepads to match and shows the pads
 * on the ports. The records are shared state: the rumble update reads and writes them each time it
 * runs, and a gamepad's GUID there also selects its controller map.
 */
#include "frontend/player_input.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "config/runtime_config.h"
#include "config/user_settings.h"
#include "core/psx_netplay_hooks.h"
#include "devices/sio.h"
#include "frontend/controller_policy.h"
#include "input/controller_map.h"
#include "input/sdl_gamepad.h"
#include "util/psx_log.h"

PlayerInput g_players[kLocalPlayers];

namespace {

// Kept aside by players_apply and copied to controller_deadzone only when
// players_apply_settings_deadzone is called, so the two steps can be placed around other input
// set-up.
int32_t s_settings_deadzone = 3277;

int32_t clamp_deadzone(int v) {
  return v < 0 ? 0 : v > 32767 ? 32767 : v;
}

// The casts matter: isspace is undefined for negative char values, which bytes above 127 can be.
std::string trimmed(const std::string &s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace((unsigned char)s[a])) ++a;
  while (b > a && std::isspace((unsigned char)s[b - 1])) --b;
  return s.substr(a, b - a);
}

// Running motors are stopped while the handle is still valid. The GUID is kept, so a later
// open_gamepad prefers the same controller model.
void close_gamepad(PlayerInput &p) {
  if (p.gamepad) {
    if (p.rumble_last_small || p.rumble_last_large) host_gamepad_rumble(p.gamepad, 0, 0, 0);
    host_gamepad_close(p.gamepad);
  }
  p.gamepad = nullptr;
  p.instance_id = -1;
  p.rumble_last_small = p.rumble_last_large = p.rumble_sent = p.rumble_reject_logged = 0;
}

bool held_by_other(int id, int slot) {
  for (int s = 0; s < kLocalPlayers; ++s)
    if (s != slot && g_players[s].gamepad && g_players[s].instance_id == id) return true;
  return false;
}

// Walks the free gamepads, remembering the first and stopping at a GUID match. With A and B free
// and B wanted, `chosen` goes from 0 to 1; if B is absent, A is used. If nothing is free or the
// open fails, the record is unchanged and the next refresh tries again.
void open_gamepad(PlayerInput &p, int slot) {
  int chosen = -1;
  for (int n = 0; n < host_joystick_count(); ++n) {
    const int id = host_joystick_id_at(n);
    if (!id || !host_joystick_is_gamepad(n) || held_by_other(id, slot)) continue;
    char guid[40];
    host_joystick_guid_at(n, guid, sizeof guid);
    if (p.guid[0] && std::strcmp(guid, p.guid) == 0) {
      chosen = n;
      break;
    }
    if (chosen < 0) chosen = n;
  }
  if (chosen < 0) return;
  HostGamepad *pad = host_gamepad_open(chosen);
  if (!pad) return;
  p.gamepad = pad;
  p.instance_id = host_gamepad_id(pad);
  // Replaces the wanted GUID with the actual one, so controller_map_for finds this pad's map even
  // when any gamepad was accepted.
  host_gamepad_guid(pad, p.guid, sizeof p.guid);
  p.rumble_sent = p.rumble_reject_logged = 0;
  const char *name = host_gamepad_name(pad);
  std::printf("morvathen runtime: opened controller for slot: %s\n", name && *name ? name : "(unnamed)");
}

void present_pad(const PlayerInput &p, int slot) {
  const bool forced_digital =
      (sio_pad_on_multitap(slot) && !sio_get_multitap_analog()) || p.source == INPUT_SOURCE_KEYBOARD;
  const uint32_t mode = forced_digital ? (uint32_t)PAD_MODE_DIGITAL : p.pad_mode;
  const ModControllerPolicy &policy = g_mod_controller_policy[slot];
  // An installed policy decides the first type shown and whether the pad accepts configuration;
  // without one, both follow the player's mode.
  const uint32_t shown = policy.callback ? policy.initial_mode : mode;
  sio_set_pad_connected(slot, p.source != INPUT_SOURCE_NONE);
  sio_set_pad_analog(slot, shown == PAD_MODE_ANALOG, 128, 128, 128, 128);
  sio_set_pad_config_capable(slot, policy.callback ? (int)policy.config_capable : mode != PAD_MODE_DIGITAL);
}

}  // namespace

uint32_t player_source_from_device(const std::string &device) {
  std::string t = trimmed(device);
  for (char &c : t) c = (char)std::tolower((unsigned char)c);
  if (t.empty() || t == "none") return INPUT_SOURCE_NONE;
  return t == "keyboard" ? INPUT_SOURCE_KEYBOARD : INPUT_SOURCE_GAMEPAD;
}

// Lower case is used only to recognise the generic words. The text is returned as written because
// open_gamepad compares it with strcmp, which is case sensitive.
std::string player_wanted_guid(const std::string &device) {
  if (player_source_from_device(device) != INPUT_SOURCE_GAMEPAD) return {};
  const std::string t = trimmed(device);
  std::string lowered = t;
  for (char &c : lowered) c = (char)std::tolower((unsigned char)c);
  return lowered == "auto" || lowered == "gamepad" || lowered == "controller" ? std::string() : t;
}

// A game value replaces a default only where the user's entry isn't marked present. With a game
// dead zone of 5000, a user who set nothing gets 5000 and one who set 2000 keeps 2000.
PlayerChoices player_choices_resolve(const MorvathenV4::RuntimeConfig *game, const MorvathenV4::UserSettings *user) {
  // The defaults, then what "game.toml" sets, then what the user set.
  const MorvathenV4::UserSettings none;
  const MorvathenV4::UserSettings &settings = user ? *user : none;
  PlayerChoices c;
  for (int p = 0; p < kLocalPlayers; ++p) {
    c.device[p] = settings.device[(size_t)p].value;
    c.pad_mode[p] = settings.pad_mode[(size_t)p].value;
    c.deadzone[p] = settings.deadzone[(size_t)p].value;
  }
  c.shared_deadzone = settings.shared_deadzone.value;
  // Player 3 shares player 2's mode from the game; no game device exists for player 3, whose
  // device comes from the settings alone.
  const int game_mode[kLocalPlayers] = {game ? game->p1_pad_mode : 1, game ? game->p2_pad_mode : 1,
                                        game ? game->p2_pad_mode : 1};
  if (game) {
    if (game->has_p1_device && !settings.device[0].present) c.device[0] = game->p1_device;
    if (game->has_p2_device && !settings.device[1].present) c.device[1] = game->p2_device;
    for (int p = 0; p < kLocalPlayers; ++p) {
      if (game->has_controller_modes && !settings.pad_mode[(size_t)p].present) c.pad_mode[p] = game_mode[p];
      if (game->has_deadzone && !settings.deadzone[(size_t)p].present) c.deadzone[p] = game->deadzone;
    }
    if (game->has_deadzone && !settings.shared_deadzone.present) c.shared_deadzone = game->deadzone;
    // Without a game value this stays -1, which tells players_apply to leave
    // controller_anti_deadzone as it is.
    if (game->has_anti_deadzone) c.anti_deadzone = clamp_deadzone(game->anti_deadzone);
    // Locks are applied after the merge so that they override user entries too. A device lock
    // affects only the players for whom the game names a device.
    if (game->lock_device) {
      if (game->has_p1_device) c.device[0] = game->p1_device;
      if (game->has_p2_device) c.device[1] = game->p2_device;
    }
    if (game->lock_mode)
      for (int p = 0; p < kLocalPlayers; ++p) c.pad_mode[p] = game_mode[p];
  }
  for (int p = 0; p < kLocalPlayers; ++p) {
    // Anything other than digital becomes analog, so an unknown mode such as 0 or 7 can't reach
    // the player records.
    c.pad_mode[p] = c.pad_mode[p] == PAD_MODE_DIGITAL ? PAD_MODE_DIGITAL : PAD_MODE_ANALOG;
    c.deadzone[p] = clamp_deadzone(c.deadzone[p]);
  }
  c.shared_deadzone = clamp_deadzone(c.shared_deadzone);
  return c;
}

// Updates the records only. No gamepad is opened or closed until refresh_player_devices compares
// the new source with the open handle.
void players_apply(const PlayerChoices &c) {
  if (c.anti_deadzone >= 0) controller_anti_deadzone = c.anti_deadzone;
  for (int p = 0; p < kLocalPlayers; ++p) {
    PlayerInput &pl = g_players[p];
    pl.source = player_source_from_device(c.device[p]);
    // Text longer than 39 characters is cut to fit, and the result is always terminated.
    std::snprintf(pl.guid, sizeof pl.guid, "%s", player_wanted_guid(c.device[p]).c_str());
    pl.pad_mode = (uint32_t)c.pad_mode[p];
    pl.deadzone = c.deadzone[p];
  }
  s_settings_deadzone = c.shared_deadzone;
}

void players_apply_settings_deadzone() {
  controller_deadzone = s_settings_deadzone;
}

bool rumble_call_for(uint8_t small, uint8_t large, const PlayerInput &p, RumbleCall &call) {
  const bool on = small || large, was_on = p.rumble_last_small || p.rumble_last_large;
  if (!on && (!was_on || !p.rumble_sent)) return false;
  // Multiplying by 257 stretches a byte over the full 16-bit range: 255 becomes 65535 and 128
  // becomes 32896.
  call.low = uint16_t(large * 257);
  call.high = small ? 65535 : 0;
  // A running motor is renewed by every call with a 100 ms limit, so rumble dies out by itself if
  // the updates stop.
  call.ms = on ? 100 : 0;
  return true;
}

void update_controller_rumble() {
  for (int s = 0; s < kLocalPlayers; ++s) {
    PlayerInput &p = g_players[s];
    uint8_t small = 0, large = 0;
    sio_get_pad_rumble(s, &small, &large);
    RumbleCall call;
    // The call is worked out from the previous frame's motor values, so these are stored only
    // afterwards; storing them first would hide the change to off and the stop would never be
    // sent.
    if (p.gamepad && rumble_call_for(small, large, p, call) &&
        host_gamepad_rumble(p.gamepad, call.low, call.high, call.ms) != 0 && !p.rumble_reject_logged) {
      psx_log(PSX_LOG_INFO, "morvathen runtime: controller for slot %d rejected rumble: %s\n", s + 1,
              host_gamepad_error());
      // One rejection is logged per opened gamepad; the flag is cleared again when a pad is opened
      // or closed.
      p.rumble_reject_logged = 1;
    }
    p.rumble_last_small = small;
    p.rumble_last_large = large;
    p.rumble_sent = 1;
  }
}

void players_connect_pads() {
  for (int s = 0; s < kLocalPlayers; ++s) present_pad(g_players[s], s);
}

// A gamepad player without a handle gets another attempt on each call, which is how a controller
// plugged in later is picked up. During netplay handles still open and close, but the emulated
// ports are left alone.
void refresh_player_devices() {
  for (int s = 0; s < kLocalPlayers; ++s) {
    PlayerInput &p = g_players[s];
    if (p.source != INPUT_SOURCE_GAMEPAD) {
      if (p.gamepad) close_gamepad(p);
      p.rumble_last_small = p.rumble_last_large = p.rumble_sent = p.rumble_reject_logged = 0;
    } else if (!p.gamepad) {
      open_gamepad(p, s);
    }
    if (!psx_netplay_active()) present_pad(p, s);
  }
}

// Source, mode and GUID survive, so a later refresh_player_devices can open the gamepads again.
void close_player_gamepads() {
  for (PlayerInput &p : g_players) close_gamepad(p);
}

const ControllerMap &controller_map_for(const PlayerInput &player) {
  return controller_map_for_guid(player.guid);
}
