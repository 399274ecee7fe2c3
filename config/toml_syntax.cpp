// Kept apart from the readers: both TOML libraries use the namespace "toml".
#include "config/toml_syntax.h"

#include <toml++/toml.h>

#include <cstdio>
#include <string_view>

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

}  // namespace

std::string syntax_problem(const std::string &text) {
  try {
    (void)toml::parse(std::string_view(text));
  } catch (const toml::parse_error &e) {
    const size_t line = e.source().begin.line, column = e.source().begin.column;
    return std::string(e.description()) + " at line " + std::to_string(line) + ", column " + std::to_string(column) +
           "\n " + std::to_string(line) + " | " + quoted_line(text, line);
  }
  return {};
}

}  // namespace MorvathenV4::toml_read
