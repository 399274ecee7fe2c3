#include "launcher/launcher_ini.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "util/atomic_file.h"
#include "util/small_file.h"
#include "launcher/launcher_text.h"

namespace {

constexpr size_t kMaxEntry = 767, kMaxHeader = 95;

/* The file's lines (read_ini_lines); false, with no lines, for a file
   that is there but cannot be read, which must then be kept. */
bool ini_lines(const char *path, std::vector<std::string> &lines) {
  MorvathenV4::SmallFileRead status;
  lines = MorvathenV4::read_ini_lines(path, "Config", &status);
  return status != MorvathenV4::SmallFileRead::refused;
}

bool ini_rewrite(const char *path, const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &l : lines) text += l + "\n";
  return MorvathenV4::write_file_atomically(path, text);
}

/* The first position at or after `at` that is not a space or a tab. */
size_t skip_blanks(const std::string &l, size_t at = 0) {
  while (at < l.size() && (l[at] == ' ' || l[at] == '\t')) at++;
  return at;
}

bool blank(const std::string &l) {
  return skip_blanks(l) == l.size();
}

/* Whether a line is a section header ("[" first after blanks); `name` gets
   the text up to the first "]" (the rest of the line without one). */
bool ini_header(const std::string &l, std::string &name) {
  const size_t open = skip_blanks(l);
  if (open == l.size() || l[open] != '[') return false;
  const size_t close = l.find(']', open + 1);
  name = l.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
  return true;
}

/* Whether the line sets `key` (any case) from `at`: the key, optional
   blanks, "=". */
bool sets_key(const std::string &l, size_t at, const char *key) {
  const size_t n = std::strlen(key);
  if (l.size() - at < n || !lps_streq_ci(l.substr(at, n).c_str(), key)) return false;
  const size_t eq = skip_blanks(l, at + n);
  return eq < l.size() && l[eq] == '=';
}

/* Whether the line is a "#" comment of a line that sets `key`. */
bool comments_key(const std::string &l, const char *key) {
  const size_t hash = skip_blanks(l);
  return hash < l.size() && l[hash] == '#' && sets_key(l, skip_blanks(l, hash + 1), key);
}

/* The index of the first header of [section] (any case), npos when none. */
size_t find_section(const std::vector<std::string> &lines, const char *section) {
  std::string name;
  for (size_t i = 0; i < lines.size(); i++)
    if (ini_header(lines[i], name) && lps_streq_ci(name.c_str(), section)) return i;
  return std::string::npos;
}

/* Sets `entry` in the body of the section whose header is line `header`:
   over its first line that sets the key, else over its first "#" line
   that comments one out, else after its last non-blank line. */
void set_in_section(std::vector<std::string> &lines, size_t header, const char *key, const std::string &entry) {
  std::string name;
  size_t end = header + 1;
  while (end < lines.size() && !ini_header(lines[end], name)) end++;
  for (const bool commented : {false, true})
    for (size_t i = header + 1; i < end; i++)
      if (commented ? comments_key(lines[i], key) : sets_key(lines[i], skip_blanks(lines[i]), key)) {
        lines[i] = entry;
        return;
      }
  size_t at = header + 1;
  for (size_t i = header + 1; i < end; i++)
    if (!blank(lines[i])) at = i + 1;
  lines.insert(lines.begin() + (long)at, entry);
}

bool has_line_break(const char *text) {
  return std::strpbrk(text, "\r\n") != nullptr;
}

}  // namespace

extern "C" int launcher_ini_kv_write(const char *path, const char *section, const char *key, const char *value) {
  if (!value) value = "";
  if (!path || !*path || !section || !key || !*key || has_line_break(section) || has_line_break(key) ||
      has_line_break(value))
    return 0;
  const std::string entry = (std::string(key) + " = " + value).substr(0, kMaxEntry);
  std::vector<std::string> lines;
  if (!ini_lines(path, lines)) return 0;
  if (const size_t header = find_section(lines, section); header != std::string::npos) {
    set_in_section(lines, header, key, entry);
  } else {
    if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
    lines.push_back(("[" + std::string(section) + "]").substr(0, kMaxHeader));
    lines.push_back(entry);
  }
  return ini_rewrite(path, lines) ? 1 : 0;
}

extern "C" int launcher_ini_remove(const char *path, const char *section, const char *key) {
  if (!path || !*path || !section) return 0;
  MorvathenV4::SmallFileRead status;
  const std::vector<std::string> lines = MorvathenV4::read_ini_lines(path, "Config", &status);
  if (status == MorvathenV4::SmallFileRead::missing) return 1;
  if (status == MorvathenV4::SmallFileRead::refused) return 0;
  std::vector<std::string> kept;
  size_t header_at = std::string::npos;  // the open [section]'s header in `kept`
  bool dropped = false, holds = false;   // of that section: a line dropped, a line left
  const auto close_section = [&] {
    // A section left with blank lines only goes with its header.
    if (header_at != std::string::npos && dropped && !holds) kept.resize(header_at);
    header_at = std::string::npos;
  };
  std::string name;
  for (const std::string &l : lines) {
    if (ini_header(l, name)) {
      close_section();
      if (!lps_streq_ci(name.c_str(), section)) {
        kept.push_back(l);
        continue;
      }
      header_at = kept.size();
      dropped = !key;
      holds = false;
      if (!key) continue;
    } else if (header_at != std::string::npos) {
      if (!key || sets_key(l, skip_blanks(l), key)) {
        dropped = true;
        continue;
      }
      holds |= !blank(l);
    }
    kept.push_back(l);
  }
  close_section();
  return ini_rewrite(path, kept) ? 1 : 0;
}
