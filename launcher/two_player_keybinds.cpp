/*
 * Holds the key codes of two players' sixteen buttons and turns a keyboard state into a pad word.
 * pelmoraui_keybinds_init settles the file path and loads the file over the built-in table, or
 * writes the file when there is none. Setting and resetting change only the table in memory, which
 * the next read uses at once; pelmoraui_keybinds_save puts it in the file. Until init runs, the
 * defaults apply and a save goes to "keybinds.ini" in the working directory.
 */
#include "launcher/two_player_keybinds.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "util/small_file.h"
#include "launcher/binds_file.h"

namespace {

// The position is the button index in every table and call here, and the name is the key in the
// file. kBitButton and the defaults rely on this order.
const char *const s_buttons[16] = {"a",  "b",    "x",    "y",     "l",  "r",  "start", "select",
                                   "up", "down", "left", "right", "l2", "r2", "l3",    "r3"};
// 0 means no key: pelmoraui_keybinds_read_player skips it, so l3 and r3 start unbound. The rows of
// s_binds repeat these values and must be changed with them.
const int32_t s_default_binds[16] = {27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79, 20, 8, 0, 0};

int32_t s_binds[2][16] = {{27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79, 20, 8, 0, 0},
                          {27, 29, 22, 4, 6, 25, 40, 229, 82, 81, 80, 79, 20, 8, 0, 0}};
std::string s_ini_path;

// Callers count players from 1. Any number but 2 falls to the first row, so no player number can
// index outside the table.
int row(int player) { return player == 2 ? 1 : 0; }

bool write_file() {
  const std::string path = s_ini_path.empty() ? "keybinds.ini" : s_ini_path;
  std::vector<std::string> out = {
      "# Controller Keybinds",
      "# Edit values to customize. Restart the game to apply.",
      "# Use SDL key names. Common: A B C ... Z, 0-9, F1-F12, Up Down Left Right,",
      "# Return, Tab, Space, Left Shift, Right Shift, Left Ctrl, Right Ctrl,",
      "# Backspace, Escape, Backslash. Use \"None\" to leave a button unbound.",
      "#",
      "# l2/r2/l3/r3 are only used by systems with a deeper button set than",
      "# SNES (e.g. PSX L2/R2 shoulders, L3/R3 stick clicks); harmless if unused.",
      "#",
      "# Both players default to the same keys. Only a player whose Input",
      "# source is Keyboard reads them, so this is not a conflict unless you",
      "# put BOTH players on the keyboard -- rebind one if you do.",
      ""};
  for (int p = 0; p < 2; p++) {
    out.push_back("[player" + std::to_string(p + 1) + "]");
    for (int i = 0; i < 16; i++) {
      char line[96];
      std::snprintf(line, sizeof line, "%-7s = %s", s_buttons[i], binds_key_name(s_binds[p][i]).c_str());
      out.push_back(line);
    }
    out.push_back("");
  }
  if (!binds_write_lines(path, out)) return false;
  std::printf("[Keybinds] Wrote %s\n", path.c_str());
  return true;
}

void load() {
  MorvathenV4::SmallFileRead status;
  const std::vector<std::string> lines = MorvathenV4::read_ini_lines(s_ini_path, "Keybinds", &status);
  if (status == MorvathenV4::SmallFileRead::missing) {
    // Writes the current table as a file to edit. A failed write changes nothing for this run, as
    // the bindings are already in memory.
    write_file();
    return;
  }
  if (status == MorvathenV4::SmallFileRead::refused) return;  // reported; the defaults apply, the file stays
  // The table is not reset first, so a button the file doesn't mention keeps the binding it had.
  int player = -1, line_no = 0;
  for (const std::string &raw : lines) {
    ++line_no;
    const std::string t = binds_trim(raw.substr(0, 255));
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    const auto ignored = [&](const char *why) { MorvathenV4::report_ini_line("Keybinds", s_ini_path, line_no, why, t); };
    if (t[0] == '[') {
      // For "[player2]" the bracket is at 8, so 7 characters from 1 give "player2". Without a
      // bracket the rest of the line is the name. Section names must match in case, unlike the
      // button names below.
      const std::string name = t.substr(1, t.find(']') == std::string::npos ? std::string::npos : t.find(']') - 1);
      // An unknown section sets -1, so its lines are reported and skipped until the next valid
      // header instead of landing on the previous player.
      player = name == "player1" ? 0 : name == "player2" ? 1 : -1;
      if (player < 0) ignored("not [player1] or [player2]");
      continue;
    }
    const size_t eq = t.find('=');
    if (player < 0 || eq == std::string::npos) {
      ignored(player < 0 ? "outside a player section" : "no '='");
      continue;
    }
    std::string key = binds_trim(t.substr(0, eq));
    // The cast is needed because tolower is undefined for negative char values, which bytes above
    // 127 can be.
    for (char &c : key) c = (char)std::tolower((unsigned char)c);
    bool known = false;
    for (int i = 0; i < 16; i++)
      if (key == s_buttons[i]) {
        // Everything after the first "=" is the key name, including any comment there. When a
        // button is repeated the last line wins.
        s_binds[player][i] = binds_key_from_name(binds_trim(t.substr(eq + 1)));
        known = true;
      }
    if (!known) ignored("unknown control");
  }
  std::printf("[Keybinds] Loaded %s\n", s_ini_path.c_str());
}

}  // namespace

