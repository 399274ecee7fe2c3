#include "util/hex_text.h"

#include <cctype>
#include <string>

#include "util/error.h"

namespace MorvathenV4 {

uint64_t parse_hex(const std::string &text, const std::string &field_name) {
  try {
    return std::stoul(text, nullptr, 16);
  } catch (const std::exception &e) {
    throw Error("config field '{}': expected hex string, got '{}' ({})", field_name, text, e.what());
  }
}

uint32_t parse_hex32(const std::string &text, const std::string &field_name) {
  const size_t start = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') ? 2 : 0;
  uint64_t value = 0;
  size_t i = start;
  for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])) && value <= 0xFFFFFFFFu; ++i) {
    const char c = char(std::tolower(static_cast<unsigned char>(text[i])));
    value = value * 16 + uint64_t(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  const char *why = i == start            ? "stoul"
                    : value > 0xFFFFFFFFu ? "more than 32 bits"
                    : i < text.size()     ? "text after the digits"
                                          : nullptr;
  if (why) throw Error("config field '{}': expected hex string, got '{}' ({})", field_name, text, why);
  return uint32_t(value);
}

}  // namespace MorvathenV4
