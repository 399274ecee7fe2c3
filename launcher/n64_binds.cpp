/*
 * Keeps the bindings of two devices in one static table and mirrors that table to a text file.
 * Loading fills the table with defaults and then lays the file's lines over them; the getter and
 * the two changing calls load on first use. A change goes into the table first and then rewrites
 * the whole file from it, so text the table does not hold, such as added comments, is lost. The
 * table is not tied to a path: once loaded, a call with another path still reads the same table
 * and writes it to that other file.
 */
#include "launcher/n64_binds.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/binds_file.h"
#include "util/small_file.h"

namespace {

// The kind is an index into kKindName and decides what the value means. Kind 0 goes with value -1,
// as in kNone.
struct Bind {
  int kind, value;
};

// The position here is the input number used by callers, by s_table and by both default arrays, so
// these must keep one order. The spelling is also the file format and is matched with its case.
const char *const kN64InputKey[18] = {"A",     "B",      "Z",      "START",   "DPAD_UP",  "DPAD_DOWN",
                                      "DPAD_LEFT", "DPAD_RIGHT", "L",  "R",       "C_UP",     "C_DOWN",
                                      "C_LEFT", "C_RIGHT", "STICK_UP", "STICK_DOWN", "STICK_LEFT", "STICK_RIGHT"};
const char *const kDevice[2] = {"kb", "pad"};
// The index is the kind number. Parsing and writing share this array, so a changed word makes
// existing lines with the old one unreadable.
const char *const kKindName[8] = {"none", "key", "button", "axis+", "axis-", "joybtn", "joyaxis+", "joyaxis-"};
constexpr Bind kNone = {0, -1};

/* Slot 0, slot 1 of each input. */
const Bind kN64DefaultsKb[18][2] = {
    {{1, 27}, kNone},  {{1, 29}, kNone}, {{1, 225}, {1, 44}}, {{1, 40}, {1, 88}}, {{1, 82}, kNone}, {{1, 81}, kNone},
    {{1, 80}, kNone},  {{1, 79}, kNone}, {{1, 20}, kNone},    {{1, 8}, kNone},    {{1, 12}, kNone}, {{1, 14}, kNone},
    {{1, 13}, kNone},  {{1, 15}, kNone}, {{1, 26}, kNone},    {{1, 22}, kNone},   {{1, 4}, kNone},  {{1, 7}, kNone}};
// Example: Z has {3, 4} and {3, 5}, axis+ 4 and axis+ 5, so either trigger presses it. C_UP is {4,
// 3}, the negative half of axis 3, and C_DOWN is {3, 3}, the positive half.
const Bind kN64DefaultsPad[18][2] = {
    {{2, 0}, kNone},  {{2, 1}, kNone},  {{3, 4}, {3, 5}}, {{2, 6}, kNone},  {{2, 11}, kNone}, {{2, 12}, kNone},
    {{2, 13}, kNone}, {{2, 14}, kNone}, {{2, 9}, kNone},  {{2, 10}, kNone}, {{4, 3}, kNone},  {{3, 3}, kNone},
    {{4, 2}, kNone},  {{3, 2}, kNone},  {{4, 1}, kNone},  {{3, 1}, kNone},  {{4, 0}, kNone},  {{3, 0}, kNone}};

Bind s_table[2][18][2];
bool s_loaded = false;

std::string file_of(const char *path) {
  return path && *path ? path : "input.cfg";
}

void device_defaults(int device) {
  for (int i = 0; i < 18; i++)
    for (int s = 0; s < 2; s++) s_table[device][i][s] = device == 0 ? kN64DefaultsKb[i][s] : kN64DefaultsPad[i][s];
}

// The whole text must be digits after an optional minus: "-5" passes, while "", "-", "+5" and "5x"
// fail and leave the output untouched.
bool decimal(const std::string &text, int *out) {
  if (text.empty()) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  for (size_t k = i; k < text.size(); k++)
    if (text[k] < '0' || text[k] > '9') return false;
  *out = (int)std::strtol(text.c_str(), nullptr, 10);
  return true;
}

/* A line of the table; why it binds nothing, null when it is used. */
const char *parse_line(const std::string &line) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos) return "no '='";
  const std::string left = line.substr(0, eq), field = line.substr(eq + 1);
  // The first and last dots cut the left side into three parts. "kb.Z.1=key:44" gives device 0,
  // input 2, slot 1 and the bind {1, 44}.
  const size_t first = left.find('.'), last = left.rfind('.');
  if (first == std::string::npos || first == last) return "not <device>.<input>.<slot>";
  const std::string dev = left.substr(0, first), input = left.substr(first + 1, last - first - 1),
                    slot_text = left.substr(last + 1);
  const int device = dev == "kb" ? 0 : dev == "pad" ? 1 : -1;
  int in = -1, slot = -1;
  for (int i = 0; i < 18; i++)
    if (input == kN64InputKey[i]) in = i;
  if (device < 0) return "unknown device";
  if (in < 0) return "unknown input";
  if (!decimal(slot_text, &slot) || slot < 0 || slot > 1) return "slot not 0 or 1";
  Bind b = kNone;
  if (field != "none") {
    const size_t colon = field.find(':');
    int value = 0;
    if (colon == std::string::npos || !decimal(field.substr(colon + 1), &value)) return "not none or <kind>:<number>";
    const std::string kind = field.substr(0, colon);
    b.kind = -1;
    // The search starts at 1, so "none:3" is an unknown kind; unbinding is spelled as the bare
    // word "none".
    for (int k = 1; k < 8; k++)
      if (kind == kKindName[k]) b.kind = k;
    if (b.kind < 0) return "unknown kind";
    b.value = value;
  }
  s_table[device][in][slot] = b;
  // A slot 0 line also clears slot 1, or the default second bind would survive in a file that
  // names just one. "kb.START.0=key:40" alone thus removes the default key 88. A slot 1 line
  // therefore has to come after its slot 0 line, the order write_file uses.
  if (slot == 0) s_table[device][in][1] = kNone;
  return nullptr;
}

