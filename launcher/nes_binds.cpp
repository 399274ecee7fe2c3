/*
 * Holds keyboard binds, camera keys and two mouse switches in static arrays backed by an INI file
 * that also carries sections this code does not manage. The first call loads defaults, then the
 * file, and creates the file when it is missing. After that, a change updates the array and writes
 * just the affected keys, so the rest of the file survives. The arrays exist once: a later call
 * with another path reads the same values and writes to that path. Only zel_nes_binds_init reads
 * the file again.
 */
#include "launcher/nes_binds.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "util/small_file.h"
#include "launcher/binds_file.h"
#include "launcher/launcher_ini.h"

namespace {

// The position is the button number in s_nes_binds and in both default rows. Names are lower case
// because load_ini lowers a key before it compares.
const char *const kNesKbKeyName[8] = {"up", "down", "left", "right", "a", "b", "start", "select"};
const char *const kNesCameraKeyName[12] = {"look_up",  "look_down", "look_left",      "look_right",
                                           "roll_left", "roll_right", "zoom_in",       "zoom_out",
                                           "sprite_smaller", "sprite_larger", "reset", "toggle"};
// Rows follow kNesKbKeyName: 82, 81, 80, 79 are the arrow keys as up, down, left, right, and the
// second player has W, S, A, D there (26, 22, 4, 7).
const int kNesDefaultsP1[8] = {82, 81, 80, 79, 29, 27, 40, 49};
const int kNesDefaultsP2[8] = {26, 22, 4, 7, 14, 15, 49, 229};
// All twelve are keypad keys, for instance 96, keypad 8, for look_up and 90, keypad 2, for
// look_down.
const int kNesCameraDefaults[12] = {96, 90, 92, 94, 95, 97, 87, 86, 89, 91, 93, 98};
/* The order the created file lists a player's buttons in. */
const int kFileOrder[8] = {4, 5, 7, 6, 0, 1, 2, 3};

int s_nes_binds[4][8];
int s_nes_camera_binds[12];
// Marks the camera keys the file had a line for, so that init can add the others without touching
// a chosen one.
bool s_nes_camera_seen[12];
int s_nes_zapper_mouse = 1, s_nes_zapper_crosshair = 1;
bool s_nes_binds_init = false;

std::string file_of(const char *path) {
  return path && *path ? path : "keybinds.ini";
}

void player_defaults(int player) {
  // Players 2 and 3 have no default keys and start with code 0, unbound.
  for (int b = 0; b < 8; b++) s_nes_binds[player][b] = player == 0 ? kNesDefaultsP1[b] : player == 1 ? kNesDefaultsP2[b] : 0;
}

std::string line(const char *key, const std::string &value) {
  return std::string(key) + " = " + value;
}

// Writes the values now in the arrays, so the defaults must be in place before the call. Only the
// first two players get a section; the loader accepts [player3] and [player4] as well when the
// file has them.
void create_file(const std::string &path) {
  std::vector<std::string> out = {"# NES Controller Keybinds", "# Edit key names to customize. Use SDL key names.",
                                  "# Common keys: Z, X, Tab, Return, Up, Down, Left, Right",
                                  "# A, B, C, ..., W, S, D, K, L, Space, Left Shift, Right Shift", ""};
  for (int p = 0; p < 2; p++) {
    out.push_back("[player" + std::to_string(p + 1) + "]");
    for (int b : kFileOrder) out.push_back(line(kNesKbKeyName[b], binds_key_name(s_nes_binds[p][b])));
    out.push_back("");
  }
  out.insert(out.end(), {"[zapper]", "# Mouse as the Zapper light gun (default on for Zapper games):",
                         "# left click = trigger, mouse position = aim.  Set false to disable.",
                         line("mouse", s_nes_zapper_mouse ? "true" : "false"),
                         "# Show a crosshair at the aim point (and hide the OS cursor).",
                         line("crosshair", s_nes_zapper_crosshair ? "true" : "false"), "", "[camera]",
                         "# Optional Voxel/3D camera keys. Gamepad look defaults to the right stick."});
  for (int i = 0; i < 12; i++) out.push_back(line(kNesCameraKeyName[i], binds_key_name(s_nes_camera_binds[i])));
  out.insert(out.end(),
             {"", "# Gamepad bindings (SDL game-controller button names).",
              "# Values may list multiple buttons separated by commas, e.g. \"a, b\".",
              "# Valid names: a b x y back start guide leftshoulder rightshoulder",
              "#   leftstick rightstick dpup dpdown dpleft dpright (use \"none\" to unbind).",
              "# deadzone: left-stick threshold 0-32767.  analog: stick also moves the d-pad.",
              "# Names are positional (a=bottom, b=right, x=left, y=top on an Xbox pad).", ""});
  // The two gamepad sections are fixed text: load_ini stores nothing from them, and no setter here
  // changes them.
  for (int n = 1; n <= 2; n++)
    out.insert(out.end(), {"[gamepad" + std::to_string(n) + "]", "a = a,b", "b = x,y", "select = back",
                           "start = start", "up = dpup", "down = dpdown", "left = dpleft", "right = dpright",
                           "deadzone = 16000", "analog = true", ""});
  binds_write_lines(path, out);
}

// Gives -1 for an unknown name, which callers must test before indexing.
int index_of(const char *const *names, int count, const std::string &key) {
  for (int i = 0; i < count; i++)
    if (key == names[i]) return i;
  return -1;
}

// Lays the lines over what the arrays hold. A line that cannot be used is reported and skipped,
// leaving the earlier value, and of two lines for one key the later wins.
void load_ini(const std::string &file, const std::vector<std::string> &lines) {
  enum { kNone, kPlayer, kZapper, kCamera } section = kNone;
  int player = 0, line_no = 0;
  for (const std::string &raw : lines) {
    ++line_no;
    const std::string t = binds_trim(raw.substr(0, 255));
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    const auto ignored = [&](const char *why) { MorvathenV4::report_ini_line("Keybinds", file, line_no, why, t); };
    if (t[0] == '[') {
      // "[player2]" gives "player2", whose seventh character makes player index 1. Without a ']'
      // the rest of the line is taken as the name.
      const std::string name = t.substr(1, t.find(']') == std::string::npos ? std::string::npos : t.find(']') - 1);
      // Cleared first, so that the lines under an unknown section are not credited to the section
      // before it.
      section = kNone;
      if (name.size() == 7 && name.compare(0, 6, "player") == 0 && name[6] >= '1' && name[6] <= '4') {
        section = kPlayer;
        player = name[6] - '1';
      } else if (name == "zapper") {
        section = kZapper;
      } else if (name == "camera") {
        section = kCamera;
      } else {
        ignored("not a player, [zapper] or [camera] section");
      }
      continue;
    }
    const size_t eq = t.find('=');
    // The section is judged first: below an unknown header, a line without '=' is reported as
    // outside a section.
    if (eq == std::string::npos || section == kNone) {
      ignored(section == kNone ? "outside a player, [zapper] or [camera] section" : "no '='");
      continue;
    }
    std::string key = binds_trim(t.substr(0, eq));
    const std::string value = binds_trim(t.substr(eq + 1));
    // Keys match in either case, "Up" like "up". Section names were compared as written.
    for (char &c : key) c = (char)std::tolower((unsigned char)c);
    if (section == kPlayer) {
      const int b = index_of(kNesKbKeyName, 8, key);
      if (b >= 0)
        s_nes_binds[player][b] = binds_key_from_name(value);
      else
        ignored("unknown control");
    } else if (section == kCamera) {
      const int i = index_of(kNesCameraKeyName, 12, key);
      if (i < 0) {
        ignored("unknown camera action");
        continue;
      }
      s_nes_camera_binds[i] = binds_key_from_name(value);
      s_nes_camera_seen[i] = true;
    } else if (key == "mouse" || key == "crosshair") {
      // Only "true", "1" and "yes", in either case, switch on; other text, an empty value
      // included, switches off.
      std::string v = value;
      for (char &c : v) c = (char)std::tolower((unsigned char)c);
      (key == "mouse" ? s_nes_zapper_mouse : s_nes_zapper_crosshair) = v == "true" || v == "1" || v == "yes";
    } else {
      ignored("not mouse or crosshair");
    }
  }
}

// Loads once per run, whichever path comes first.
void ensure(const char *path) {
  if (!s_nes_binds_init) zel_nes_binds_init(path);
}

// Takes a scancode but stores the key's name, the form that load_ini turns back into a code.
void write_key(const char *path, const char *section, const char *key, int code) {
  launcher_ini_kv_write(file_of(path).c_str(), section, key, binds_key_name(code).c_str());
}

std::string player_section(int player) {
  return "player" + std::to_string(player + 1);
}

bool player_ok(int player) { return player >= 0 && player < 4; }

}  // namespace

