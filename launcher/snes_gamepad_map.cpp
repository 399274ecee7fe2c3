/*
 * Translates between the gamepad lines of the config file and arrays of twelve tokens, and reads
 * and writes the per-pad profile keys. Both readers go through find_value, which scans the file
 * for a section and key; both writers go through launcher_ini_kv_write. Nothing is kept in memory
 * here, so to change one binding a caller reads the order, replaces the token at
 * snes_gamepad_position_of_control, and writes all twelve back.
 */
#include "launcher/snes_gamepad_map.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/binds_file.h"
#include "launcher/launcher_ini.h"
#include "launcher/launcher_text.h"

namespace {

// In line order, so position 6, the A button, holds the token "B", and 7 holds "A"; X and Y are
// crossed the same way.
const char *const kSnesGamepadDefaultControls[SNES_GAMEPAD_POSITIONS] = {
    "DpadUp", "DpadDown", "DpadLeft", "DpadRight", "Back", "Start", "B", "A", "Y", "X", "Lb", "Rb"};
// Indexed by page control, giving the line position: control 4 (A) is position 6, control 10
// (Start) is 5 and control 11 (Select) is 4.
const int kSnesUiToGamepadConfig[SNES_GAMEPAD_POSITIONS] = {0, 1, 2, 3, 6, 7, 8, 9, 10, 11, 5, 4};
// Indexed by SDL gamepad button number, so the order must stay: 0 is "A", 9 is "Lb", 11 is
// "DpadUp".
const char *const kButtonToken[15] = {"A",  "B",  "X",  "Y",      "Back",     "Guide",    "Start",    "L3",
                                      "R3", "Lb", "Rb", "DpadUp", "DpadDown", "DpadLeft", "DpadRight"};

std::string file_of(const char *path) {
  return path && *path ? path : "config.ini";
}

std::string lstrip(const std::string &s) {
  const size_t a = s.find_first_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a);
}

std::string rstrip(const std::string &s) {
  const size_t b = s.find_last_not_of(" \t\r\n\f\v");
  return b == std::string::npos ? std::string() : s.substr(0, b + 1);
}

/* The first value of `key` in `section` (both in any case), trimmed; false
   when there is none. `hash_only` skips only "#" comments. */
bool find_value(const std::string &path, const std::string &section, const char *key, bool hash_only,
                std::string *out) {
  bool inside = false;
  for (const std::string &raw : binds_read_lines(path)) {
    const std::string t = rstrip(lstrip(raw));
    if (t.empty() || t[0] == '#' || (!hash_only && t[0] == ';')) continue;
    if (t[0] == '[') {
      // The name runs from 1 to the bracket: in "[GamepadMap]" the bracket is at 11 and the length
      // is 10. A header without a closing bracket ends the current section.
      const size_t close = t.find(']');
      inside = close != std::string::npos && close - 1 == section.size() &&
               lps_streq_ci(t.substr(1, close - 1).c_str(), section.c_str());
      continue;
    }
    const size_t eq = t.find('=');
    if (!inside || eq == std::string::npos || !lps_streq_ci(rstrip(t.substr(0, eq)).c_str(), key)) continue;
    *out = rstrip(lstrip(t.substr(eq + 1)));
    // The first match wins, even when the section or the key is repeated further down.
    return true;
  }
  return false;
}

std::string profile_section(const char *guid) {
  // A section name longer than 95 characters is cut; get and set both build it here, so they
  // agree.
  char name[96];
  std::snprintf(name, sizeof name, "Controller.%s", guid);
  return name;
}

}  // namespace

