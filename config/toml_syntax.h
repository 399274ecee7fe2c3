// The strict TOML check every configuration file passes before it is read:
// a conforming parser that refuses malformed documents (bad UTF-8, duplicate
// keys, redefined tables) without touching memory it does not own.
#ifndef MORV_CONFIG_TOML_SYNTAX_H
#define MORV_CONFIG_TOML_SYNTAX_H

#include <string>

namespace MorvathenV4::toml_read {

// The first problem in `text` as "<what> at line L, column C", followed by
// the line itself (numbered, bytes outside printable ASCII as \xNN); empty
// when `text` is a valid TOML document.
std::string syntax_problem(const std::string &text);

}  // namespace MorvathenV4::toml_read

#endif
