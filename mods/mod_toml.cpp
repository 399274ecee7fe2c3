/*
 * Reads a whole TOML file into memory, throws Error with the reader's message if that fails, and
 * then either returns the parsed value or passes it to a callback.
 */
#include "mods/mod_toml.h"

#include "util/error.h"
#include "util/toml_read.h"

namespace MorvathenV4 {

toml::value mod_parse_toml_file(const std::filesystem::path &path) {
  std::string text, error;
  if (!toml_read::read_text_file(path, text, error)) throw Error(error);
  return toml_read::parse_text(text, path.string());
}

void mod_read_toml_file(const std::filesystem::path &path, const std::function<void(const toml::value &)> &read) {
  std::string text, error;
  if (!toml_read::read_text_file(path, text, error)) throw Error(error);
  toml_read::read_text_lined_on_error(text, path.string(), read);
}

}  // namespace MorvathenV4
