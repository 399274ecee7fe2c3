/*
 * Keeps a fixed table of accounts with a level each in memory and mirrors it to a text file. A
 * load clears the table, fixes the path and parses the file into it; lookups scan the table, and a
 * change that takes effect rewrites the file from it. The load has to come first, since it sets
 * the path that saving and line reports use. Text that the parser skipped, or comments added by
 * hand, vanish at the next save because only the header and the table are written.
 */
#include "launcher/launcher_moderation.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "util/atomic_file.h"
#include "util/small_file.h"
#include "launcher/launcher_text.h"

namespace {

// Both arrays leave room for the terminator, which is where the limits of 39 and 63 bytes come
// from.
struct Entry {
  char id[40];
  char label[64];
  int level;
};

// Slots 0 to g_count - 1 are in use without gaps; anything beyond may hold leftovers of removed
// entries.
Entry g_entries[PELMORA_MODERATION_MAX];
int g_count = 0;
std::string g_path;
bool g_loaded = false;

const char kHeader[] =
    "# Players you have chosen not to hear from, or not to meet.\n"
    "#\n"
    "# The key on the left is an opaque account id from the lobby server.\n"
    "# The name on the right is only a LABEL, so this file is readable --\n"
    "# it is never matched on, and it is whatever the player was last\n"
    "# called. Renaming does not escape this list, and nobody inherits an\n"
    "# entry by taking a name.\n"
    "#\n"
    "#   [ignored]  their chat is hidden\n"
    "#   [blocked]  hidden everywhere, and the matchmaker is asked not to\n"
    "#              pair you\n"
    "#\n"
    "# Written by the launcher; safe to edit by hand while it is closed.\n";

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// An all-blank string ends with b == e and gives an empty result.
std::string trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) b++;
  while (e > b && blank(s[e - 1])) e--;
  return s.substr(b, e - b);
}

/* An id that reads back as itself from the file. */
bool id_writable(const char *id) {
  const size_t n = std::strlen(id);
  if (n == 0 || n > 39 || id[0] == '[' || id[0] == '#' || id[0] == ';') return false;
  for (size_t i = 0; i < n; i++) {
    // Unsigned, so that bytes from 0x80 up pass instead of comparing as negative where char is
    // signed.
    const unsigned char c = (unsigned char)id[i];
    if (c <= 0x20 || c == 0x7f || c == '=') return false;
  }
  return true;
}

/* The label as the file keeps it: no control characters and no '=' (a
   line end would start a line of its own), no blanks at the ends, at most
   63 bytes. */
std::string clean_label(const char *label) {
  std::string out;
  for (const char *p = label ? label : ""; *p; p++) {
    const unsigned char c = (unsigned char)*p;
    if (c >= 0x20 && c != 0x7f && c != '=') out += (char)c;
  }
  // Trimming before the cut keeps leading blanks from using up the 63 bytes; the cut can expose a
  // blank at the new end, hence the second trim.
  out = trim(out);
  if (out.size() > 63) out = trim(out.substr(0, 63));
  return out;
}

// Linear scan with an exact, case-sensitive match; the index it returns holds only until an entry
// is removed.
int find(const char *id) {
  if (!id || !*id) return -1;
  for (int i = 0; i < g_count; i++)
    if (std::strcmp(g_entries[i].id, id) == 0) return i;
  return -1;
}

void report(int line_no, const char *why, const std::string &line) {
  MorvathenV4::report_ini_line("Moderation", g_path, line_no, why, line);
}

void read_file() {
  int level = 0, line_no = 0;
  for (const std::string &raw : MorvathenV4::read_ini_lines(g_path, "Moderation")) {
    ++line_no;
    if (g_count >= PELMORA_MODERATION_MAX) {
      report(line_no, "the list is full", raw);
      break;
    }
    const std::string line = trim(raw);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      // An unknown section sets level to 0, so the entries below it are reported and skipped
      // rather than falling into the section before it.
      level = line == "[ignored]" ? 1 : line == "[blocked]" ? 2 : 0;
      if (!level) report(line_no, "not [ignored] or [blocked]", line);
      continue;
    }
    if (!level) {
      report(line_no, "outside [ignored] and [blocked]", line);
      continue;
    }
    const size_t eq = line.find('=');
    // Only the first '=' splits: "a1 = Bob = x" gives key "a1" and label "Bob = x". A line without
    // '=' is all key, with an empty label.
    const std::string key = trim(line.substr(0, eq)), label = eq == std::string::npos ? "" : trim(line.substr(eq + 1));
    if (key.empty() || key.size() > 39) {
      report(line_no, key.empty() ? "no id" : "id longer than 39 bytes", line);
      continue;
    }
    Entry &e = g_entries[g_count++];
    std::memset(&e, 0, sizeof e);
    safe_copy(e.id, sizeof e.id, key.c_str());
    safe_copy(e.label, sizeof e.label, label.substr(0, 63).c_str());
    e.level = level;
  }
}

}  // namespace

