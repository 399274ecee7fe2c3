/*
 * Turns the program's arguments into LaunchOptions and PsxNetplayConfig, driven by the rows of
 * k_settings_table. parse_command_line looks a word up with option_row; read_option then takes the
 * value, by a rule in kOwnOptions or by the row's type, and the set_ functions store it in the
 * member the row names. apply_side_effects follows only after a successful read. The index i
 * travels by reference, so the code that takes a value also moves the loop past it. The help text
 * draws its environment switches from the same table.
 */
#include "frontend/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include "config/host_options.h"
#include "config/setting_names.h"
#include "config/settings_table.h"
#include "frontend/host_warning.h"
#include "machine/run_deadline.h"
#include "util/psx_log.h"

namespace {

bool names_entry(const std::string &text) {
  std::error_code ec;
  // The error_code overload reports failure without throwing, so a path that cannot be queried
  // counts as missing. A directory counts as an entry too.
  const std::filesystem::file_status st = std::filesystem::status(text, ec);
  return !ec && std::filesystem::exists(st);
}

bool starts_with_dashes(const char *word) {
  return word[0] == '-' && word[1] == '-';
}

int decimal(const char *text) {
  // Text that does not start with a number gives 0, and characters after the number are ignored.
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
  // Empty text leaves end at text, and "80x" leaves it at the x; both are refused. An overflowing
  // number comes back as LONG_MAX or LONG_MIN and fails the range test.
  if (end != text && *end == 0 && port >= 1 && port <= 65535) return int(port);
  psx_log(PSX_LOG_WARN, "morvathen: --debug-port takes a port from 1 to 65535, not \"%s\"; debug server off\n", text);
  return 0;
}

}  // namespace

// Joins words the shell split at spaces and keeps the longest joined text that exists. For --disc
// My Game.cue --headless it tries "My", then "My Game.cue", stops before --headless, and leaves
// index on Game.cue. The caller must make sure a word follows index, since the first one is taken
// even when nothing exists.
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
    // Only two dashes end the path; a word such as -h, or a lone hyphen between spaces, can be
    // part of a name.
    if (i + 1 < argc && starts_with_dashes(argv[i + 1])) break;
  }
  if (best_index < 0) {
    // Nothing matched: the first word alone is the value, and the words after it are parsed as
    // arguments of their own.
    index += 1;
    return argv[index];
  }
  index = best_index;
  return best;
}

namespace {

using Endpoint = char[PSX_NETPLAY_ENDPOINT_MAX + 1];

/* The options whose value has a rule of its own; the others are read by their
   row's type into the member the row names. */
struct OwnOption {
  const char *key;
  void (*read)(const char *text, LaunchOptions &o);
};

const OwnOption kOwnOptions[] = {
    {option_key("--debug-port"), [](const char *text, LaunchOptions &o) { o.debug_port = debug_port_argument(text); }},
    {option_key("--time-limit"), [](const char *text, LaunchOptions &o) { parse_time_limit(text, o); }},
    {option_key("--renderer"),
     [](const char *text, LaunchOptions &o) { setting_code_of(k_renderer_names, text, o.renderer_request); }},
};

const SettingEntry *option_row(const char *word) {
  // The match is on the whole word: --disc=x does not find the --disc row and is then ignored like
  // an unknown option.
  for (const SettingEntry &e : k_settings_table)
    if (e.source == SETTING_OPTION && std::strcmp(e.key, word) == 0) return &e;
  return nullptr;
}

void set_text(const SettingField &field, std::string text, LaunchOptions &o, PsxNetplayConfig &net) {
  // The member's type selects the branch: the first setting_member that returns a pointer is used,
  // and with none the text is dropped.
  if (std::string *m = setting_member<std::string>(field, o))
    *m = std::move(text);
  else if (std::optional<std::string> *opt = setting_member<std::optional<std::string>>(field, o))
    *opt = std::move(text);
  else if (Endpoint *endpoint = setting_member<Endpoint>(field, net))
    psx_netplay_set_endpoint(*endpoint, text.c_str());
}

void set_number(const SettingField &field, const char *text, PsxNetplayConfig &net) {
  // An unsigned member has its own branch so that values above 2,147,483,647 survive, such as
  // 4000000000.
  if (int32_t *m = setting_member<int32_t>(field, net))
    *m = decimal(text);
  else if (uint32_t *id = setting_member<uint32_t>(field, net))
    *id = uint32_t(std::strtoul(text, nullptr, 10));
}

void set_flag(const SettingField &field, LaunchOptions &o, PsxNetplayConfig &net) {
  if (bool *m = setting_member<bool>(field, o))
    *m = true;
  else if (int32_t *on = setting_member<int32_t>(field, net))
    *on = 1;
}

/* What an option says beside its member. */
void apply_side_effects(const SettingEntry &e, LaunchOptions &o, PsxNetplayConfig &net) {
  if (e.field.record == SETTING_RECORD_NETPLAY_CONFIG) net.enabled = 1;
  const std::string_view key = e.key;
  // Marks the choice as made, so a later positional word is refused with a warning instead of
  // replacing it.
  if (key == option_key("--bios")) o.bios_given = true;
  if (key == option_key("--headless")) g_headless = 1;
  // When both lobby options are given, the later one decides between hosting and joining.
  if (key == option_key("--lobby-host") || key == option_key("--lobby-join"))
    o.lobby_host = key == option_key("--lobby-host");
}

/* Reads the option of row `e` at argv[i] (and its value), moving i to the
   last word used; false when a value it needs is missing. */
bool read_option(const SettingEntry &e, int argc, const char *const *argv, int &i, LaunchOptions &o,
                 PsxNetplayConfig &net) {
  if (e.type == SETTING_FLAG) {
    set_flag(e.field, o, net);
    return true;
  }
  if (i + 1 >= argc) return false;
  // These rules come before the dispatch on type, so they override the row's value type.
  for (const OwnOption &own : kOwnOptions) {
    if (std::strcmp(own.key, e.key) != 0) continue;
    own.read(argv[++i], o);
    return true;
  }
  if (e.type == SETTING_PATH)
    set_text(e.field, take_path_argument(argc, argv, i), o, net);
  else if (e.type == SETTING_INT)
    set_number(e.field, argv[++i], net);
  else
    set_text(e.field, argv[++i], o, net);
  return true;
}

}  // namespace

void parse_command_line(int argc, const char *const *argv, LaunchOptions &o, PsxNetplayConfig &net) {
  for (int i = 1; i < argc; ++i) {
    const char *word = argv[i];
    // An option that ends the line without its value fails in read_option and falls to the dash
    // branch, so a trailing --bios leaves bios_given unset.
    if (const SettingEntry *row = option_row(word); row && read_option(*row, argc, argv, i, o, net)) {
      apply_side_effects(*row, o, net);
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
  // An unset switch returns early and so does not cancel a --headless read from the command line.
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
    // Pads to column 34: an 18-character name makes a line of 20 and gets 14 spaces. A line of 34
    // or more gets one space, since the unsigned subtraction would wrap beyond that.
    line.append(line.size() < 34 ? 34 - line.size() : 1, ' ');
    if (*e.range) line += std::string(e.range) + "; ";
    out += line + "default " + e.fallback + "\n";
  }
  return out;
}

}  // namespace

const char *command_line_help() {
  // Built at the first call and kept for the program's life, so the returned pointer stays valid.
  static const std::string text = kUsage + switch_lines();
  return text.c_str();
}
