/*
 * Keeps, for four players and twelve buttons, one key code and one pad source each, in
 * process-wide tables backed by an ini file with a section per player. The first call fills the
 * tables with defaults and then lays the file's values over them; later reads come from memory. A
 * setter updates one entry and then rewrites that player's section from the table, so the load has
 * to come first or defaults would overwrite saved values. Lines of other sections pass through a
 * write unchanged.
 */
#include "launcher/genesis_binds.h"

#include <cstdio>
#include <string>
#include <vector>

#include "launcher/binds_file.h"
#include "util/small_file.h"

namespace {

// Kind 1 is a pad button and kind 2 an axis; 0 is unbound. `direction` is -1 or 1 for an axis and
// 0 otherwise.
struct PadSource {
  int kind, index, direction;
};

const char *const kGenKeyName[12] = {"Up", "Down", "Left", "Right", "A", "B", "C", "Start", "X", "Y", "Z", "Mode"};
// This table and the two after it are indexed in the order of kGenKeyName, so a button added or
// moved there must change in all of them.
const int kGenDefaultKeyP1[12] = {82, 81, 80, 79, 29, 27, 6, 40, 4, 22, 7, 42};
const int kGenDefaultKeyP2[12] = {12, 14, 13, 15, 17, 16, 54, 229, 24, 18, 19, 56};
const int kGenDefaultPadButton[12] = {11, 12, 13, 14, 1, 0, 2, 6, 3, 9, 10, 4};

int s_key[4][12];
PadSource s_pad[4][12];
bool s_loaded = false;

std::string file_of(const char *path) {
  // A null or empty path means settings.ini in the working directory, so this store always has a
  // file to read and write.
  return path && *path ? path : "settings.ini";
}

void player_defaults(int p) {
  for (int b = 0; b < 12; b++) {
    // Players 3 and 4 start without keys, but all four share the same pad buttons.
    s_key[p][b] = p == 0 ? kGenDefaultKeyP1[b] : p == 1 ? kGenDefaultKeyP2[b] : 0;
    s_pad[p][b] = {1, kGenDefaultPadButton[b], 0};
  }
}

std::string lstrip(const std::string &s) {
  const size_t a = s.find_first_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a);
}

std::string strip(const std::string &s) {
  const std::string l = lstrip(s);
  const size_t b = l.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : l.substr(0, b + 1);
}

int button_of(const std::string &name) {
  for (int b = 0; b < 12; b++)
    if (name == kGenKeyName[b]) return b;
  return -1;
}

/* Lines of other sections belong to the rest of settings.ini; only lines
   of the [input.pN] sections that bind nothing are reported. */
void load(const std::string &path) {
  int player = -1, line_no = 0;
  for (const std::string &raw : binds_read_lines(path)) {
    ++line_no;
    const std::string full = raw.substr(0, 511);
    std::string t = lstrip(full);
    const size_t end = t.find_last_not_of(" \t\r\n");
    t = end == std::string::npos ? std::string() : t.substr(0, end + 1);
    if (t.empty() || t[0] == '#' || t[0] == ';') continue;
    if (t[0] == '[') {
      const size_t close = t.find(']');
      if (close == std::string::npos) continue;
      const std::string name = t.substr(1, close - 1);
      // Forgets the player before matching the name, so lines under an unrelated section are not
      // taken for the last player's.
      player = -1;
      for (int p = 0; p < 4; p++)
        if (name == "input.p" + std::to_string(p + 1)) player = p;
      continue;
    }
    const auto ignored = [&](const char *why) { MorvathenV4::report_ini_line("Genesis input", path, line_no, why, t); };
    const size_t eq = t.find('=');
    if (player < 0) continue;
    if (eq == std::string::npos) {
      ignored("no '='");
      continue;
    }
    const std::string key = strip(t.substr(0, eq)), value = strip(t.substr(eq + 1));
    // Both prefixes are four characters long, so "key.Up" leaves "Up". The length test also keeps
    // substr from throwing on a shorter key.
    const int b = key.size() > 4 ? button_of(key.substr(4)) : -1;
    if (b < 0 || (key.rfind("key.", 0) != 0 && key.rfind("pad.", 0) != 0)) {
      ignored("not key.<button> or pad.<button>");
      continue;
    }
    if (key.rfind("key.", 0) == 0) {
      s_key[player][b] = binds_number(value);
    } else {
      PadSource &src = s_pad[player][b];
      // Cleared first, so "none", or a value of neither form below, unbinds the button instead of
      // leaving its default.
      src = {0, 0, 0};
      if (value.rfind("button:", 0) == 0) {
        src = {1, binds_number(value.substr(7)), 0};
      } else if (value.rfind("axis:", 0) == 0) {
        // The sign follows the last colon: "axis:1:-" gives -1. Without a sign, as in "axis:1",
        // the direction is 1.
        const size_t last = value.rfind(':');
        const bool minus = last + 1 < value.size() && value[last + 1] == '-';
        src = {2, binds_number(value.substr(5)), minus ? -1 : 1};
      }
    }
  }
}