extern "C" {

void pelmora_moderation_load(const char *dir) {
  g_count = 0;
  // Set before read_file, which reads from this path and names it in reports.
  g_path = std::string(dir && *dir ? dir : ".") + "/" + PELMORA_MODERATION_FILE;
  g_loaded = true;
  read_file();
}

int pelmora_moderation_save(void) {
  if (!g_loaded) return -1;
  std::string text = kHeader;
  // One pass per level groups the entries under their headings; a level with no entries gets no
  // heading. Table order within a level is kept, but after a reload all ignored entries precede
  // the blocked ones.
  for (int level = 1; level <= 2; level++) {
    bool any = false;
    for (int i = 0; i < g_count; i++) {
      if (g_entries[i].level != level) continue;
      if (!any) text += level == 1 ? "\n[ignored]\n" : "\n[blocked]\n";
      any = true;
      text += std::string(g_entries[i].id) + " = " + g_entries[i].label + "\n";
    }
  }
  return MorvathenV4::write_file_atomically(g_path, text) ? 0 : -1;
}

int pelmora_moderation_level(const char *account) {
  const int i = find(account);
  return i < 0 ? 0 : g_entries[i].level;
}

int pelmora_moderation_is_ignored(const char *account) {
  const int level = pelmora_moderation_level(account);
  return level == 1 || level == 2;
}

int pelmora_moderation_is_blocked(const char *account) {
  return pelmora_moderation_level(account) == 2;
}

void pelmora_moderation_set(const char *account, const char *label, int level) {
  if (!account || !*account) return;
  const int i = find(account);
  const std::string clean = clean_label(label);
  if (i >= 0) {
    if (level == 0) {
      // Order is not preserved: the last entry fills the gap, so a caller walking by index must
      // not step past this slot after a removal. For the last entry itself this is a harmless
      // self-copy.
      g_entries[i] = g_entries[g_count - 1];
      g_count--;
    } else {
      g_entries[i].level = level;
      // An empty cleaned label leaves the stored one, so a level can change without the name being
      // known.
      if (!clean.empty()) safe_copy(g_entries[i].label, sizeof g_entries[i].label, clean.c_str());
    }
    pelmora_moderation_save();
    return;
  }
  // Reached only for an id not in the table, so removing an unknown one changes nothing and writes
  // no file.
  if (level == 0 || g_count >= PELMORA_MODERATION_MAX || !id_writable(account)) return;
  Entry &e = g_entries[g_count++];
  std::memset(&e, 0, sizeof e);
  safe_copy(e.id, sizeof e.id, account);
  safe_copy(e.label, sizeof e.label, clean.c_str());
  e.level = level;
  pelmora_moderation_save();
}

int pelmora_moderation_count(void) {
  return g_count;
}

int pelmora_moderation_get(int index, char *id, size_t id_size, char *label, size_t label_size, int *level) {
  if (index < 0 || index >= g_count) return 0;
  if (id && id_size) safe_copy(id, id_size, g_entries[index].id);
  if (label && label_size) safe_copy(label, label_size, g_entries[index].label);
  if (level) *level = g_entries[index].level;
  return 1;
}

int pelmora_moderation_blocked_list(char *buffer, size_t size) {
  if (buffer && size) buffer[0] = '\0';
  size_t total = 0, written = 0;
  // Once set it stays set, so a shorter id later on cannot slip in after one that did not fit; the
  // buffer always holds an unbroken start of the list.
  bool stopped = !buffer || size == 0;
  for (int i = 0; i < g_count; i++) {
    if (g_entries[i].level != 2) continue;
    const size_t sep = total ? 1 : 0, n = std::strlen(g_entries[i].id);
    // The 1 is for the terminator. With ids "ab" and "cde" and size 6, "ab" fits (3 bytes), but
    // the second needs 2 + 1 + 3 + 1 = 7; the buffer keeps "ab" and the result is 6.
    if (!stopped && written + sep + n + 1 <= size) {
      if (sep) buffer[written++] = ';';
      std::memcpy(buffer + written, g_entries[i].id, n);
      written += n;
      buffer[written] = '\0';
    } else {
      stopped = true;
    }
    total += sep + n;
  }
  return (int)total;
}

}  // extern "C"
