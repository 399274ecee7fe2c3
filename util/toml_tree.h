// A parsed TOML document as a plain tree, so the strict parser and the
// lookup library (whose names clash) never meet in one translation unit.
#ifndef MORV_UTIL_TOML_TREE_H
#define MORV_UTIL_TOML_TREE_H

#include <cstdint>
#include <string>
#include <vector>

namespace MorvathenV4::toml_read {

struct TomlEntry;

struct TomlNode {
  enum class Kind { table, array, string, integer, floating, boolean, date, time, date_time };
  Kind kind = Kind::table;
  std::string text;
  int64_t integer = 0;
  double floating = 0;
  bool boolean = false;
  // Dates and times: the parts present for the kind.
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, nanosecond = 0;
  bool has_date = false, has_time = false, has_offset = false;
  int offset_minutes = 0;
  std::vector<TomlEntry> table;  // in document order
  std::vector<TomlNode> array;
};

struct TomlEntry {
  std::string key;
  TomlNode value;
};

}  // namespace MorvathenV4::toml_read

#endif
