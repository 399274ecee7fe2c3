/*
 * Small helpers that trim and lower-case text and read numbers and switches from the environment.
 */
#include "frontend/host_text.h"

#include <cctype>
#include <cstdlib>

std::string trim_copy(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\v\f";
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kSpace);
  return std::string(text.substr(first, last - first + 1));
}

std::string lower_copy(std::string text) {
  // std::tolower is undefined for negative values other than EOF, hence the unsigned char.
  for (char &c : text) c = (char)std::tolower((unsigned char)c);
  return text;
}

extern "C" uint64_t env_uint_or(const char *name, uint64_t fallback) {
  const char *v = name ? std::getenv(name) : nullptr;
  if (!v || !*v) return fallback;
  // Base 0 takes "0x10" as 16 and "010" as 8.
  return std::strtoull(v, nullptr, 0);
}

extern "C" int env_switch_on(const char *name) {
  const char *v = name ? std::getenv(name) : nullptr;
  // Only the first character decides: "0" is off, "no" is on.
  return v && *v && v[0] != '0';
}
