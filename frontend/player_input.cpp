#include "frontend/player_input.h"

#include <cctype>

#include "config/user_settings.h"

PlayerInput g_players[kLocalPlayers];

uint32_t player_source_from_device(const std::string &device) {
  size_t a = 0, b = device.size();
  while (a < b && std::isspace((unsigned char)device[a])) ++a;
  while (b > a && std::isspace((unsigned char)device[b - 1])) --b;
  std::string t = device.substr(a, b - a);
  for (char &c : t) c = (char)std::tolower((unsigned char)c);
  if (t.empty() || t == "none") return INPUT_SOURCE_NONE;
  return t == "keyboard" ? INPUT_SOURCE_KEYBOARD : INPUT_SOURCE_GAMEPAD;
}

void players_from_settings(const MorvathenV4::UserSettings &settings) {
  for (int p = 0; p < kLocalPlayers; ++p) {
    g_players[p].source = player_source_from_device(settings.device[(size_t)p].value);
    g_players[p].pad_mode = settings.pad_mode[(size_t)p].value == PAD_MODE_DIGITAL ? PAD_MODE_DIGITAL : PAD_MODE_ANALOG;
  }
}