void ensure(const char *path) {
  if (!s_loaded) zel_n64_binds_init(path);
}

std::string field_of(const Bind &b) {
  // Kinds outside 1 to 7 are written as "none", which also keeps the index inside kKindName.
  if (b.kind < 1 || b.kind > 7) return "none";
  return std::string(kKindName[b.kind]) + ":" + std::to_string(b.value);
}

void write_file(const char *path) {
  std::vector<std::string> out = {
      "# Morvathen N64 input bindings, written by the launcher's",
      "# per-controller rebinding menu. Format: <dev>.<input>.<idx>=<field>",
      "#   dev:   kb (keyboard) | pad (controller, shared by all gamepads)",
      "#   field: key:<scancode> | button:<n> | axis+:<n> | axis-:<n> | none"};
  for (int d = 0; d < 2; d++)
    for (int i = 0; i < 18; i++)
      for (int s = 0; s < 2; s++) {
        const Bind &b = s_table[d][i][s];
        // An empty second slot needs no line, because reading slot 0 clears it. An empty first
        // slot is still written as "none"; without that line its default would return at the next
        // load.
        if (s == 1 && b.kind == 0) continue;
        out.push_back(std::string(kDevice[d]) + "." + kN64InputKey[i] + "." + std::to_string(s) + "=" + field_of(b));
      }
  binds_write_lines(file_of(path), out);
}

bool ok(int device, int input, int slot) {
  return device >= 0 && device < 2 && input >= 0 && input < 18 && slot >= 0 && slot < 2;
}

}  // namespace

extern "C" {

// Defaults come first so that a missing file, an unlisted input or a rejected line leaves a usable
// bind. Calling this again discards the table and reads the file anew.
void zel_n64_binds_init(const char *path) {
  device_defaults(0);
  device_defaults(1);
  s_loaded = true;
  const std::string file = file_of(path);
  int line_no = 0;
  for (const std::string &raw : binds_read_lines(file)) {
    ++line_no;
    const std::string line = raw.substr(0, 255);
    // The line is not trimmed here, so a comment needs its '#' in the first column.
    if (line.empty() || line[0] == '#') continue;
    if (const char *why = parse_line(line)) MorvathenV4::report_ini_line("N64 input", file, line_no, why, line);
  }
}

// The outputs are set to "unbound" before the range check, so a caller gets 0 and -1 for a bad
// index too.
void zel_n64_binds_get(const char *path, int device, int input, int slot, int *kind_out, int *value_out) {
  if (kind_out) *kind_out = 0;
  if (value_out) *value_out = -1;
  if (!ok(device, input, slot)) return;
  ensure(path);
  if (kind_out) *kind_out = s_table[device][input][slot].kind;
  if (value_out) *value_out = s_table[device][input][slot].value;
}

// Replaces one slot and leaves the other alone, unlike a slot 0 line read from the file.
void zel_n64_binds_set(const char *path, int device, int input, int slot, int kind, int value) {
  if (!ok(device, input, slot)) return;
  ensure(path);
  s_table[device][input][slot] = {kind, value};
  write_file(path);
}

void zel_n64_binds_reset_device(const char *path, int device) {
  if (device < 0 || device > 1) return;
  ensure(path);
  device_defaults(device);
  write_file(path);
}

void zel_n64_binds_label(int kind, int value, char *out, size_t size) {
  if (!out || !size) return;
  static const char *const kButtons[15] = {"A",  "B",  "X",        "Y",          "Back",       "Guide",
                                           "Start", "L3", "R3",    "LB",         "RB",         "D-Pad Up",
                                           "D-Pad Down", "D-Pad Left", "D-Pad Right"};
  // The index is the SDL axis number. Axes 4 and 5 are the triggers, which have no second
  // direction to name, so both tables call them LT and RT.
  static const char *const kAxisPlus[6] = {"L-Stick Right", "L-Stick Down", "R-Stick Right", "R-Stick Down", "LT", "RT"};
  static const char *const kAxisMinus[6] = {"L-Stick Left", "L-Stick Up", "R-Stick Left", "R-Stick Up", "LT", "RT"};
  const bool in6 = value >= 0 && value < 6;
  switch (kind) {
    case 1: {
      const std::string name = binds_key_name(value);
      // A scancode without a name is shown by its number, such as "Key 200", to keep it
      // distinguishable.
      if (name == "None")
        std::snprintf(out, size, "Key %d", value);
      else
        std::snprintf(out, size, "%s", name.c_str());
      break;
    }
    case 2: std::snprintf(out, size, "%s", value >= 0 && value < 15 ? kButtons[value] : "Button"); break;
    case 3: std::snprintf(out, size, "%s", in6 ? kAxisPlus[value] : "Axis+"); break;
    case 4: std::snprintf(out, size, "%s", in6 ? kAxisMinus[value] : "Axis-"); break;
    case 5: std::snprintf(out, size, "Btn %d", value); break;
    case 6: std::snprintf(out, size, "Axis %d+", value); break;
    case 7: std::snprintf(out, size, "Axis %d-", value); break;
    // Kind 0 and unknown kinds show a dash, given as its UTF-8 bytes.
    default: std::snprintf(out, size, "%s", "\xE2\x80\x94"); break;
  }
}

}  // extern "C"
