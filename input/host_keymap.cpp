/*
 * Holds the key bindings of the host's shortcuts in one table, s_actions, and answers whether a
 * key event or a held key triggers an action. host_keymap_load clears the table, reads the
 * [KeyMap] lines into it and then lets apply_defaults fill the actions the file left alone; the
 * order matters, because the defaults depend on what was read. The match, down and label functions
 * only read the table, so no key matches before the first load.
 */
#include "input/host_keymap.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "input/host_key_names.h"
#include "input/host_text.h"
#include "util/psx_log.h"
#include "util/small_file.h"

extern "C" {
// Codes above 1000 carry a button mask in code - 1000: 1528 gives 528 = 512 + 16, bits 9 and 4,
// the left shoulder and back.
int g_hotkey_pad_fast_forward = 1528;
int g_hotkey_pad_save_state_menu = 2040;
int g_hotkey_pad_rewind = 1272;
int g_hotkey_pad_fast_forward_toggle = 0;
}

namespace {

// Indexed by the HOTKEY_* values, so the order must follow that enum.
const char *const kNames[HOTKEY_ACTIONS] = {"Fullscreen", "Turbo",  "VolumeUp",      "VolumeDown", "DisplayPerf",
                                            "Rewind",     "SaveStateMenu", "Scanlines", "TurboToggle"};

/* SDL keycodes and scancodes of the built-in keys. */
constexpr int kReturn = 13, kReturnSc = 40, kF = 0x66, kFSc = 9, kTab = 9, kTabSc = 43;
// SDL forms these keycodes as the scancode plus 0x40000000: scancode 87 is 0x57, hence 0x40000057.
// Adding the same small number to kF6 and kF6Sc therefore names the same key in both.
constexpr int kKpPlus = 0x40000057, kKpPlusSc = 87, kKpMinus = 0x40000056, kKpMinusSc = 86;
constexpr int kF6 = 0x4000003F, kF6Sc = 63;  // F6 to F9 follow on

HotkeyAction s_actions[HOTKEY_ACTIONS];

bool iequal(const std::string &a, const char *b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
  return true;
}

bool strip_prefix(std::string &s, const char *prefix) {
  const size_t n = std::strlen(prefix);
  if (s.size() < n || !iequal(s.substr(0, n), prefix)) return false;
  s.erase(0, n);
  return true;
}

void add(HotkeyAction &a, int keycode, int scancode, int mods) {
  // Bindings past HOTKEY_MAX_BINDINGS are dropped without a message.
  if (a.count < HOTKEY_MAX_BINDINGS) a.bindings[a.count++] = {keycode, scancode, mods};
}

std::string s_path;
int s_line_no;

void report(const std::string &why, const std::string &line) {
  MorvathenV4::report_ini_line("KeyMap", s_path, s_line_no, why, line);
}

void add_piece(HotkeyAction &a, std::string piece) {
  if (iequal(piece, "(unbound)") || iequal(piece, "None")) return;
  int mods = 0;
  // A pass tries the prefixes in one fixed order, so passes repeat until one strips nothing.
  // "Alt+Ctrl+F" loses "Alt+" in the first pass and "Ctrl+" in the second, which gives mods
  // 0x03C0.
  for (bool more = true; more;) {
    more = false;
    if (strip_prefix(piece, "Shift+")) mods |= HOTKEY_MOD_SHIFT, more = true;
    if (strip_prefix(piece, "Ctrl+")) mods |= HOTKEY_MOD_CTRL, more = true;
    if (strip_prefix(piece, "Alt+")) mods |= HOTKEY_MOD_ALT, more = true;
  }
  piece = trim_copy(piece);
  if (piece.empty()) return;
  const int keycode = host_keycode_from_name(piece.c_str());
  // Only this piece is skipped; the other keys of the line still count.
  if (!keycode) {
    psx_log(PSX_LOG_ERROR, "host_keymap: unknown key '%s'\n", piece.c_str());
    return;
  }
  add(a, keycode, host_scancode_from_name(piece.c_str()), mods);
}

void read_line(const std::string &line) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return report("no '='", line);
  const std::string key = trim_copy(line.substr(0, eq));
  if (key.empty()) return report("no action name", line);
  int action = -1;
  for (int i = 0; i < HOTKEY_ACTIONS; ++i)
    if (iequal(key, kNames[i])) action = i;
  if (action < 0) return report("unknown action", line);
  HotkeyAction &a = s_actions[action];
  // A later line for the same action replaces the earlier one instead of adding to it.
  a.count = 0;
  const std::string value = trim_copy(line.substr(eq + 1)).substr(0, 255);
  size_t start = 0;
  while (start <= value.size()) {
    size_t comma = value.find(',', start);
    if (comma == std::string::npos) comma = value.size();
    const std::string piece = trim_copy(value.substr(start, comma - start));
    if (!piece.empty()) add_piece(a, piece);
    start = comma + 1;
  }
  // An action named without one usable key is turned off: the flag keeps apply_defaults from
  // giving it the built-in key.
  a.unbound = a.count == 0;
}

