// Writes one [controller] switch back into a hand-written "game.toml" by
// editing its text, so every other line, comment and table survives.
#ifndef MORV_CONFIG_CONTROLLER_WRITEBACK_H
#define MORV_CONFIG_CONTROLLER_WRITEBACK_H

#include <filesystem>
#include <string>

namespace MorvathenV4 {

// Sets `key = true|false` in the file's [controller] table: replaces the
// first line setting the key, else adds it at the end of the table, else
// appends a [controller] table. False when `key` is empty or the file cannot
// be written (it then keeps its old content).
bool upsert_game_toml_controller_bool(const std::filesystem::path &path, const std::string &key, bool value);

}  // namespace MorvathenV4

#endif
