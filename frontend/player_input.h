/* Who plays the local pad slots with what: one record per slot for players
   1 to 3, filled from the user settings at start-up. */
#ifndef MORV_FRONTEND_PLAYER_INPUT_H
#define MORV_FRONTEND_PLAYER_INPUT_H

#include <stdint.h>

#include <string>

namespace MorvathenV4 {
struct UserSettings;
}

enum { INPUT_SOURCE_NONE = 0, INPUT_SOURCE_KEYBOARD = 1, INPUT_SOURCE_GAMEPAD = 2 };
enum { PAD_MODE_ANALOG = 1, PAD_MODE_DIGITAL = 2 };

struct PlayerInput {
  uint32_t source = INPUT_SOURCE_NONE;
  uint32_t pad_mode = PAD_MODE_ANALOG;
};

constexpr int kLocalPlayers = 3;
extern PlayerInput g_players[kLocalPlayers];

// A device text of the settings: empty or "none" none, "keyboard" keyboard,
// anything else a gamepad (trimmed, any case).
uint32_t player_source_from_device(const std::string &device);
// Players 1 to 3 from the [controller] settings.
void players_from_settings(const MorvathenV4::UserSettings &settings);

#endif