void read_file(const char *path) {
  s_path = path;
  s_line_no = 0;
  bool in_keymap = false;
  for (const std::string &raw : MorvathenV4::read_ini_lines(path, "KeyMap")) {
    ++s_line_no;
    const std::string line = trim_copy(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      // Text after the ']' is ignored, and without a ']' the rest of the line is the name, so
      // "[KeyMap" opens the section too.
      in_keymap = iequal(line.substr(1, close == std::string::npos ? std::string::npos : close - 1), "KeyMap");
      continue;
    }
    if (!in_keymap) continue;  // the launcher's sections
    if (!is_text_line(line))
      report("not text", line);
    else
      read_line(line);
  }
}

void apply_defaults() {
  for (int i = 0; i < HOTKEY_ACTIONS; ++i) {
    HotkeyAction &a = s_actions[i];
    if (a.count || a.unbound) continue;
    switch (i) {
      case HOTKEY_FULLSCREEN:
        add(a, kReturn, kReturnSc, HOTKEY_MOD_ALT);
        add(a, kF, kFSc, HOTKEY_MOD_CTRL);
        break;
      case HOTKEY_TURBO: add(a, kTab, kTabSc, 0); break;
      case HOTKEY_VOLUME_UP: add(a, kKpPlus, kKpPlusSc, 0); break;
      case HOTKEY_VOLUME_DOWN: add(a, kKpMinus, kKpMinusSc, 0); break;
      case HOTKEY_DISPLAY_PERF: add(a, kF, kFSc, 0); break;
      case HOTKEY_REWIND: add(a, kF6 + 2, kF6Sc + 2, 0); break;
      case HOTKEY_SAVE_STATE_MENU: add(a, kF6 + 1, kF6Sc + 1, 0); break;
      case HOTKEY_SCANLINES: add(a, kF6, kF6Sc, 0); break;
      case HOTKEY_TURBO_TOGGLE: add(a, kF6 + 3, kF6Sc + 3, 0); break;
    }
  }
}

bool mods_match(int binding, int state) {
  // A group counts as held when either of its bits is set, and all three groups must agree with
  // the binding. Plain F thus does not fire while Ctrl is down, which keeps it apart from Ctrl+F.
  // Other state bits, such as Caps Lock, are ignored.
  for (int m : {HOTKEY_MOD_SHIFT, HOTKEY_MOD_CTRL, HOTKEY_MOD_ALT})
    if (((state & m) != 0) != ((binding & m) != 0)) return false;
  return true;
}

const HotkeyAction *bound(int action) {
  if (action < 0 || action >= HOTKEY_ACTIONS || s_actions[action].count == 0) return nullptr;
  return &s_actions[action];
}