void ensure(const char *path) {
  if (!s_loaded) zel_genesis_binds_init(path);
}

std::string pad_field(const PadSource &s) {
  // Writes the forms load() reads, such as "button:11" and "axis:1:-"; any other kind becomes
  // "none".
  if (s.kind == 1) return "button:" + std::to_string(s.index);
  if (s.kind == 2) return "axis:" + std::to_string(s.index) + ":" + (s.direction < 0 ? "-" : "+");
  return "none";
}

/* Whether `line` sets `key`: the key after leading blanks, then blanks and "=". */
bool sets_key(const std::string &line, const std::string &key) {
  const std::string l = lstrip(line);
  if (l.compare(0, key.size(), key) != 0) return false;
  const size_t at = l.find_first_not_of(" \t", key.size());
  return at != std::string::npos && l[at] == '=';
}

void write_player(const char *path, int player) {
  const std::string file = file_of(path);
  std::vector<std::string> lines = binds_read_lines(file);
  const std::string header = "[input.p" + std::to_string(player + 1) + "]";
  std::vector<std::pair<std::string, std::string>> built;
  for (int b = 0; b < 12; b++)
    built.emplace_back(std::string("key.") + kGenKeyName[b], std::to_string(s_key[player][b]));
  for (int b = 0; b < 12; b++) built.emplace_back(std::string("pad.") + kGenKeyName[b], pad_field(s_pad[player][b]));
  // lines.size() stands for "no such section" until the header is found.
  size_t start = lines.size();
  for (size_t i = 0; i < lines.size() && start == lines.size(); i++)
    if (lstrip(lines[i]).rfind(header, 0) == 0) start = i;
  if (start == lines.size()) {
    if (!lines.empty() && !lines.back().empty()) lines.push_back("");
    lines.push_back(header);
    for (const auto &[key, value] : built) lines.push_back(key + " = " + value);
    binds_write_lines(file, lines);
    return;
  }
  for (const auto &[key, value] : built) {
    // Found again for each key, since an insertion for an earlier key moves the section's end
    // down.
    size_t end = start + 1;
    while (end < lines.size() && lines[end].rfind("[", 0) != 0) end++;
    bool replaced = false;
    for (size_t i = start + 1; i < end && !replaced; i++)
      if (sets_key(lines[i], key)) {
        lines[i] = key + " = " + value;
        replaced = true;
      }
    if (replaced) continue;
    // New lines go after the section's last non-empty line, which keeps the blank lines before the
    // next header in place. With the header at 0, a key at 1, a blank at 2 and another header at
    // 3, the new line lands at 2. In an empty section it follows the header.
    size_t last = start;
    for (size_t i = start + 1; i < end; i++)
      if (!lines[i].empty()) last = i;
    lines.insert(lines.begin() + (long)(last + 1), key + " = " + value);
  }
  binds_write_lines(file, lines);
}

bool ok(int player, int button) { return player >= 0 && player < 4 && button >= 0 && button < 12; }

}  // namespace

extern "C" {

void zel_genesis_binds_init(const char *path) {
  for (int p = 0; p < 4; p++) player_defaults(p);
  s_loaded = true;
  load(file_of(path));
}

int zel_genesis_binds_get_key(const char *path, int player, int button) {
  ensure(path);
  return ok(player, button) ? s_key[player][button] : 0;
}

void zel_genesis_binds_get_pad(const char *path, int player, int button, int *kind_out, int *index_out,
                               int *direction_out) {
  ensure(path);
  // A player or button out of range reads as unbound, with all three outputs 0.
  const PadSource s = ok(player, button) ? s_pad[player][button] : PadSource{0, 0, 0};
  if (kind_out) *kind_out = s.kind;
  if (index_out) *index_out = s.index;
  if (direction_out) *direction_out = s.direction;
}

void zel_genesis_binds_set_key(const char *path, int player, int button, int code) {
  ensure(path);
  if (!ok(player, button)) return;
  s_key[player][button] = code;
  write_player(path, player);
}

void zel_genesis_binds_set_pad(const char *path, int player, int button, int kind, int index, int direction) {
  ensure(path);
  if (!ok(player, button)) return;
  // An axis always gets a sign, since the file form has no neutral one: kind 2, index 3, direction
  // 0 is kept as 1 and written "axis:3:+". Other kinds drop the direction.
  s_pad[player][button] = {kind, index, kind == 2 ? (direction < 0 ? -1 : 1) : 0};
  write_player(path, player);
}

void zel_genesis_binds_reset(const char *path, int player) {
  ensure(path);
  if (player < 0 || player >= 4) return;
  // Restores both the keys and the pad sources of this player; the others keep theirs, in memory
  // and in the file.
  player_defaults(player);
  write_player(path, player);
}

}  // extern "C"
