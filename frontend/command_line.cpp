#include "frontend/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "config/host_options.h"
#include "config/setting_names.h"
#include "config/settings_table.h"
#include "frontend/host_warning.h"
#include "machine/run_deadline.h"
#include "util/psx_log.h"

namespace {

bool names_entry(const std::string &text) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(text, ec);
  return !ec && std::filesystem::exists(st);
}

bool starts_with_dashes(const char *word) {
  return word[0] == '-' && word[1] == '-';
}

int decimal(const char *text) {
  return int(std::strtol(text, nullptr, 10));
}

/* --time-limit: the runner's reading of seconds; a bad value is said and
   leaves the run unlimited (nothing on the command line stops the program). */
void parse_time_limit(const char *text, LaunchOptions &o) {
  if (!psx_deadline_parse_seconds(text, &o.time_limit))
    psx_log(PSX_LOG_WARN, "morvathen: --time-limit takes a positive number of seconds, not \"%s\"; no limit\n", text);
}

/* --debug-port: 1..65535; anything else is said and leaves the server off. */
int debug_port_argument(const char *text) {
  char *end = nullptr;
  const long port = std::strtol(text, &end, 10);
  if (end != text && *end == 0 && port >= 1 && port <= 65535) return int(port);
  psx_log(PSX_LOG_WARN, "morvathen: --debug-port takes a port from 1 to 65535, not \"%s\"; debug server off\n", text);
  return 0;
}

}  // namespace

std::string take_path_argument(int argc, const char *const *argv, int &index) {
  std::string candidate, best;
  int best_index = -1;
  for (int i = index + 1; i < argc; ++i) {
    if (!candidate.empty()) candidate += ' ';
    candidate += argv[i];
    if (names_entry(candidate)) {
      best = candidate;
      best_index = i;
    }
    if (i + 1 < argc && starts_with_dashes(argv[i + 1])) break;
  }
  if (best_index < 0) {
    index += 1;
    return argv[index];
  }
  index = best_index;
  return best;
}

void parse_command_line(int argc, const char *const *argv, LaunchOptions &o, PsxNetplayConfig &net) {
  for (int i = 1; i < argc; ++i) {
    const char *word = argv[i];
    const bool has_value = i + 1 < argc;
    auto is = [&](const char *name) { return std::strcmp(word, name) == 0; };
    if (is(option_key("--bios")) && has_value) {
      o.bios_path = take_path_argument(argc, argv, i);
      o.bios_given = true;
    } else if (is(option_key("--game")) && has_value) {
      o.game_config_path = take_path_argument(argc, argv, i);
    } else if (is(option_key("--disc")) && has_value) {
      o.disc_path = take_path_argument(argc, argv, i);
    } else if (is(option_key("--debug-port")) && has_value) {
      o.debug_port = debug_port_argument(argv[++i]);
    } else if (is(option_key("--memcard-dir")) && has_value) {
      o.memcard_dir = take_path_argument(argc, argv, i);
    } else if (is(option_key("--renderer")) && has_value) {
      setting_code_of(k_renderer_names, argv[++i], o.renderer_request);
    } else if (is(option_key("--window-title")) && has_value) {
      o.window_title = argv[++i];
    } else if (is(option_key("--time-limit")) && has_value) {
      parse_time_limit(argv[++i], o);
    } else if (is(option_key("--launcher"))) {
      o.force_launcher = true;
    } else if (is(option_key("--no-launcher"))) {
      o.skip_launcher = true;
    } else if (is(option_key("--help")) || is(option_key("-h"))) {
      o.help = true;
    } else if (is(option_key("--headless"))) {
      g_headless = 1;
      o.skip_launcher = true;
    } else if ((is(option_key("--lobby-host")) || is(option_key("--lobby-join"))) && has_value) {
      o.lobby_host = is(option_key("--lobby-host"));
      o.lobby_room = argv[++i];
    } else if (is(option_key("--lobby-player")) && has_value) {
      o.lobby_player = argv[++i];
    } else if (is(option_key("--netplay"))) {
      net.enabled = 1;
    } else if (is(option_key("--net-slot")) && has_value) {
      net.enabled = 1;
      net.slot = decimal(argv[++i]);
    } else if (is(option_key("--net-input-player")) && has_value) {
      net.enabled = 1;
      net.input_player = decimal(argv[++i]);
    } else if (is(option_key("--net-bind")) && has_value) {
      net.enabled = 1;
      psx_netplay_set_endpoint(net.bind, argv[++i]);
    } else if (is(option_key("--net-peer")) && has_value) {
      net.enabled = 1;
      psx_netplay_set_endpoint(net.peer, argv[++i]);
    } else if (is(option_key("--net-delay")) && has_value) {
      net.enabled = 1;
      net.delay = decimal(argv[++i]);
    } else if (is(option_key("--net-session-id")) && has_value) {
      net.enabled = 1;
      net.session_id = uint32_t(std::strtoul(argv[++i], nullptr, 10));
    } else if (word[0] == '-') {
      // unknown options and options missing their value are ignored
    } else if (!o.bios_given) {
      o.bios_path = word;  // the positional BIOS word is never joined
      o.bios_given = true;
    } else {
      psx_log(PSX_LOG_WARN, "morvathen: ignoring unexpected positional argument after BIOS selection: %s\n", word);
    }
  }
}

