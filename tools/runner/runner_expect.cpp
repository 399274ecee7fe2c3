/*
 * Turns a test folder into one record of expectations. load_test_folder reads the directive file
 * through parse_expectations, then the TTY reference, then gathers the reference pictures by name;
 * the first problem stops it with a message. Two helpers stand apart from loading:
 * dump_interval_for works on frame numbers such as those taken from picture names, and
 * resolve_symbols fills in the {symbol} marks of a text.
 */
#include "tools/runner/runner_expect.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <sstream>

namespace runner {

namespace {

bool read_file(const std::filesystem::path &path, std::string &out, std::string &error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path.string() + ": cannot be read";
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

// A final newline adds no empty line, so "a\r\nb\n" gives "a" and "b". Empty lines in between are
// kept, which holds line numbers and TTY comparisons in step with the file.
std::vector<std::string> split_lines(const std::string &text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

/* "key" or "key value", the key of lower-case letters, digits and '_'. */
bool split_key(const std::string &line, std::string &key, std::string &value) {
  size_t n = 0;
  while (n < line.size() && word_char(line[n])) ++n;
  // The key has to end at a space or at the end of the line, so "status=1" is refused. Just one
  // space is skipped: a second one becomes part of the value.
  if (n == 0 || (n < line.size() && line[n] != ' ')) return false;
  key = line.substr(0, n);
  value = n < line.size() ? line.substr(n + 1) : std::string();
  return true;
}

bool lower_hex(const std::string &s, size_t digits) {
  return s.size() == digits && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

/* display_NNNNNN.png: its frame number. */
bool frame_picture(const std::string &name, uint64_t &frame) {
  const std::string head = "display_", tail = ".png";
  // The length test demands exactly six digits: display_000120.png gives frame 120, while
  // display_120.png is refused.
  if (name.size() != head.size() + 6 + tail.size() || name.compare(0, head.size(), head) != 0 ||
      name.compare(head.size() + 6, tail.size(), tail) != 0)
    return false;
  const std::string digits = name.substr(head.size(), 6);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
  frame = std::stoull(digits);
  return true;
}

bool whole_number(const std::string &s, uint64_t &out) {
  // Eighteen digits fit in 64 bits, so std::stoull cannot throw here.
  if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::stoull(s);
  return true;
}

}  // namespace

bool parse_expectations(const std::string &text, const std::string &file, Expectations &out, std::string &error) {
  int number = 0;
  for (const std::string &line : split_lines(text)) {
    ++number;
    auto fail = [&](const std::string &what) {
      error = file + ":" + std::to_string(number) + ": " + what;
      return false;
    };
    if (line.empty() || line[0] == '#') continue;
    std::string key, value;
    if (!split_key(line, key, value)) return fail("not a directive: " + line);
    // `modes` without a value passes this test and is refused in its own branch, with a message
    // that fits it better.
    if (key != "modes" && value.empty()) return fail(key + " needs a value");
    uint64_t n = 0;
    // Directives kept in lists, such as pass and line, add up when repeated; single values such as
    // status keep the last one given.
    if (key == "status") {
      if (!whole_number(value, n) || n > 255) return fail("status takes 0..255, not \"" + value + "\"");
      out.status = int(n);
    } else if (key == "pass") {
      out.passes.push_back(value);
    } else if (key == "line") {
      out.lines.push_back(value);
    } else if (key == "output") {
      out.outputs.push_back(value);
    } else if (key == "crash") {
      out.crashes.push_back(value);
    } else if (key == "report") {
      std::string rkey, rvalue;
      if (!split_key(value, rkey, rvalue) || rvalue.empty()) return fail("report takes KEY VALUE");
      out.reports.emplace_back(rkey, rvalue);
    } else if (key == "modes") {
      std::istringstream words(value);
      // Drops the initial "default" entry, and the words of an earlier modes line, so that the
      // last such line alone decides.
      out.modes.clear();
      for (std::string w; words >> w;) {
        if (w != "hle" && w != "fiber" && w != "interp") return fail("unknown mode \"" + w + "\" (hle, fiber, interp)");
        out.modes.push_back(w);
      }
      if (out.modes.empty()) return fail("modes names no mode");
    } else if (key == "frames") {
      if (!whole_number(value, n) || n == 0) return fail("frames takes a positive whole number");
      out.frames = n;
    } else if (key == "time") {
      if (!whole_number(value, n) || n == 0) return fail("time takes a positive whole number of seconds");
      out.time_limit = double(n);
    } else if (key == "boot") {
      if (value != "disc" && value != "embedded") return fail("boot takes disc or embedded");
      out.boot = value;
    } else if (key == "differential") {
      if (value != "off") return fail("differential takes off");
      out.differential = false;
    } else if (key == "env") {
      const size_t eq = value.find('=');
      // The name may not be empty, but the value may. The first '=' splits, so "A=b=c" becomes "A"
      // and "b=c".
      if (eq == 0 || eq == std::string::npos) return fail("env takes NAME=VALUE");
      out.env.emplace_back(value.substr(0, eq), value.substr(eq + 1));
    } else if (key == "sha256") {
      std::string what, digest;
      if (!split_key(value, what, digest) || (what != "ram" && what != "vram" && what != "spu_ram") ||
          !lower_hex(digest, 64))
        return fail("sha256 takes ram|vram|spu_ram and 64 lower-case hex digits");
      out.digests[what] = digest;
    } else {
      return fail("unknown directive: " + line);
    }
  }
  return true;
}

bool load_test_folder(const std::filesystem::path &dir, const std::filesystem::path &expect_file, Expectations &out,
                      std::string &error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    error = dir.string() + ": not a folder";
    return false;
  }
  std::string text;
  const fs::path expect = expect_file.empty() ? dir / "expect.txt" : expect_file;
  // A file named by the caller has to exist, so it is read without a check and fails loudly. A
  // missing expect.txt is fine and leaves the defaults of `out` in place.
  if (!expect_file.empty() || fs::exists(expect, ec)) {
    if (!read_file(expect, text, error) || !parse_expectations(text, expect.string(), out, error)) return false;
  }
  const fs::path tty = dir / "tty.txt";
  if (fs::exists(tty, ec)) {
    if (!read_file(tty, text, error)) return false;
    // Assigned only when the file exists: an empty tty.txt expects no lines at all, which differs
    // from having no expectation.
    out.tty = split_lines(text);
  }
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Names with ".actual." are passed over before the name check below, which would refuse them.
    if (it->path().extension() != ".png" || name.find(".actual.") != std::string::npos) continue;
    uint64_t f = 0;
    if (frame_picture(name, f)) {
      if (f == 0) {
        error = it->path().string() + ": frame 0 is never shown";
        return false;
      }
      out.picture_frames.push_back(f);
    } else if (name != "display.png" && name != "vram.png") {
      error = it->path().string() + ": not a reference picture name (display.png, vram.png, display_NNNNNN.png)";
      return false;
    }
    out.pictures.push_back(name);
  }
  // Directory order is unspecified, so sorting makes the list repeatable. picture_frames is not
  // sorted with it: the two lists do not match index by index.
  std::sort(out.pictures.begin(), out.pictures.end());
  return true;
}

// gcd(0, f) is f, so 0 is a neutral start and also the result for an empty list. Frames 120 and
// 300 give 60, and multiples of 60 meet both.
uint64_t dump_interval_for(const std::vector<uint64_t> &frames) {
  uint64_t g = 0;
  for (uint64_t f : frames) g = std::gcd(g, f);
  return g;
}

// Edits `text` in place from left to right, so on failure the marks before the missing symbol are
// already replaced.
bool resolve_symbols(std::string &text, const std::map<std::string, uint32_t> &symbols, std::string &error) {
  // The cast is needed because std::isalnum is undefined for negative values, which a plain char
  // can hold.
  auto symbol_char = [](char c) { return std::isalnum((unsigned char)c) || c == '_'; };
  for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
    size_t end = open + 1;
    while (end < text.size() && symbol_char(text[end])) ++end;
    // Braces that do not enclose a plain name, such as "{}" or "{a b}", stay in the text as they
    // are.
    if (end == open + 1 || end == text.size() || text[end] != '}') continue;
    const std::string name = text.substr(open + 1, end - open - 1);
    const auto it = symbols.find(name);
    if (it == symbols.end()) {
      error = "symbol " + name + " is not in the program";
      return false;
    }
    // Room for eight digits and the terminator, enough for 32 bits. With a symbol main at
    // 0x80010000, "at {main}" becomes "at 80010000".
    char addr[9];
    std::snprintf(addr, sizeof addr, "%08X", it->second);
    text.replace(open, end + 1 - open, addr);
  }
  return true;
}

}  // namespace runner
