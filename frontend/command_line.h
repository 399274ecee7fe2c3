// The program's command line, parsed into one record that the entry owns for
// the whole run (the rematch loop reuses it).
#ifndef MORV_FRONTEND_COMMAND_LINE_H
#define MORV_FRONTEND_COMMAND_LINE_H

#include <optional>
#include <string>

#include "netplay/psx_netplay.h"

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

// The value of the path option at argv[index]: the longest join (with single
// blanks) of the following words that names an existing file-system entry,
// stopping before a word that begins with "--"; the next word alone when no
// join exists. Moves `index` to the last word consumed. Call only when a word
// follows the option.
std::string take_path_argument(int argc, const char *const *argv, int &index);

// Parses argv[1..] into `options` and the netplay switches into `netplay`
// (every --net-* option also enables netplay); --headless sets g_headless.
// Nothing on the command line stops the program.
void parse_command_line(int argc, const char *const *argv, LaunchOptions &options, PsxNetplayConfig &netplay);

// The command line's summary and the run-time switches, as --help prints them.
const char *command_line_help();

// PSX_HEADLESS (set, not empty, not beginning with "0"): headless, no launcher.
void apply_headless_env(LaunchOptions &options);

#endif
