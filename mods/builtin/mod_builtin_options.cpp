/*
 * Fetches a plug-in option as text into a small local buffer and converts it to a boolean or a
 * number.
 */
#include "mods/builtin/mod_builtin_options.h"

#include <charconv>
#include <cstring>

#include "mods/mod_plugin_api.h"

namespace MorvathenV4 {

bool builtin_option_true(const char *package, const char *feature, const char *option) {
  char buf[16];
  // The match is exact, so "True" and "1" read as false.
  return psx_mod_option_value(package, feature, option, buf, sizeof buf) && std::strcmp(buf, "true") == 0;
}

uint32_t builtin_option_number(const char *package, const char *feature, const char *option, uint32_t fallback) {
  char buf[32];
  if (!psx_mod_option_value(package, feature, option, buf, sizeof buf)) return fallback;
  const char *end = buf + std::strlen(buf);
  long long value = 0;
  const auto [ptr, ec] = std::from_chars(buf, end, value);
  // The end check rejects trailing text such as "12px".
  if (ec != std::errc() || ptr != end || value < 1) return fallback;
  return uint32_t(value);
}

}  // namespace MorvathenV4
