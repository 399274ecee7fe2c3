#include "util/toml_read.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "util/hex_text.h"
#include "util/small_file.h"
#include "util/toml_syntax.h"

namespace MorvathenV4::toml_read {

bool read_text_file(const std::filesystem::path &path, std::string &text, std::string &error) {
  return read_small_file(path, text, error) == SmallFileRead::ok;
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

toml::local_date date_of(const TomlNode &n) {
  return toml::local_date(n.year, static_cast<toml::month_t>(n.month - 1), n.day);
}

toml::local_time time_of(const TomlNode &n) {
  return toml::local_time(n.hour, n.minute, n.second, n.nanosecond / 1000000, n.nanosecond / 1000 % 1000,
                          n.nanosecond % 1000);
}

toml::value to_value(const TomlNode &n) {
  using K = TomlNode::Kind;
  switch (n.kind) {
    case K::table: {
      toml::table t;
      for (const auto &[k, v] : n.table) t.emplace(k, to_value(v));
      return toml::value(std::move(t));
    }
    case K::array: {
      toml::array a;
      a.reserve(n.array.size());
      for (const TomlNode &v : n.array) a.push_back(to_value(v));
      return toml::value(std::move(a));
    }
    case K::string:
      return toml::value(n.text);
    case K::integer:
      return toml::value(toml::integer(n.integer));
    case K::floating:
      return toml::value(toml::floating(n.floating));
    case K::boolean:
      return toml::value(n.boolean);
    case K::date:
      return toml::value(date_of(n));
    case K::time:
      return toml::value(time_of(n));
    case K::date_time:
      if (n.has_offset)
        return toml::value(toml::offset_datetime(date_of(n), time_of(n),
                                                 toml::time_offset(n.offset_minutes / 60, n.offset_minutes % 60)));
      return toml::value(toml::local_datetime(date_of(n), time_of(n)));
  }
  return toml::value();
}

}  // namespace

namespace {

// The size and nesting limits, then the strict parse.
TomlNode checked_parse(const std::string &text) {
  if (text.size() > kMaxConfigBytes)
    throw strict_syntax_error("the text is " + std::to_string(text.size()) +
                              " bytes; configuration files are limited to 1 MiB");
  if (const TooDeep deep = too_deep(text); deep.line)
    throw nesting_error((deep.dotted_key ? "a dotted key has more than " + std::to_string(kMaxNesting) + " parts"
                                         : "arrays or inline tables nest deeper than " + std::to_string(kMaxNesting) +
                                               " levels") +
                        " at line " + std::to_string(deep.line));
  TomlNode doc;
  std::string problem;
  if (!parse_strict(text, doc, problem)) throw strict_syntax_error(problem);
  return doc;
}

}  // namespace

toml::value parse_text(const std::string &text, const std::string &name) {
  // The strict parser first: the lookup library is only handed documents
  // that conform (it misreads some malformed ones outside its buffers).
  const TomlNode doc = checked_parse(text);
  // The library's own reading keeps each value's line for messages; the few
  // valid documents it refuses (a table defined after an array of tables
  // within it) are taken from the strict parse.
  try {
    std::istringstream stream(text);
    return toml::parse(stream, name);
  } catch (const toml::syntax_error &) {
    return to_value(doc);
  }
}

toml::value parse_text_unlined(const std::string &text) { return to_value(checked_parse(text)); }

toml::value parse_file(const std::filesystem::path &path) {
  std::string text, error;
  if (!read_text_file(path, text, error)) throw Error(error);
  return parse_text(text, path.string());
}

std::string type_phrase(const toml::value &v) {
  switch (v.type()) {
    case toml::value_t::boolean:
      return "a boolean";
    case toml::value_t::integer:
      return "an integer";
    case toml::value_t::floating:
      return "a float";
    case toml::value_t::string:
      return "a string";
    case toml::value_t::offset_datetime:
    case toml::value_t::local_datetime:
      return "a date-time";
    case toml::value_t::local_date:
      return "a date";
    case toml::value_t::local_time:
      return "a time";
    case toml::value_t::array:
      return "an array";
    case toml::value_t::table:
      return "a table";
    default:
      return "empty";
  }
}

namespace {

// The value's line, numbered, when the document was read with lines.
std::string quoted_line(const toml::value &v) {
  const toml::source_location at = v.location();
  if (at.file_name() == "unknown file") return {};
  return "\n " + std::to_string(at.line()) + " | " + at.line_str();
}

}  // namespace

void wrong_type(const std::string &key, const std::string &expected, const toml::value &v) {
  throw key_error("key \"" + key + "\" must be " + expected + ", not " + type_phrase(v) + quoted_line(v));
}

void wrong_element_type(const std::string &key, const std::string &expected, const toml::value &v) {
  throw key_error("each element of key \"" + key + "\" must be " + expected + ", not " + type_phrase(v) +
                  quoted_line(v));
}

const toml::value &at(const toml::value &table, const std::string &key) {
  if (!table.is_table() || !table.contains(key)) throw key_error("missing key \"" + key + "\"");
  return table.at(key);
}

const toml::array &array_at(const toml::value &table, const std::string &key) {
  const toml::value &v = at(table, key);
  if (!v.is_array()) wrong_type(key, "an array", v);
  return v.as_array();
}

const toml::table &table_at(const toml::value &table, const std::string &key) {
  const toml::value &v = at(table, key);
  if (!v.is_table()) wrong_type(key, "a table", v);
  return v.as_table();
}

int64_t int_in_range(const toml::value &table, const std::string &key, int64_t lo, int64_t hi, int64_t fallback,
                     const std::string &label) {
  if (!table.contains(key)) return fallback;
  const int64_t v = get<int64_t>(table, key);
  if (v < lo || v > hi) fail(label + " must be " + std::to_string(lo) + " to " + std::to_string(hi) + ", got " +
                             std::to_string(v));
  return v;
}

const toml::value *sub_table(const toml::value &table, const std::string &key) {
  if (!table.contains(key)) return nullptr;
  const toml::value &v = table.at(key);
  if (!v.is_table()) wrong_type(key, "a table", v);
  return &v;
}

uint32_t hex32(const toml::value &table, const std::string &key, const std::string &field) {
  return parse_hex32(get<std::string>(table, key), field);
}

uint32_t hex32_or(const toml::value &table, const std::string &key, const std::string &field, uint32_t fallback) {
  return table.contains(key) ? hex32(table, key, field) : fallback;
}

const toml::array &array_or_empty(const toml::value &table, const std::string &key) {
  static const toml::array empty;
  if (!table.contains(key)) return empty;
  const toml::value &v = table.at(key);
  if (!v.is_array()) wrong_type(key, "an array", v);
  return v.as_array();
}

void append_hex32_list(const toml::value &table, const std::string &key, const std::string &field,
                       std::vector<uint32_t> &out) {
  for (const toml::value &item : array_or_empty(table, key)) {
    if (!item.is_string()) wrong_element_type(key, "a string", item);
    out.push_back(parse_hex32(item.as_string().str, field));
  }
}

std::vector<uint32_t> hex32_list(const toml::value &table, const std::string &key, const std::string &field) {
  std::vector<uint32_t> out;
  append_hex32_list(table, key, field, out);
  return out;
}

}  // namespace MorvathenV4::toml_read
