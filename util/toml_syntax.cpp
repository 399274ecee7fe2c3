// Kept apart from the readers: both TOML libraries use the namespace "toml".
#include "util/toml_syntax.h"

#include <toml++/toml.h>

#include <cstdio>
#include <string_view>
#include "util/utf8.h"

namespace MorvathenV4::toml_read {
namespace {

// Line `number` (from 1) of `text`, printable ASCII kept, other bytes escaped.
std::string quoted_line(const std::string &text, size_t number) {
  size_t start = 0;
  for (size_t n = 1; n < number && start != std::string::npos; ++n) {
    start = text.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos || start > text.size()) return {};
  const size_t end = std::min(text.find('\n', start), std::min(text.size(), start + 160));
  std::string out;
  for (size_t i = start; i < end; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else if (c != '\r') {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// toml++ 3.3 asks whether a non-ASCII character is whitespace through a
// switch that has no case for U+00A1..U+0499, U+2C5E..U+3057 (but U+3000)
// or U+FB26..U+FEFE:
// such a character reaches __builtin_unreachable, undefined behaviour. None
// of them is whitespace, and the parser treats every other non-whitespace
// character outside ASCII alike, so it is shown each of them moved to the
// private-use plane 15 (U+F0000 + code point, columns count characters) and
// its messages are moved back.
constexpr char32_t kMovedBase = 0xF0000;

bool unclassified(char32_t c) {
  return (c > 0xA0 && c < 0x49A) || (c >= 0x2C5E && c < 0x3058 && c != 0x3000) || (c >= 0xFB26 && c < 0xFEFF);
}

// The code point of the well-formed two- or three-byte UTF-8 sequence at
// `i` and its length; 0 for anything else.
size_t decode_2_or_3(const std::string &s, size_t i, char32_t &c) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const auto tail = [&](size_t k) { return k < s.size() && (at(k) & 0xC0) == 0x80; };
  if (at(i) >= 0xC2 && at(i) <= 0xDF && tail(i + 1)) {
    c = char32_t(at(i) & 0x1F) << 6 | char32_t(at(i + 1) & 0x3F);
    return 2;
  }
  if ((at(i) & 0xF0) == 0xE0 && tail(i + 1) && tail(i + 2)) {
    c = char32_t(at(i) & 0x0F) << 12 | char32_t(at(i + 1) & 0x3F) << 6 | char32_t(at(i + 2) & 0x3F);
    return c >= 0x800 && (c < 0xD800 || c > 0xDFFF) ? 3 : 0;
  }
  return 0;
}

void append_utf8(std::string &out, char32_t c) {
  char u[4];
  out.append(u, (size_t)utf8_encode((uint32_t)c, u));
}

std::string move_unclassified(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t c = 0;
    const size_t n = static_cast<unsigned char>(text[i]) >= 0xC2 ? decode_2_or_3(text, i, c) : 0;
    if (n && unclassified(c)) {
      append_utf8(out, kMovedBase + c);
      i += n;
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string move_back(std::string_view message) {
  std::string out;
  for (size_t i = 0; i < message.size();) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(message[k]); };
    if (at(i) == 0xF3 && i + 3 < message.size() && (at(i + 1) & 0xC0) == 0x80 && (at(i + 2) & 0xC0) == 0x80 &&
        (at(i + 3) & 0xC0) == 0x80) {
      const char32_t c = char32_t(at(i) & 0x07) << 18 | char32_t(at(i + 1) & 0x3F) << 12 |
                         char32_t(at(i + 2) & 0x3F) << 6 | char32_t(at(i + 3) & 0x3F);
      if (c >= kMovedBase && unclassified(c - kMovedBase)) {
        append_utf8(out, c - kMovedBase);
        i += 4;
        continue;
      }
    }
    out += message[i++];
  }
  return out;
}

// Puts moved characters back in the keys and strings of a parsed document.
void restore(std::string &s) {
  if (s.find('\xF3') != std::string::npos) s = move_back(s);
}

TomlNode convert(const toml::node &n, bool moved) {
  TomlNode out;
  using K = TomlNode::Kind;
  const auto set_date = [&](const toml::date &d) {
    out.has_date = true;
    out.year = d.year;
    out.month = d.month;
    out.day = d.day;
  };
  const auto set_time = [&](const toml::time &t) {
    out.has_time = true;
    out.hour = t.hour;
    out.minute = t.minute;
    out.second = t.second;
    out.nanosecond = int(t.nanosecond);
  };
  switch (n.type()) {
    case toml::node_type::table:
      out.kind = K::table;
      for (const auto &[key, value] : *n.as_table()) {
        out.table.push_back({std::string(key.str()), convert(value, moved)});
        if (moved) restore(out.table.back().key);
      }
      break;
    case toml::node_type::array:
      out.kind = K::array;
      for (const toml::node &value : *n.as_array()) out.array.push_back(convert(value, moved));
      break;
    case toml::node_type::string:
      out.kind = K::string;
      out.text = n.as_string()->get();
      if (moved) restore(out.text);
      break;
    case toml::node_type::integer:
      out.kind = K::integer;
      out.integer = n.as_integer()->get();
      break;
    case toml::node_type::floating_point:
      out.kind = K::floating;
      out.floating = n.as_floating_point()->get();
      break;
    case toml::node_type::boolean:
      out.kind = K::boolean;
      out.boolean = n.as_boolean()->get();
      break;
    case toml::node_type::date:
      out.kind = K::date;
      set_date(n.as_date()->get());
      break;
    case toml::node_type::time:
      out.kind = K::time;
      set_time(n.as_time()->get());
      break;
    case toml::node_type::date_time: {
      out.kind = K::date_time;
      const toml::date_time &dt = n.as_date_time()->get();
      set_date(dt.date);
      set_time(dt.time);
      if (dt.offset) {
        out.has_offset = true;
        out.offset_minutes = dt.offset->minutes;
      }
      break;
    }
    default:
      break;
  }
  return out;
}

}  // namespace

bool parse_strict(const std::string &text, TomlNode &doc, std::string &problem) {
  // The parser only ever sees the moved copy. Moving back is exact unless
  // the text also holds characters of the moved range itself (plane-15
  // private use, U+F00A1 and up), which then come back as their originals.
  const std::string shown = move_unclassified(text);
  try {
    const toml::table parsed = toml::parse(std::string_view(shown));
    doc = convert(parsed, shown.size() != text.size());
  } catch (const toml::parse_error &e) {
    const size_t line = e.source().begin.line, column = e.source().begin.column;
    problem = move_back(e.description()) + " at line " + std::to_string(line) + ", column " + std::to_string(column) +
              "\n " + std::to_string(line) + " | " + quoted_line(text, line);
    return false;
  }
  return true;
}

}  // namespace MorvathenV4::toml_read
