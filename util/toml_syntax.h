// The strict TOML parser every configuration file goes through: a conforming
// parser that refuses malformed documents (bad UTF-8, duplicate keys,
// redefined tables) without touching memory it does not own, and reads every
// valid TOML 1.0 document.
#ifndef MORV_UTIL_TOML_SYNTAX_H
#define MORV_UTIL_TOML_SYNTAX_H

#include <string>

#include "util/toml_tree.h"

namespace MorvathenV4::toml_read {

// Parses `text` into `doc`. On a malformed document returns false with the
// first problem in `problem` as "<what> at line L, column C", followed by the
// line itself (numbered, bytes outside printable ASCII as \xNN).
bool parse_strict(const std::string &text, TomlNode &doc, std::string &problem);

}  // namespace MorvathenV4::toml_read

#endif