extern "C" {

void pelmoraui_keybinds_init(const char *path_hint) {
  s_ini_path = "keybinds.ini";
  const std::string hint = path_hint ? path_hint : "";
  const size_t sep = hint.find_last_of("/\\");
  // Only the folder of the hint is used: "/games/config.ini" gives "/games/keybinds.ini". A hint
  // without a separator, or a folder part over 498 characters, leaves the plain file name.
  if (sep != std::string::npos && sep + 1 + std::strlen("keybinds.ini") <= 510)
    s_ini_path = hint.substr(0, sep + 1) + "keybinds.ini";
  load();
}

// This is the live table, not a copy: writes through it take effect at the next read, without the
// index checks of the setter.
int32_t (*pelmoraui_keybinds_get(void))[16] {
  return s_binds;
}

int pelmoraui_keybinds_button_count(void) {
  return 16;
}

const char *pelmoraui_keybinds_button_name(int index) {
  return index >= 0 && index < 16 ? s_buttons[index] : "?";
}

int pelmoraui_keybinds_get_button(int player, int index) {
  return index >= 0 && index < 16 ? s_binds[row(player)][index] : 0;
}

// The code is stored unchecked; one outside 1 to 511 simply never counts as pressed.
void pelmoraui_keybinds_set_button(int player, int index, int code) {
  if (index >= 0 && index < 16) s_binds[row(player)][index] = code;
}

void pelmoraui_keybinds_reset_player(int player) {
  for (int i = 0; i < 16; i++) s_binds[row(player)][i] = s_default_binds[i];
}

void pelmoraui_keybinds_save(void) {
  write_file();
}

// `keys` must have 512 entries, indexed by key code, with non-zero for held.
uint16_t pelmoraui_keybinds_read_player(const uint8_t *keys, int player) {
  if (!keys) return 0;
  /* Each bit's button: r, l, x, a, right, left, down, up, start, select, y, b. */
  static const int kBitButton[12] = {5, 4, 2, 0, 11, 10, 9, 8, 6, 7, 3, 1};
  uint16_t word = 0;
  for (int bit = 0; bit < 12; bit++) {
    // Bit 8 is button 6, start, with default code 40, so a non-zero keys[40] adds 0x100. Buttons
    // 12 to 15 (l2, r2, l3, r3) have no bit and never show in the word.
    const int32_t code = s_binds[row(player)][kBitButton[bit]];
    if (code > 0 && code < 512 && keys[code]) word |= (uint16_t)(1u << bit);
  }
  return word;
}

}  // extern "C"
