// Reads single values out of an INI text, for tests that check what a
// store wrote without pinning its layout (column widths, section order).
#ifndef MORV_TESTS_LAUNCHER_INI_PROBE_H
#define MORV_TESTS_LAUNCHER_INI_PROBE_H

#include <array>
#include <sstream>
#include <string>
#include <vector>

/* The value of `key` in [section] of an INI text, "-" when absent. */
inline std::string ini_value(const std::string &text, const std::string &section, const std::string &key) {
  std::istringstream in(text);
  std::string line, current;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') {
      current = line.substr(1, line.find(']') - 1);
      continue;
    }
    const size_t eq = line.find('=');
    if (current != section || eq == std::string::npos) continue;
    std::string k = line.substr(0, eq);
    while (!k.empty() && k.back() == ' ') k.pop_back();
    if (k == key) {
      const size_t v = line.find_first_not_of(' ', eq + 1);
      return v == std::string::npos ? "" : line.substr(v);
    }
  }
  return "-";
}

/* {section, key, value} triples. */
using IniValues = std::vector<std::array<std::string, 3>>;

/* The first triple of `want` that `text` does not hold, as "[section] key = value
   (found: ...)"; empty when it holds them all. */
inline std::string ini_missing(const std::string &text, const IniValues &want) {
  for (const auto &w : want) {
    const std::string got = ini_value(text, w[0], w[1]);
    if (got != w[2]) return "[" + w[0] + "] " + w[1] + " = " + w[2] + " (found: " + got + ")";
  }
  return {};
}

#endif
