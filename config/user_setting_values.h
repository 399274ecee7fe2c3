// One settings.toml value reached by its key in the settings table, for code
// that handles settings generically (the launcher's table-backed controls).
// A row the file reads by its type and range alone is reached through its
// member, the row's range checked; a row with a reading rule of its own (a
// word, a clamped or snapped number) goes through the file's writer and
// reader, so their checks apply unchanged.
#ifndef MORV_CONFIG_USER_SETTING_VALUES_H
#define MORV_CONFIG_USER_SETTING_VALUES_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings_table.h"

namespace MorvathenV4 {

struct UserSettings;

// A value as the file holds it: `integer` for booleans (0 or 1) and integers,
// `number` for floating values, `text` for words, texts and paths.
struct UserSettingValue {
  bool present = false;
  int64_t integer = 0;
  double number = 0.0;
  std::string text;
};

// The settings.toml row of `key` ("video.low_latency_input"); nullptr when
// the table has none.
const SettingEntry *user_setting_row(std::string_view key);

// The words a SETTING_WORD row accepts ("nearest|bilinear"), in order.
std::vector<std::string> user_setting_words(const SettingEntry &row);

// The record's value of `row`, as settings.toml holds it when written (a row
// the file reads but never writes, such as "video.turbo_loads", still gives
// the record's); the row's default when the record leaves it out (a word's default is its
// first word: "opengl (software without a window)"; absent for a default
// the type cannot read, such as "none").
UserSettingValue user_setting_get(const UserSettings &settings, const SettingEntry &row);

// `value` into `settings`; false, changing nothing, when the file's reader
// would refuse it (a word off the list, out of range, an empty text).
bool user_setting_set(UserSettings &settings, const SettingEntry &row, const UserSettingValue &value);

}  // namespace MorvathenV4

#endif