void apply_headless_env(LaunchOptions &o) {
  if (!psx_host_options()->headless) return;
  g_headless = 1;
  o.skip_launcher = true;
}

namespace {

const char kUsage[] =
    "usage: morvathen [BIOS] [options]\n"
    "\n"
    "Plays the game in a window when a display is present (DISPLAY or WAYLAND_DISPLAY);\n"
    "without one it says so and runs headless.\n"
    "\n"
    "  BIOS                    BIOS image (default bios/OpenBIOS.BIN beside the program)\n"
    "  --bios PATH             BIOS image\n"
    "  --disc PATH             disc image (.cue, .bin, .iso, .chd) to mount\n"
    "  --game PATH             game.toml to apply (default: game.toml beside the program)\n"
    "  --memcard-dir DIR       writable state (memory cards, game options)\n"
    "  --renderer NAME         software, opengl or vulkan\n"
    "  --window-title TEXT     the window's title\n"
    "  --headless              no window, no message boxes, no pacing\n"
    "  --time-limit SECONDS    end a run still going after this long (exit status 1)\n"
    "  --debug-port PORT       start the debug server on 127.0.0.1:PORT (token in the state folder)\n"
    "  --launcher              show the launcher window\n"
    "  --no-launcher           start the game directly\n"
    "  --netplay               enable netplay; --net-slot N, --net-input-player N,\n"
    "                          --net-delay N, --net-bind HOST:PORT, --net-peer HOST:PORT,\n"
    "                          --net-session-id N also enable it\n"
    "  --lobby-host ROOM       create the online room ROOM on the lobby service\n"
    "                          (PSX_NET_LOBBY_URL) and start the match once it is full\n"
    "  --lobby-join ROOM       join the listed online room ROOM and play its match\n"
    "  --lobby-player NAME     the name the room shows (default Player)\n"
    "  --setup-selfcheck       report whether the overlay toolchain is set up, and end\n"
    "  --help, -h              print this text\n"
    "\n"
    "Window keys (config.ini [KeyMap] rebinds them): F11, Alt+Return or Ctrl+f toggles\n"
    "fullscreen; f the FPS readout; F7 opens the save states, F8 rewind (when on); keypad\n"
    "+/- set the volume; closing the window ends the run. Gamepads map through input.ini.\n"
    "Exit status: 0 for a normal end, a window close, SIGINT and SIGTERM (the memory\n"
    "cards are written first); 1 for a start-up failure, a fatal halt, a run past\n"
    "--time-limit or a memory card that could not be saved, with its message on standard error.\n";

/* The environment variables of the run-time options records, a line each:
   the name, its values and its default. */
std::string switch_lines() {
  std::string out = "\nRun-time switches (environment variables):\n";
  for (const SettingEntry &e : k_settings_table) {
    if (e.source != SETTING_ENVIRONMENT || !e.field) continue;
    std::string line = std::string("  ") + e.key;
    line.append(line.size() < 34 ? 34 - line.size() : 1, ' ');
    if (*e.range) line += std::string(e.range) + "; ";
    out += line + "default " + e.fallback + "\n";
  }
  return out;
}

}  // namespace

const char *command_line_help() {
  static const std::string text = kUsage + switch_lines();
  return text.c_str();
}
