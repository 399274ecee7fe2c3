// The hexadecimal rows of one game.toml table, read by the table: each key
// present is read whole into the member its row names (a 32-bit word, or a
// list of words from an array of texts); errors name the row's key.
#ifndef MORV_CONFIG_GAME_HEX_ROWS_H
#define MORV_CONFIG_GAME_HEX_ROWS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings_table.h"
#include "util/toml_read.h"

namespace MorvathenV4 {

template <class Record>
void read_hex_rows(const toml::value &table, std::string_view section, Record &record) {
  for (const SettingEntry &e : k_settings_table) {
    std::string_view name;
    if (e.type != SETTING_HEX || !setting_in_game_section(e, section, name)) continue;
    const std::string key(name);
    if (!table.contains(key)) continue;
    if (uint32_t *word = setting_member<uint32_t>(e.field, record))
      *word = toml_read::hex32(table, key, e.key);
    else if (std::vector<uint32_t> *list = setting_member<std::vector<uint32_t>>(e.field, record))
      *list = toml_read::hex32_list(table, key, e.key);
  }
}

}  // namespace MorvathenV4

#endif
