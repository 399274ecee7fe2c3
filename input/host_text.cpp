/*
 * Trims, lower-cases and checks pieces of text for the input file readers, keeping no state
 * between calls.
 */
#include "input/host_text.h"

#include <cctype>
#include <charconv>

std::string trim_copy(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\v\f";
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kSpace);
  return std::string(text.substr(first, last - first + 1));
}

std::string lower_copy(std::string text) {
  for (char &c : text) c = (char)std::tolower((unsigned char)c);
  return text;
}

bool is_text_line(std::string_view line) {
  // Bytes from 0x80 up pass, so UTF-8 names count as text.
  for (const char c : line)
    if (((unsigned char)c < 0x20 && c != '\t' && c != '\r') || c == 0x7F) return false;
  return true;
}

bool decimal_in_range(std::string_view text, int64_t lo, int64_t hi, int64_t &out) {
  // std::from_chars accepts a leading '-' but no '+'.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The end test rejects trailing characters, as in "12abc"; `out` is left alone on failure.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}
