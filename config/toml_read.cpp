#include "config/toml_read.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "config/config_values.h"
#include "config/toml_syntax.h"

namespace MorvathenV4::toml_read {

bool read_text_file(const std::filesystem::path &path, std::string &text, std::string &error) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (std::filesystem::is_directory(st)) {
    error = "cannot read " + path.string() + ": it is a directory";
    return false;
  }
  // A FIFO or device would block the read or never end.
  if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
    error = "cannot read " + path.string() + ": it is not a regular file";
    return false;
  }
  if (std::filesystem::is_regular_file(st)) {
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxConfigBytes) {
      error = "cannot read " + path.string() + ": it is " + std::to_string(size) +
              " bytes; configuration files are limited to 1 MiB";
      return false;
    }
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad() || buffer.tellp() > std::streamoff(kMaxConfigBytes)) {  // grew while read
    error = "cannot read " + path.string();
    return false;
  }
  text = std::move(buffer).str();
  return true;
}

namespace {

constexpr int kMaxNesting = 128;

struct TooDeep {
  size_t line = 0;  // 0: nothing too deep
  bool dotted_key = false;
};

// Finds the first place where brackets and braces outside strings and
// comments nest deeper than kMaxNesting, or a dotted key has more than
// kMaxNesting parts. A key's dots are counted since the last '=', ',',
// bracket, brace or line end, so a number in a value counts at most one.
TooDeep too_deep(const std::string &t) {
  int depth = 0, dots = 0;
  size_t line = 1;
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '.') {
      if (++dots >= kMaxNesting) return {line, true};
    } else if (c == '=' || c == ',' || c == '\n' || c == '[' || c == ']' || c == '{' || c == '}') {
      dots = 0;
    }
    if (c == '\n') {
      ++line;
    } else if (c == '#') {
      while (i + 1 < t.size() && t[i + 1] != '\n') ++i;
    } else if (c == '"' || c == '\'') {
      const size_t width = t.compare(i, 3, std::string(3, c)) == 0 ? 3 : 1;
      size_t j = i + width;
      for (; j < t.size(); ++j) {
        if (c == '"' && t[j] == '\\') {  // basic strings escape the next character
          if (++j < t.size() && t[j] == '\n') ++line;
        } else if (t[j] == '\n') {
          if (width == 1) break;  // an unterminated string ends at the line; the parser reports it
          ++line;
        } else if (t.compare(j, width, std::string(width, c)) == 0) {
          break;
        }
      }
      i = j < t.size() && t[j] == '\n' ? j - 1 : j + width - 1;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting) return {line, false};
    } else if (c == ']' || c == '}') {
      if (depth > 0) --depth;
    }
  }
  return {};
}

}  // namespace

void check_text(const std::string &text) {
  if (text.size() > kMaxConfigBytes)
    throw strict_syntax_error("the text is " + std::to_string(text.size()) +
                              " bytes; configuration files are limited to 1 MiB");
  if (const TooDeep deep = too_deep(text); deep.line)
    throw nesting_error((deep.dotted_key ? "a dotted key has more than " + std::to_string(kMaxNesting) + " parts"
                                         : "arrays or inline tables nest deeper than " + std::to_string(kMaxNesting) +
                                               " levels") +
                        " at line " + std::to_string(deep.line));
  // The strict parser first: the reading library is only handed documents
  // that conform (it misreads some malformed ones outside its buffers).
  if (std::string problem = syntax_problem(text); !problem.empty()) throw strict_syntax_error(problem);
}

toml::value parse_text(const std::string &text, const std::string &name) {
  check_text(text);
  std::istringstream stream(text);
  return toml::parse(stream, name);
}

toml::value parse_file(const std::filesystem::path &path) {
  std::string text, error;
  if (!read_text_file(path, text, error)) throw std::runtime_error(error);
  return parse_text(text, path.string());
}

int64_t int_in_range(const toml::value &table, const std::string &key, int64_t lo, int64_t hi, int64_t fallback,
                     const std::string &label) {
  if (!table.contains(key)) return fallback;
  const int64_t v = toml::find<int64_t>(table, key);
  if (v < lo || v > hi) fail(label + " must be " + std::to_string(lo) + " to " + std::to_string(hi) + ", got " +
                             std::to_string(v));
  return v;
}

const toml::value *sub_table(const toml::value &table, const std::string &key) {
  if (!table.contains(key)) return nullptr;
  const toml::value &v = table.at(key);
  (void)v.as_table();  // raises the library's type error for a non-table
  return &v;
}

uint32_t hex32(const toml::value &table, const std::string &key, const std::string &field) {
  return parse_hex32(toml::find<std::string>(table, key), field);
}

uint32_t hex32_or(const toml::value &table, const std::string &key, const std::string &field, uint32_t fallback) {
  return table.contains(key) ? hex32(table, key, field) : fallback;
}

const toml::array &array_or_empty(const toml::value &table, const std::string &key) {
  static const toml::array empty;
  return table.contains(key) ? table.at(key).as_array() : empty;
}

void append_hex32_list(const toml::value &table, const std::string &key, const std::string &field,
                       std::vector<uint32_t> &out) {
  for (const toml::value &item : array_or_empty(table, key))
    out.push_back(parse_hex32(item.as_string().str, field));
}

std::vector<uint32_t> hex32_list(const toml::value &table, const std::string &key, const std::string &field) {
  std::vector<uint32_t> out;
  append_hex32_list(table, key, field, out);
  return out;
}

}  // namespace MorvathenV4::toml_read
