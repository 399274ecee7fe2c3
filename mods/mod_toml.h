// Reading the mod manager's TOML files ("manifest.toml", "state.toml")
// as the configuration readers read theirs (toml_read::parse_text), as the
// lookup library's values.
#ifndef MORV_MODS_MOD_TOML_H
#define MORV_MODS_MOD_TOML_H

#include <filesystem>
#include <functional>
#include <toml.hpp>

namespace MorvathenV4 {

// Throws Error (util/error.h: the file cannot be read, is not TOML) with a
// sentence that does not repeat the path; callers lead with it.
toml::value mod_parse_toml_file(const std::filesystem::path &path);

// Reads the file and hands its document to `read` (a catalog scan reads
// many): without value lines first, again with them when `read` throws, so
// its message quotes the line. Throws as mod_parse_toml_file.
void mod_read_toml_file(const std::filesystem::path &path, const std::function<void(const toml::value &)> &read);

}  // namespace MorvathenV4

#endif
