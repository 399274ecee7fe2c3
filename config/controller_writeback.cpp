/*
 * Sets one boolean in the [controller] table of a TOML file by editing its lines instead of
 * writing the document out anew, so comments, order and unrelated settings survive. The entry
 * point reads the old text, edit produces the new text, and the result is written atomically. edit
 * replaces the key's line if the table has one, inserts a line if it doesn't, and appends the
 * table if there is none. The small helpers above it only classify lines and do not parse TOML
 * values.
 */
#include "config/controller_writeback.h"

#include <unistd.h>

#include <vector>

#include "util/atomic_file.h"
#include "util/toml_read.h"

namespace MorvathenV4 {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

size_t first_non_blank(const std::string &line) {
  size_t i = 0;
  while (i < line.size() && is_blank(line[i])) ++i;
  return i;
}

bool starts_with_char(const std::string &line, char c) {
  const size_t i = first_non_blank(line);
  return i < line.size() && line[i] == c;
}

std::string trim_blanks(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && is_blank(s[b])) ++b;
  while (e > b && is_blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// "[controller]", also written with blanks or quotes inside the brackets;
// "[[controller]]" is an array of tables, not this table.
bool is_controller_header(const std::string &line) {
  // The first '[' and first ']' are used, so "[[controller]]" yields "[controller", which matches
  // none of the names.
  const size_t open = line.find('[');
  const size_t close = line.find(']');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  const std::string name = trim_blanks(line.substr(open + 1, close - open - 1));
  return name == "controller" || name == "\"controller\"" || name == "'controller'";
}

// A line setting `key`: the key (bare or quoted) then blanks and "=".
bool sets_key(const std::string &line, const std::string &key) {
  if (starts_with_char(line, '#')) return false;
  const std::string text = line.substr(first_non_blank(line));
  for (const std::string &spelling : {key, "\"" + key + "\"", "'" + key + "'"}) {
    if (text.compare(0, spelling.size(), spelling) != 0) continue;
    // Requiring "=" right after the blanks keeps a key from matching a longer one that starts the
    // same way.
    size_t i = spelling.size();
    while (i < text.size() && is_blank(text[i])) ++i;
    if (i < text.size() && text[i] == '=') return true;
  }
  return false;
}

bool has_content(const std::string &line) {
  return first_non_blank(line) < line.size();
}

std::string edit(const std::string &text, const std::string &key, const std::string &new_line) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // CRLF endings are stripped here and lines are rejoined with LF, so an edited table converts
    // the whole file to LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  // Splitting loses whether the last line had a newline, so it is noted here and restored at the
  // end.
  const bool final_lf = !text.empty() && text.back() == '\n';

  size_t header = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (starts_with_char(lines[i], '[') && is_controller_header(lines[i])) {
      header = i;
      break;
    }
  }
  if (header == lines.size()) {
    std::string out = text;
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out + "\n[controller]\n" + new_line + "\n";
  }

  size_t section_end = header + 1;
  while (section_end < lines.size() && !starts_with_char(lines[section_end], '[')) ++section_end;
  bool replaced = false;
  for (size_t i = header + 1; i < section_end; ++i) {
    if (sets_key(lines[i], key)) {
      // The whole line is replaced, so its indentation and any trailing comment go with it.
      lines[i] = new_line;
      replaced = true;
      break;
    }
  }
  if (!replaced) {
    // Inserts after the last line with content, comments included, so blank lines before the next
    // table stay below the new key. An empty table gets it right under the header.
    size_t insert_at = header + 1;
    for (size_t i = header + 1; i < section_end; ++i)
      if (has_content(lines[i])) insert_at = i + 1;
    lines.insert(lines.begin() + long(insert_at), new_line);
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  if (final_lf) out += '\n';
  return out;
}

}  // namespace

// Returns false with nothing written for an empty key. A missing file starts as empty text and is
// created with just the table.
bool upsert_game_toml_controller_bool(const std::filesystem::path &path, const std::string &key, bool value) {
  if (key.empty()) return false;
  std::string text, error;
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    // An existing file that cannot be read or written is left alone rather
    // than replaced by a file holding only the new table.
    if (!toml_read::read_text_file(path, text, error) || ::access(path.c_str(), W_OK) != 0) return false;
  }
  return write_file_atomically(path, edit(text, key, key + " = " + (value ? "true" : "false")));
}

}  // namespace MorvathenV4
