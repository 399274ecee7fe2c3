/* Who plays the local pad slots with what: one record per slot for players
   1 to 3, filled from the user settings at start-up, and the gamepads they
   hold open. */
#ifndef MORV_FRONTEND_PLAYER_INPUT_H
#define MORV_FRONTEND_PLAYER_INPUT_H

#include <stdint.h>

#include <string>

#include "input/controller_map.h"

namespace MorvathenV4 {
struct RuntimeConfig;
struct UserSettings;
}
struct HostGamepad;

enum { INPUT_SOURCE_NONE = 0, INPUT_SOURCE_KEYBOARD = 1, INPUT_SOURCE_GAMEPAD = 2 };
enum { PAD_MODE_ANALOG = 1, PAD_MODE_DIGITAL = 2 };

struct PlayerInput {
  uint32_t source = INPUT_SOURCE_NONE;
  char guid[40] = {};  // wanted gamepad (empty: any); the open one's once opened
  uint32_t pad_mode = PAD_MODE_ANALOG;
  int32_t deadzone = 3277;  // below 1: controller_deadzone
  HostGamepad *gamepad = nullptr;
  int32_t instance_id = -1;  // the open gamepad's id, -1 when none
  uint8_t rumble_last_small = 0;
  uint8_t rumble_last_large = 0;
  uint8_t rumble_sent = 0;
  uint8_t rumble_reject_logged = 0;
};

constexpr int kLocalPlayers = 3;
extern PlayerInput g_players[kLocalPlayers];

// A device text of the settings: empty or "none" none, "keyboard" keyboard,
// anything else a gamepad (trimmed, any case).
uint32_t player_source_from_device(const std::string &device);
// The gamepad a device text asks for: the trimmed text as written, or empty
// for a text that is no gamepad or means any ("auto", "gamepad", "controller").
std::string player_wanted_guid(const std::string &device);
// What players 1 to 3 play with, resolved from their sources.
struct PlayerChoices {
  std::string device[kLocalPlayers] = {"keyboard", "none", "none"};  // a device text of the settings
  int pad_mode[kLocalPlayers] = {PAD_MODE_ANALOG, PAD_MODE_ANALOG, PAD_MODE_ANALOG};
  int deadzone[kLocalPlayers] = {3277, 3277, 3277};
  int shared_deadzone = 3277;
  int anti_deadzone = -1;  // the game's; -1 none
};
// The [controller] settings over the game's [controller] table (`game` null:
// none, `settings` null: no settings file); dead zones clamped to 0..32767.
// The game's lock_device and lock_mode keep its devices and modes whatever
// the settings say. Nothing applied.
PlayerChoices player_choices_resolve(const MorvathenV4::RuntimeConfig *game, const MorvathenV4::UserSettings *settings);
// Players 1 to 3 from their choices: source, wanted gamepad ("auto",
// "gamepad" and "controller" mean any), pad mode and dead zone.
void players_apply(const PlayerChoices &choices);
// The settings' shared dead zone over the one "input.ini" gave.
void players_apply_settings_deadzone();

// Opens a free gamepad for every gamepad player without one (the wanted
// GUID first, else the first free), closes those of players that no longer
// play a gamepad, and, outside netplay, shows the pads on the emulated ports.
void refresh_player_devices();
// At boot, before any window or gamepad: each player's pad connected on its
// port when the player has an input source (a keyboard player's digital),
// so a headless run has the pads of its players too.
void players_connect_pads();
// The rumble call for one frame of a pad whose motors the guest set to
// `small` (on/off) and `large` (0..255): false when nothing is sent (both
// off and off before, or on the player's first frame); else the motor
// levels and duration (100 ms while a motor runs, 0 for the stop).
struct RumbleCall {
  uint16_t low = 0, high = 0;
  uint32_t ms = 0;
};
bool rumble_call_for(uint8_t small, uint8_t large, const PlayerInput &player, RumbleCall &call);
// Every frame of a window run: the guest's motor values of ports 0 to 2 to
// the players' gamepads.
void update_controller_rumble();
// Closes every player's gamepad (stopping its rumble); ids become -1.
void close_player_gamepads();
// The controller map of the player's gamepad (controller_map_for_guid).
const ControllerMap &controller_map_for(const PlayerInput &player);

#endif