extern "C" {

void snes_gamepad_default_order(SnesGamepadOrder order) {
  for (int i = 0; i < SNES_GAMEPAD_POSITIONS; i++) safe_copy(order[i], SNES_GAMEPAD_TOKEN, kSnesGamepadDefaultControls[i]);
}

void snes_gamepad_read_config_order(const char *config_path, int player, SnesGamepadOrder order) {
  // Filled first, so a missing file, section or key leaves a complete order.
  snes_gamepad_default_order(order);
  std::string value;
  if (!find_value(file_of(config_path), "GamepadMap", player == 1 ? "ControlsP2" : "Controls", true, &value)) return;
  // Drops a comment after the tokens; without a "#" the whole value stays.
  value = value.substr(0, value.find('#'));
  size_t at = 0;
  // `at` may equal the length, so that a trailing comma still yields its empty last piece. An
  // empty piece is stored and leaves that position unbound; positions past the last piece keep
  // their default. Pieces after the twelfth are ignored.
  for (int i = 0; i < SNES_GAMEPAD_POSITIONS && at <= value.size(); i++) {
    const size_t comma = value.find(',', at);
    const std::string piece = rstrip(lstrip(value.substr(at, comma == std::string::npos ? std::string::npos : comma - at)));
    safe_copy(order[i], SNES_GAMEPAD_TOKEN, piece.substr(0, SNES_GAMEPAD_TOKEN - 1).c_str());
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
}

void snes_gamepad_order_text(const SnesGamepadOrder order, char *out, size_t size) {
  std::string line;
  // An empty token still gets its separator, as in "Up, , Left", so later tokens keep their
  // positions when the line is read back.
  for (int i = 0; i < SNES_GAMEPAD_POSITIONS; i++) line += (i ? ", " : "") + std::string(order[i]);
  // Twelve tokens of at most 47 characters and eleven separators make 586, so a full order fits
  // the 768 bytes the writer uses.
  safe_copy(out, size, line.substr(0, 767).c_str());
}

int snes_gamepad_write_config_order(const char *config_path, int player, const SnesGamepadOrder order) {
  char line[768];
  snes_gamepad_order_text(order, line, sizeof line);
  return launcher_ini_kv_write(file_of(config_path).c_str(), "GamepadMap", player == 1 ? "ControlsP2" : "Controls",
                               line);
}

int snes_gamepad_position_of_control(int control) {
  return control >= 0 && control < SNES_GAMEPAD_POSITIONS ? kSnesUiToGamepadConfig[control] : -1;
}

// The empty token and null differ: the first is a valid "unbound", the second means that the input
// has no token.
const char *snes_gamepad_token(int kind, int code, int direction) {
  if (kind == 0) return "";
  if (kind == 1) return code >= 0 && code < 15 ? kButtonToken[code] : nullptr;
  // Of the axes only the triggers have tokens, and only for zero or positive movement; stick axes
  // give null.
  if (kind == 2 && direction >= 0 && (code == 4 || code == 5)) return code == 4 ? "L2" : "R2";
  return nullptr;
}

void snes_gamepad_label(const char *token, char *out, size_t size) {
  if (!out || !size) return;
  const std::string t = token ? token : "";
  static const struct {
    const char *token, *label;
  } kLabels[] = {{"L1", "L1"},     {"Lb", "L1"},       {"R1", "R1"},        {"Rb", "R1"},        {"L2", "L2"},
                 {"R2", "R2"},     {"L3", "L3"},       {"R3", "R3"},        {"Back", "Back"},    {"Guide", "Guide"},
                 {"Start", "Start"}, {"DpadUp", "D-Pad Up"}, {"DpadDown", "D-Pad Down"}, {"DpadLeft", "D-Pad Left"},
                 {"DpadRight", "D-Pad Right"}};
  if (t.empty()) {
    safe_copy(out, size, "(unbound)");
    return;
  }
  for (const auto &l : kLabels)
    if (lps_streq_ci(t.c_str(), l.token)) {
      safe_copy(out, size, l.label);
      return;
    }
  // Tokens outside the table, such as "A" or "X", are shown as they are, cut to 31 characters.
  char shown[32];
  safe_copy(shown, sizeof shown, t.c_str());
  safe_copy(out, size, shown);
}

int snes_profile_get(const char *config_path, const char *guid, const char *key, char *out, size_t size) {
  // Cleared before any check, so every failing return leaves an empty string instead of old text.
  if (out && size) out[0] = '\0';
  if (!guid || !*guid || !key) return 0;
  std::string value;
  if (!find_value(file_of(config_path), profile_section(guid), key, false, &value)) return 0;
  if (out && size) safe_copy(out, size, value.c_str());
  // A key that is present but empty reports 0, the same as an absent one.
  return value.empty() ? 0 : 1;
}

int snes_profile_set(const char *config_path, const char *guid, const char *key, const char *value) {
  // Without a GUID the section would be a bare "Controller." shared by all such pads, so nothing
  // is written.
  if (!guid || !*guid) return 0;
  return launcher_ini_kv_write(file_of(config_path).c_str(), profile_section(guid).c_str(), key, value);
}

}  // extern "C"
