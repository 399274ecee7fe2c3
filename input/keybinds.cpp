/*
 * Keeps two binding tables, a primary and an alternative code per player and control, and turns
 * them into pad input. Init loads them from the file: each line is trimmed, split into control and
 * key names, and the names become codes; saving goes back from codes to names. The query calls
 * test both codes of a control against the caller's key array and the shared mouse state.
 * Functions that use the tables fill in the defaults first, so they also work before init. Players
 * count from 1 outside and from 0 in the tables.
 */
#include "input/keybinds.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "util/atomic_file.h"
#include "util/small_file.h"
#include "input/host_text.h"
#include "input/key_state.h"
#include "input/host_key_names.h"

namespace {

constexpr int kPlayers = PSX_KEYBINDS_PLAYERS;
constexpr int kControls = PSX_KEYBINDS_CONTROLS;
// Mouse codes lie above the scancodes, which end at 511; 512 belongs to neither and never counts
// as held.
constexpr int kMouseFirst = 513, kMouseLast = 517;

struct Control {
  const char *name;
  const char *label;
  uint16_t mask;  // PlayStation button bit; 0 for stick directions
};

// The row order is the control number used by the binding tables, the defaults and the enums
// below, so a row cannot move alone. Names are in lower case because the loader lowers a file's
// key before comparing.
const Control s_buttons[kControls] = {
    {"up", "Up", 0x0010},           {"down", "Down", 0x0040},          {"left", "Left", 0x0080},
    {"right", "Right", 0x0020},     {"cross", "Cross (X)", 0x4000},    {"circle", "Circle (O)", 0x2000},
    {"square", "Square", 0x8000},   {"triangle", "Triangle", 0x1000},  {"l1", "L1", 0x0400},
    {"r1", "R1", 0x0800},           {"l2", "L2", 0x0100},              {"r2", "R2", 0x0200},
    {"l3", "L3 (stick)", 0x0002},   {"r3", "R3 (stick)", 0x0004},      {"start", "Start", 0x0008},
    {"select", "Select", 0x0001},   {"ls_up", "L-Stick Up", 0},        {"ls_down", "L-Stick Down", 0},
    {"ls_left", "L-Stick Left", 0}, {"ls_right", "L-Stick Right", 0},  {"rs_up", "R-Stick Up", 0},
    {"rs_down", "R-Stick Down", 0}, {"rs_left", "R-Stick Left", 0},    {"rs_right", "R-Stick Right", 0},
};

enum { kUp = 0, kDown, kLeft, kRight };
enum { kLsUp = 16, kLsDown, kLsLeft, kLsRight, kRsUp, kRsDown, kRsLeft, kRsRight };

// One code per row of s_buttons. The arrow keys 82, 81, 80 and 79 stand twice, for the D-pad and
// the left stick, so one held arrow drives both; the right stick starts unbound.
const int s_default_binds[kControls] = {82, 81, 80, 79, 27, 22, 29, 4, 20, 26, 8, 21,
                                        23, 28, 40, 229, 82, 81, 80, 79, 0, 0, 0, 0};

int s_binds[kPlayers][kControls];
int s_alt_binds[kPlayers][kControls];
bool s_tables_ready;
std::string s_ini_path;

const char *const kHeader =
    "# Morvathen Keyboard Keybinds (keyboard -> DualShock).\n"
    "# Edit values and restart, or rebind live in the launcher's Controls page.\n"
    "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,\n"
    "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,\n"
    "# Backspace, Escape, Backslash. Use \"None\" to leave an input unbound.\n"
    "# Mouse buttons also bind: Mouse1 (left), Mouse2 (middle), Mouse3 (right),\n"
    "# Mouse4/Mouse5 (side); aliases LMB, MMB, RMB.\n"
    "# Each input accepts an optional SECOND binding after a comma - both\n"
    "# assert the input:  cross = X, Mouse1\n"
    "#\n"
    "# Buttons: up/down/left/right, cross/circle/square/triangle, l1/r1/l2/r2,\n"
    "# l3/r3 (stick clicks), start/select. ls_* / rs_* are the left/right\n"
    "# analog-stick DIRECTIONS driven from the keyboard (analog pad modes).\n"
    "#\n"
    "# Every player slot defaults to the same keyboard map. Rebind per slot\n"
    "# for simultaneous multi-keyboard play (route a port to \"Keyboard\").\n"
    "\n";

// Copies only once, so a second init loads over the present tables, edits included. The
// alternatives need no step, being zero from the start.
void ensure_tables() {
  if (s_tables_ready) return;
  for (int p = 0; p < kPlayers; ++p) std::memcpy(s_binds[p], s_default_binds, sizeof s_default_binds);
  s_tables_ready = true;
}

/* The code of a binding name; -1 for a name that binds nothing known. */
int name_to_code(const std::string &name) {
  if (name.empty()) return 0;
  if (const int sc = host_scancode_from_name(name.c_str())) return sc;
  // The aliases are in lower case, so the name is lowered too. The cut at 31 characters cannot
  // make a false match, as no alias is that long.
  const std::string n = lower_copy(name.substr(0, 31));
  struct Alias {
    const char *name;
    int code;
  };
  static const Alias aliases[] = {
      {"enter", 40},      {"return", 40},       {"tab", 43},          {"space", 44},
      {"lshift", 225},    {"rshift", 229},      {"lctrl", 224},       {"rctrl", 228},
      {"lalt", 226},      {"ralt", 230},        {"backslash", 49},    {"escape", 41},
      {"esc", 41},        {"backspace", 42},    {"none", 0},          {"lmb", 513},
      {"mouse left", 513}, {"mmb", 514},        {"mouse middle", 514}, {"rmb", 515},
      {"mouse right", 515}, {"mouse x1", 516},  {"mouse x2", 517},
  };
  for (const Alias &a : aliases)
    if (n == a.name) return a.code;
  // "Mouse3" is lowered to "mouse3" and gives 513 + ('3' - '1') = 515; "mouse6" and "mouse10" fall
  // through to -1.
  if (n.size() == 6 && n.compare(0, 5, "mouse") == 0 && n[5] >= '1' && n[5] <= '5') return kMouseFirst + (n[5] - '1');
  return -1;
}

std::string code_name(int code) {
  if (code >= kMouseFirst && code <= kMouseLast) return "Mouse" + std::to_string(code - kMouseFirst + 1);
  // Only 1 to 511 are looked up; 0, 512 and a scancode without a name become "None", which the
  // alias table maps to 0.
  const char *n = code > 0 && code < kMouseFirst - 1 ? host_scancode_name(code) : "";
  return n && *n ? n : "None";
}

std::string ini_text() {
  std::string out = kHeader;
  char line[160];
  for (int p = 0; p < kPlayers; ++p) {
    out += "[player" + std::to_string(p + 1) + "]\n";
    for (int c = 0; c < kControls; ++c) {
      const std::string primary = code_name(s_binds[p][c]);
      // An alternative is written after a comma even when the primary is unbound: codes 0 and 513
      // give "None, Mouse1", so that each comes back in its own slot.
      if (s_alt_binds[p][c])
        std::snprintf(line, sizeof line, "%-9s = %s, %s\n", s_buttons[c].name, primary.c_str(),
                      code_name(s_alt_binds[p][c]).c_str());
      else
        std::snprintf(line, sizeof line, "%-9s = %s\n", s_buttons[c].name, primary.c_str());
      out += line;
    }
    out += "\n";
  }
  return out;
}

void write_ini(const std::string &path) {
  std::string error;
  if (!MorvathenV4::write_file_atomically(path, ini_text(), &error)) return;
  std::printf("[Keybinds] Wrote %s\n", path.c_str());
}

void report(int line_no, const char *why, const std::string &line) {
  MorvathenV4::report_ini_line("Keybinds", s_ini_path, line_no, why, line);
}

int control_index(const std::string &name) {
  for (int c = 0; c < kControls; ++c)
    if (name == s_buttons[c].name) return c;
  return -1;
}

/* A binding name's code; an unknown name binds nothing and is reported. */
int value_code(const std::string &name, int line_no, const std::string &line) {
  const int code = name_to_code(name);
  if (code >= 0) return code;
  report(line_no, "unknown key name", line);
  return 0;
}

/* "[player N]": N from 1 to 5, else -1 (no current player). */
int section_player(const std::string &header, int line_no, const std::string &line) {
  // The caller has seen '[' at position 0, so a ']' that is found is at 1 or later. Without one,
  // the rest of the line is the name.
  const size_t close = header.find(']');
  const std::string name = header.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  if (name.compare(0, 6, "player") == 0) {
    // strtol skips blanks, so "[player2]" and "[player 2]" both give row 1; a name without digits
    // gives 0, which the range check turns away.
    const long n = std::strtol(name.c_str() + 6, nullptr, 10);
    if (n >= 1 && n <= kPlayers) return (int)n - 1;
  }
  report(line_no, "not a player section", line);
  return -1;
}

void read_ini(const std::vector<std::string> &lines) {
  int player = -1, line_no = 0;
  for (const std::string &raw : lines) {
    ++line_no;
    const std::string line = trim_copy(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      // A bad header sets -1, so the bindings under it are reported instead of landing on the
      // player before.
      player = section_player(line, line_no, line);
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      report(line_no, "no '='", line);
      continue;
    }
    const int control = control_index(lower_copy(trim_copy(line.substr(0, eq))));
    if (player < 0 || control < 0) {
      report(line_no, player < 0 ? "outside a player section" : "unknown control", line);
      continue;
    }
    const std::string value = trim_copy(line.substr(eq + 1));
    // With "X, Mouse1" the parts are "X" and "Mouse1". With no comma, substr takes the whole value
    // and the alternative is cleared, even one set by an earlier line.
    const size_t comma = value.find(',');
    s_binds[player][control] = value_code(trim_copy(value.substr(0, comma)), line_no, line);
    s_alt_binds[player][control] =
        comma == std::string::npos ? 0 : value_code(trim_copy(value.substr(comma + 1)), line_no, line);
  }
  // A player left without a single primary gets the default primaries back; alternatives do not
  // count here and stay as read.
  for (int p = 0; p < kPlayers; ++p) {
    bool any = false;
    for (int c = 0; c < kControls; ++c) any = any || s_binds[p][c] != 0;
    if (!any) std::memcpy(s_binds[p], s_default_binds, sizeof s_default_binds);
  }
}

bool code_held(const uint8_t *keys, int code) {
  // Code 0 means unbound, so keys[0] is not looked at. `keys` must hold HOST_KEY_STATE_SIZE bytes;
  // mouse buttons are asked from the shared state instead.
  if (code >= 1 && code < HOST_KEY_STATE_SIZE) return keys[code] != 0;
  if (code >= kMouseFirst && code <= kMouseLast) return host_keys_mouse_held(code - kMouseFirst + 1) != 0;
  return false;
}

bool held(const uint8_t *keys, int p, int c) {
  return code_held(keys, s_binds[p][c]) || code_held(keys, s_alt_binds[p][c]);
}

bool player_ok(int player) {
  return player >= 1 && player <= kPlayers;
}

}  // namespace

