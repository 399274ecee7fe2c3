// The rows of one game.toml table whose reading rule is their type, read by
// the table: each key present is read into the member its row names. Errors
// name the key.
#ifndef MORV_CONFIG_GAME_TABLE_ROWS_H
#define MORV_CONFIG_GAME_TABLE_ROWS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings_table.h"
#include "util/toml_read.h"

namespace MorvathenV4 {

// Calls read(row, key) for each row of `type` in [section] that `table` holds.
template <class Read>
void for_each_present_row(const toml::value &table, std::string_view section, SettingType type, Read &&read) {
  for (const SettingEntry &e : k_settings_table) {
    std::string_view name;
    if (e.type != type || !setting_in_game_section(e, section, name)) continue;
    const std::string key(name);
    if (table.contains(key)) read(e, key);
  }
}

// Hexadecimal rows: a 32-bit word, or a list of words from an array of texts,
// each read whole; errors name the row's key as the field.
template <class Record>
void read_hex_rows(const toml::value &table, std::string_view section, Record &record) {
  for_each_present_row(table, section, SETTING_HEX, [&](const SettingEntry &e, const std::string &key) {
    if (uint32_t *word = setting_member<uint32_t>(e.field, record))
      *word = toml_read::hex32(table, key, e.key);
    else if (std::vector<uint32_t> *list = setting_member<std::vector<uint32_t>>(e.field, record))
      *list = toml_read::hex32_list(table, key, e.key);
  });
}

// Text rows whose member is a string: the text as written.
template <class Record>
void read_text_rows(const toml::value &table, std::string_view section, Record &record) {
  for_each_present_row(table, section, SETTING_TEXT, [&](const SettingEntry &e, const std::string &key) {
    if (std::string *text = setting_member<std::string>(e.field, record))
      *text = toml_read::get<std::string>(table, key);
  });
}

}  // namespace MorvathenV4

#endif
