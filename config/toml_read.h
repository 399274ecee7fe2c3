// Strict lookups over a parsed TOML table for the "game.toml" family of
// readers: a missing required key or a value of the wrong TOML type raises
// the TOML library's own error (it names the file, line and key); hex texts
// go through parse_hex32 under a dotted field name.
#ifndef MORV_CONFIG_TOML_READ_H
#define MORV_CONFIG_TOML_READ_H

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <toml.hpp>
#include <vector>

namespace MorvathenV4::toml_read {

// Configuration files are small; anything larger is refused unread.
inline constexpr uintmax_t kMaxConfigBytes = 1u << 20;

// The whole file as bytes; false (with a sentence in `error`) when it cannot
// be opened or read, names a directory or another file that is not regular,
// or is larger than kMaxConfigBytes.
bool read_text_file(const std::filesystem::path &path, std::string &text, std::string &error);

// Reads a whole file and parses it; errors quote the path as given.
// Throws toml::syntax_error for bad TOML and std::runtime_error when the file
// cannot be read.
toml::value parse_file(const std::filesystem::path &path);

// Raised for arrays, inline tables or dotted keys nested deeper than the
// parsers can take (their recursion would overflow the stack); reported like
// a syntax error.
struct nesting_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Raised for a document the strict TOML check refuses (toml_syntax.h) or a
// text over kMaxConfigBytes; reported like a syntax error.
struct strict_syntax_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses text already read; `name` is the file name errors quote. Throws
// nesting_error or strict_syntax_error before the library sees the text.
toml::value parse_text(const std::string &text, const std::string &name);

// The checks parse_text runs before parsing: throws nesting_error or
// strict_syntax_error for a text no parser should be handed.
void check_text(const std::string &text);

// A configuration error: the readers raise it with a sentence naming the
// file and key; the loader's caller shows it.
[[noreturn]] inline void fail(const std::string &message) {
  throw std::runtime_error(message);
}

inline bool has(const toml::value &table, const std::string &key) {
  return table.contains(key);
}

// The sub-table under `key`, or null when absent; a non-table raises the
// TOML library's type error.
const toml::value *sub_table(const toml::value &table, const std::string &key);

template <class T>
T get(const toml::value &table, const std::string &key) {
  return toml::find<T>(table, key);
}

template <class T>
T get_or(const toml::value &table, const std::string &key, T fallback) {
  return table.contains(key) ? toml::find<T>(table, key) : fallback;
}

// A default also on a value of the wrong type.
template <class T>
T get_or_lenient(const toml::value &table, const std::string &key, T fallback) {
  if (!table.contains(key)) return fallback;
  try {
    return toml::get<T>(table.at(key));
  } catch (const toml::type_error &) {
    return fallback;
  }
}

// The integer under `key` (`fallback` when absent) when it lies in lo..hi;
// else fails with "<label> must be <lo> to <hi>, got <value>".
int64_t int_in_range(const toml::value &table, const std::string &key, int64_t lo, int64_t hi, int64_t fallback,
                     const std::string &label);

// 32-bit hex texts, read whole (parse_hex32).
uint32_t hex32(const toml::value &table, const std::string &key, const std::string &field);
uint32_t hex32_or(const toml::value &table, const std::string &key, const std::string &field, uint32_t fallback);
// Appends every element of the array under `key` (nothing when absent).
void append_hex32_list(const toml::value &table, const std::string &key, const std::string &field,
                       std::vector<uint32_t> &out);
std::vector<uint32_t> hex32_list(const toml::value &table, const std::string &key, const std::string &field);

// The array under `key` (empty when absent); a non-array raises a type error.
const toml::array &array_or_empty(const toml::value &table, const std::string &key);

// Parses the file at `abs` and hands the document to `read`. A syntax error
// becomes "TOML syntax error in <path>: ..."; every other library error (an
// unreadable file, a missing key, a wrong type) is led by "<path>: ".
template <class Reader>
auto read_config_file(const std::filesystem::path &abs, Reader read) -> decltype(read(toml::value{})) {
  toml::value doc;
  try {
    doc = parse_file(abs);
  } catch (const toml::syntax_error &e) {
    throw std::runtime_error("TOML syntax error in " + abs.string() + ": " + e.what());
  } catch (const nesting_error &e) {
    throw std::runtime_error("TOML syntax error in " + abs.string() + ": " + e.what());
  } catch (const strict_syntax_error &e) {
    throw std::runtime_error("TOML syntax error in " + abs.string() + ": " + e.what());
  } catch (const std::runtime_error &e) {
    throw std::runtime_error(abs.string() + ": " + e.what());
  }
  try {
    return read(doc);
  } catch (const toml::exception &e) {
    throw std::runtime_error(abs.string() + ": " + e.what());
  } catch (const std::out_of_range &e) {
    throw std::runtime_error(abs.string() + ": " + e.what());
  }
}

}  // namespace MorvathenV4::toml_read

#endif