extern "C" {

void zel_nes_binds_init(const char *path) {
  const std::string file = file_of(path);
  for (int p = 0; p < 4; p++) player_defaults(p);
  std::copy(std::begin(kNesCameraDefaults), std::end(kNesCameraDefaults), s_nes_camera_binds);
  std::fill(std::begin(s_nes_camera_seen), std::end(s_nes_camera_seen), false);
  s_nes_zapper_mouse = s_nes_zapper_crosshair = 1;
  // Set before the file is read, so a refused or missing file counts as loaded too and later calls
  // do not try it again.
  s_nes_binds_init = true;
  MorvathenV4::SmallFileRead status;
  const std::vector<std::string> lines = MorvathenV4::read_ini_lines(file, "Keybinds", &status);
  if (status == MorvathenV4::SmallFileRead::missing) {
    // The new file already holds the twelve camera keys, so there is nothing to add afterwards.
    create_file(file);
    return;
  }
  if (status == MorvathenV4::SmallFileRead::refused) return;  // reported; the defaults apply, the file stays
  load_ini(file, lines);
  // Runs after loading, when the marks are known. A file with nine of the camera keys gains three
  // lines with the defaults and keeps its nine.
  for (int i = 0; i < 12; i++)
    if (!s_nes_camera_seen[i]) write_key(path, "camera", kNesCameraKeyName[i], s_nes_camera_binds[i]);
}

// An index out of range reads as 0, the same as an unbound button.
int zel_nes_binds_get(const char *path, int player, int button) {
  ensure(path);
  return player_ok(player) && button >= 0 && button < 8 ? s_nes_binds[player][button] : 0;
}

// The indices are checked before either the array or the file is touched, since both the row and
// the key name are looked up with them.
void zel_nes_binds_set(const char *path, int player, int button, int code) {
  ensure(path);
  if (!player_ok(player) || button < 0 || button >= 8) return;
  s_nes_binds[player][button] = code;
  write_key(path, player_section(player).c_str(), kNesKbKeyName[button], code);
}

// Eight separate key writes follow the array change. For players 2 and 3 this unbinds every
// button, as they have no defaults.
void zel_nes_binds_reset(const char *path, int player) {
  ensure(path);
  if (!player_ok(player)) return;
  player_defaults(player);
  for (int b = 0; b < 8; b++) write_key(path, player_section(player).c_str(), kNesKbKeyName[b], s_nes_binds[player][b]);
}

void zel_nes_zapper_get(const char *path, int *mouse_out, int *crosshair_out) {
  ensure(path);
  if (mouse_out) *mouse_out = s_nes_zapper_mouse;
  if (crosshair_out) *crosshair_out = s_nes_zapper_crosshair;
}

// Any nonzero argument is kept as 1. Both keys are written even if one changed, so a caller passes
// the current value for the other.
void zel_nes_zapper_set(const char *path, int mouse, int crosshair) {
  ensure(path);
  s_nes_zapper_mouse = mouse ? 1 : 0;
  s_nes_zapper_crosshair = crosshair ? 1 : 0;
  launcher_ini_kv_write(file_of(path).c_str(), "zapper", "mouse", s_nes_zapper_mouse ? "true" : "false");
  launcher_ini_kv_write(file_of(path).c_str(), "zapper", "crosshair", s_nes_zapper_crosshair ? "true" : "false");
}

int zel_nes_camera_bind_get(const char *path, int index) {
  ensure(path);
  return index >= 0 && index < 12 ? s_nes_camera_binds[index] : 0;
}

void zel_nes_camera_bind_set(const char *path, int index, int code) {
  ensure(path);
  if (index < 0 || index >= 12) return;
  s_nes_camera_binds[index] = code;
  write_key(path, "camera", kNesCameraKeyName[index], code);
}

// Restores and writes all twelve keys; the players' buttons and the mouse switches stay as they
// are.
void zel_nes_camera_bind_reset(const char *path) {
  ensure(path);
  std::copy(std::begin(kNesCameraDefaults), std::end(kNesCameraDefaults), s_nes_camera_binds);
  for (int i = 0; i < 12; i++) write_key(path, "camera", kNesCameraKeyName[i], s_nes_camera_binds[i]);
}

}  // extern "C"
