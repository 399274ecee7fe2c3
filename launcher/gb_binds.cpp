/*
 * Holds one process-wide table of key codes, eight actions by two slots, and mirrors it to a
 * preferences file. The first call loads it: defaults, then the file's lines over them, then the
 * removal of codes held twice. After that, getters answer from memory, and their `path` no longer
 * matters unless init is called again. Setters change the table first and then write all sixteen
 * bindings back among the file's other lines.
 */
#include "launcher/gb_binds.h"

#include <string>
#include <vector>

#include "launcher/binds_file.h"
#include "util/small_file.h"

namespace {

const char *const kGbActionName[8] = {"up", "down", "left", "right", "a", "b", "start", "select"};
// Rows follow the order of kGbActionName and columns are the slots; 0 leaves a slot unbound. No
// code appears twice here, so the defaults alone lose nothing to remove_duplicates().
const int kGbDefaults[8][2] = {{82, 26}, {81, 22}, {80, 4}, {79, 7}, {29, 13}, {27, 14}, {40, 0}, {42, 229}};

int s_gb_binds[8][2];
bool s_loaded = false;

std::string key_of(int action, int slot) {
  return std::string("keyboard.") + kGbActionName[action] + "." + std::to_string(slot);
}

std::string lstrip(const std::string &s) {
  const size_t a = s.find_first_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a);
}

std::string rstrip(const std::string &s) {
  const size_t b = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(0, b + 1);
}

/* A slot whose code differs from its default wins, then slot 0, then the
   lower action: the others holding the same code are unbound. */
void remove_duplicates() {
  for (int a = 0; a < 8; a++)
    for (int s = 0; s < 2; s++) {
      const int code = s_gb_binds[a][s];
      // Several slots may be unbound at once, so 0 is no duplicate.
      if (!code) continue;
      int keep_a = a, keep_s = s;
      // The lowest rank keeps the code: 0 and 2 for changed slots 0 and 1, 4 and 6 for slots still
      // at their default. If the file gives "a" slot 0 the code 82, that slot ranks 0 and "up"
      // slot 0, where 82 is the default, ranks 4, so "up" loses it.
      const auto rank = [&](int x, int y) { return (s_gb_binds[x][y] != kGbDefaults[x][y] ? 0 : 4) + y * 2; };
      for (int b = 0; b < 8; b++)
        for (int t = 0; t < 2; t++) {
          if (s_gb_binds[b][t] != code) continue;
          const int r = rank(b, t), k = rank(keep_a, keep_s);
          if (r < k || (r == k && b < keep_a)) keep_a = b, keep_s = t;
        }
      for (int b = 0; b < 8; b++)
        for (int t = 0; t < 2; t++)
          if (s_gb_binds[b][t] == code && (b != keep_a || t != keep_s)) s_gb_binds[b][t] = 0;
    }
}

/* The other lines belong to the rest of the preferences; only the
   bindings' own keys whose values bind nothing are reported. */
void load(const std::string &path) {
  int line_no = 0;
  for (const std::string &raw : binds_read_lines(path)) {
    ++line_no;
    // Only the first 255 bytes of a line are looked at.
    const std::string t = lstrip(raw.substr(0, 255));
    const size_t eq = t.find('=');
    if (t.empty() || t[0] == '#' || t[0] == ';' || eq == std::string::npos) continue;
    const std::string key = rstrip(t.substr(0, eq)), value = rstrip(lstrip(t.substr(eq + 1)));
    for (int a = 0; a < 8; a++)
      for (int s = 0; s < 2; s++) {
        if (key != key_of(a, s)) continue;
        if (value.rfind("key:", 0) == 0)
          s_gb_binds[a][s] = binds_number(value.substr(4));
        else if (value == "none")
          s_gb_binds[a][s] = 0;
        else
          MorvathenV4::report_ini_line("Game Boy input", path, line_no, "not key:<scancode> or none", t);
      }
  }
  // Must wait until the whole file is read: a line may take a code that another slot still has
  // from the defaults, and a later line may yet change that slot.
  remove_duplicates();
}

/* Whether `line` sets `key`: the key after leading blanks, then blanks and "=". */
bool sets_key(const std::string &line, const std::string &key) {
  const std::string l = lstrip(line);
  if (l.compare(0, key.size(), key) != 0) return false;
  const size_t at = l.find_first_not_of(" \t", key.size());
  return at != std::string::npos && l[at] == '=';
}

void write(const char *path) {
  if (!path) return;
  std::vector<std::string> lines = binds_read_lines(path);
  for (int a = 0; a < 8; a++)
    for (int s = 0; s < 2; s++) {
      const std::string key = key_of(a, s);
      // Gives, for example, "keyboard.up.0=key:82", the form load() reads back.
      const std::string line = key + (s_gb_binds[a][s] ? "=key:" + std::to_string(s_gb_binds[a][s]) : "=none");
      bool replaced = false;
      for (std::string &l : lines)
        if (!replaced && sets_key(l, key)) {
          l = line;
          replaced = true;
        }
      if (!replaced) lines.push_back(line);
    }
  binds_write_lines(path, lines);
}

void ensure(const char *path) {
  if (!s_loaded) zel_gb_binds_init(path);
}

bool ok(int action, int slot) { return action >= 0 && action < 8 && slot >= 0 && slot < 2; }

}  // namespace

extern "C" {

void zel_gb_binds_init(const char *path) {
  for (int a = 0; a < 8; a++)
    for (int s = 0; s < 2; s++) s_gb_binds[a][s] = kGbDefaults[a][s];
  // Set even without a path, so the defaults then stand as the loaded table.
  s_loaded = true;
  if (path) load(path);
}

int zel_gb_binds_get_slot(const char *path, int action, int slot) {
  ensure(path);
  return ok(action, slot) ? s_gb_binds[action][slot] : 0;
}

int zel_gb_binds_get(const char *path, int action) {
  return zel_gb_binds_get_slot(path, action, 0);
}

void zel_gb_binds_set_slot(const char *path, int action, int slot, int code) {
  ensure(path);
  // A bad action, slot or code leaves the bindings as they were and writes nothing.
  if (!ok(action, slot) || code < 0 || code > 511) return;
  // Takes the key from whichever slot held it, so the newest binding wins: giving 82 to "a" slot 0
  // clears "up" slot 0 if that held it. The target is assigned afterwards, so setting a slot to
  // the code it already has keeps it.
  if (code)
    for (int a = 0; a < 8; a++)
      for (int s = 0; s < 2; s++)
        if (s_gb_binds[a][s] == code) s_gb_binds[a][s] = 0;
  s_gb_binds[action][slot] = code;
  write(path);
}

void zel_gb_binds_set(const char *path, int action, int code) {
  zel_gb_binds_set_slot(path, action, 0, code);
}

void zel_gb_binds_reset(const char *path) {
  ensure(path);
  for (int a = 0; a < 8; a++)
    for (int s = 0; s < 2; s++) s_gb_binds[a][s] = kGbDefaults[a][s];
  write(path);
}

}  // extern "C"