extern "C" {

void psx_keybinds_init(const char *dir) {
  ensure_tables();
  // Set before the file is read, as report() names this path. A null `dir` gives plain
  // "keybinds.ini", relative to the working directory.
  s_ini_path = (std::filesystem::path(dir ? dir : "") / "keybinds.ini").string();
  MorvathenV4::SmallFileRead status;
  const std::vector<std::string> lines = MorvathenV4::read_ini_lines(s_ini_path, "Keybinds", &status);
  if (status == MorvathenV4::SmallFileRead::missing) {
    write_ini(s_ini_path);
    return;
  }
  if (status == MorvathenV4::SmallFileRead::refused) return;  // reported; the defaults apply, the file stays
  read_ini(lines);
  std::printf("[Keybinds] Loaded %s\n", s_ini_path.c_str());
}

const char *psx_keybinds_path(void) {
  return s_ini_path.c_str();
}

int psx_keybinds_button_count(void) {
  return kControls;
}

const char *psx_keybinds_button_name(int i) {
  return i >= 0 && i < kControls ? s_buttons[i].name : "?";
}

const char *psx_keybinds_button_label(int i) {
  return i >= 0 && i < kControls ? s_buttons[i].label : "?";
}

int psx_keybinds_get_button(int player, int control) {
  ensure_tables();
  return player_ok(player) && control >= 0 && control < kControls ? s_binds[player - 1][control] : 0;
}

int psx_keybinds_get_button_alt(int player, int control) {
  ensure_tables();
  return player_ok(player) && control >= 0 && control < kControls ? s_alt_binds[player - 1][control] : 0;
}

// Points at the live table, so later edits show through it; row 0 is player 1.
const int (*psx_keybinds_get(void))[PSX_KEYBINDS_CONTROLS] {
  ensure_tables();
  return s_binds;
}

void psx_keybinds_set_button(int player, int control, int code) {
  ensure_tables();
  if (!player_ok(player) || control < 0 || control >= kControls) return;
  const int p = player - 1;
  // Say cross has X (27) and Mouse1 (513). Making 513 the primary clears the alternative and
  // leaves 513 and 0; X is dropped, not moved over.
  if (code && s_alt_binds[p][control] == code) s_alt_binds[p][control] = 0;
  s_binds[p][control] = code;
}

void psx_keybinds_set_button_alt(int player, int control, int code) {
  ensure_tables();
  if (!player_ok(player) || control < 0 || control >= kControls) return;
  const int p = player - 1;
  if (code && s_binds[p][control] == code) s_binds[p][control] = 0;
  s_alt_binds[p][control] = code;
}

void psx_keybinds_save(void) {
  ensure_tables();
  write_ini(s_ini_path.empty() ? std::string("keybinds.ini") : s_ini_path);
}

void psx_keybinds_reset_player(int player) {
  ensure_tables();
  if (!player_ok(player)) return;
  std::memcpy(s_binds[player - 1], s_default_binds, sizeof s_default_binds);
  std::memset(s_alt_binds[player - 1], 0, sizeof s_alt_binds[player - 1]);
}

uint16_t psx_keybinds_pad_word(const uint8_t *keys, int player) {
  if (!keys || !player_ok(player)) return 0xFFFF;
  ensure_tables();
  uint16_t word = 0xFFFF;
  // A held control clears its bit: cross alone gives 0xFFFF & ~0x4000 = 0xBFFF, and up with it
  // 0xBFEF. Stick directions have mask 0 and are left to psx_keybinds_sticks.
  for (int c = 0; c < kControls; ++c)
    if (s_buttons[c].mask && held(keys, player - 1, c)) word &= (uint16_t)~s_buttons[c].mask;
  return word;
}

void psx_keybinds_sticks(const uint8_t *keys, int player, uint8_t *sticks) {
  if (!keys || !sticks || !player_ok(player)) return;
  ensure_tables();
  const int p = player - 1;
  // The bytes of directions not held stay untouched, so the caller must fill all four first. The
  // order matters: with left and right both held, 0 is written and then 0xFF over it.
  if (held(keys, p, kLsLeft)) sticks[0] = 0;
  if (held(keys, p, kLsRight)) sticks[0] = 0xFF;
  if (held(keys, p, kLsUp)) sticks[1] = 0;
  if (held(keys, p, kLsDown)) sticks[1] = 0xFF;
  if (held(keys, p, kRsLeft)) sticks[2] = 0;
  if (held(keys, p, kRsRight)) sticks[2] = 0xFF;
  if (held(keys, p, kRsUp)) sticks[3] = 0;
  if (held(keys, p, kRsDown)) sticks[3] = 0xFF;
}

int psx_keybinds_dpad_active(const uint8_t *keys, int player) {
  if (!keys || !player_ok(player)) return 0;
  ensure_tables();
  const int p = player - 1;
  return held(keys, p, kUp) || held(keys, p, kDown) || held(keys, p, kLeft) || held(keys, p, kRight) ? 1 : 0;
}

}  // extern "C"