const char *punctuation_word(char c) {
  switch (c) {
    case '"': case '\'': return "APOS";
    case '+': return "PLUS";
    case ',': case '<': return "COMMA";
    case '-': case '_': return "MINUS";
    case '.': case '>': return "DOT";
    case '/': case '?': return "SLASH";
    case ':': case ';': return "SEMI";
    case '=': return "EQUAL";
    case '[': case '{': return "LBRK";
    case '\\': case '|': return "BSLH";
    case ']': case '}': return "RBRK";
    case '`': case '~': return "GRAVE";
    default: return nullptr;
  }
}

}  // namespace

extern "C" {

void host_keymap_load(const char *path) {
  for (HotkeyAction &a : s_actions) a = HotkeyAction{};
  if (path && *path) read_file(path);
  apply_defaults();
}

const HotkeyAction *host_keymap_action(int action) {
  return action >= 0 && action < HOTKEY_ACTIONS ? &s_actions[action] : nullptr;
}

int host_keymap_match_event(int action, int keycode, int scancode, int modstate) {
  const HotkeyAction *a = bound(action);
  for (int i = 0; a && i < a->count; ++i) {
    const HotkeyBinding &b = a->bindings[i];
    if (!mods_match(b.mods, modstate)) continue;
    // With a scancode, either code is enough, so a key is found by its meaning or by its place on
    // the keyboard. A binding whose own scancode is 0 can match by keycode alone.
    if (scancode >= 1 ? keycode == b.keycode || scancode == b.scancode : keycode == b.keycode) return 1;
  }
  return 0;
}

int host_keymap_match(int action, int keycode, int modstate) {
  return host_keymap_match_event(action, keycode, 0, modstate);
}

int host_keymap_down(int action, const uint8_t *keys, int modstate) {
  const HotkeyAction *a = bound(action);
  for (int i = 0; a && keys && i < a->count; ++i) {
    const HotkeyBinding &b = a->bindings[i];
    // `keys` must have an entry for every scancode up to 511. A binding with scancode 0 never
    // counts as held.
    if (b.scancode >= 1 && b.scancode <= 511 && keys[b.scancode] && mods_match(b.mods, modstate)) return 1;
  }
  return 0;
}

const char *host_keymap_label(int action, char *buffer, size_t size) {
  if (!buffer || !size) return "";
  buffer[0] = 0;
  if (action < 0 || action >= HOTKEY_ACTIONS) return buffer;
  const HotkeyAction &a = s_actions[action];
  std::string label;
  if (a.count) {
    const HotkeyBinding &b = a.bindings[0];
    if (b.mods & HOTKEY_MOD_CTRL) label += "Ctrl+";
    if (b.mods & HOTKEY_MOD_ALT) label += "Alt+";
    if (b.mods & HOTKEY_MOD_SHIFT) label += "Shift+";
    const char *name = host_keycode_name(b.keycode);
    std::string key = name ? name : "";
    if (key.size() == 1 && punctuation_word(key[0])) {
      key = punctuation_word(key[0]);
    } else {
      // Leaves only characters from space to 'Z': lower case is raised and anything else becomes
      // '?', one for each byte of a UTF-8 character.
      for (char &c : key) {
        if (c >= 'a' && c <= 'z')
          c = (char)(c - 'a' + 'A');
        else if (c < ' ' || c > 'Z')
          c = '?';
      }
    }
    label += key.empty() ? "?" : key;
  } else if (!a.unbound && (action == HOTKEY_REWIND || action == HOTKEY_SAVE_STATE_MENU)) {
    // Reached only before the first load, since apply_defaults leaves each action bound or marked
    // unbound. The texts agree with the built-in keys kF6 + 2 and kF6 + 1.
    label = action == HOTKEY_REWIND ? "F8" : "F7";
  }
  std::snprintf(buffer, size, "%s", label.c_str());
  return buffer;
}

}  // extern "C"
