// The program's command line as one record that the entry owns for the whole
// run (the rematch loop reuses it).
#ifndef MORV_CONFIG_LAUNCH_OPTIONS_H
#define MORV_CONFIG_LAUNCH_OPTIONS_H

#include <optional>
#include <string>

struct LaunchOptions {
  std::string bios_path = "bios/OpenBIOS.BIN";
  bool bios_given = false;  // --bios, a positional word, or a BIOS path from settings.toml
  std::optional<std::string> game_config_path;
  std::optional<std::string> disc_path;
  std::optional<std::string> memcard_dir;
  int renderer_request = -1;  // 0 software, 1 OpenGL, 2 Vulkan; -1 none
  std::optional<std::string> window_title;
  bool force_launcher = false;
  bool skip_launcher = false;
  bool help = false;  // --help / -h: print the command line and end
  double time_limit = 0;  // --time-limit: host seconds the run may take; 0 none
  std::optional<std::string> lobby_room;  // --lobby-host / --lobby-join: meet a match in this online room
  bool lobby_host = false;                // --lobby-host: create the room
  std::string lobby_player = "Player";    // --lobby-player: the name shown to the room
  int debug_port = 0;                     // --debug-port: start the loopback debug server there; 0 off
};

#endif
