// Strict lookups over a parsed TOML table for the "game.toml" family of
// readers: a missing required key or a value of the wrong TOML type raises
// an error naming the key; hex texts go through parse_hex32 under a dotted
// field name.
#ifndef MORV_UTIL_TOML_READ_H
#define MORV_UTIL_TOML_READ_H

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <toml.hpp>
#include <type_traits>
#include <vector>

#include "util/error.h"
#include "util/small_file.h"

namespace MorvathenV4::toml_read {

// Configuration files are small; anything larger is refused unread.
inline constexpr uintmax_t kMaxConfigBytes = kMaxSmallFileBytes;

// The whole file as bytes (read_small_file); false, with a sentence in
// `error`, for a missing file as for a refused one.
bool read_text_file(const std::filesystem::path &path, std::string &text, std::string &error);

// Reads a whole file and parses it (parse_text); throws Error quoting
// the path as given when the file cannot be read.
toml::value parse_file(const std::filesystem::path &path);

// Raised for arrays, inline tables or dotted keys nested deeper than the
// parsers can take (their recursion would overflow the stack); reported like
// a syntax error.
struct nesting_error : Error {
  using Error::Error;
};

// Raised for a document the strict TOML check refuses (toml_syntax.h) or a
// text over kMaxConfigBytes; reported like a syntax error.
struct strict_syntax_error : Error {
  using Error::Error;
};

// Parses text already read; `name` is the file name messages quote. Throws
// nesting_error or strict_syntax_error, before the lookup library sees the
// text, for a text nested too deep or one the strict parser (toml_syntax.h)
// refuses; every valid TOML document is read.
toml::value parse_text(const std::string &text, const std::string &name);

// The same document from the strict parse alone, several times faster, but
// its values carry no line for messages.
toml::value parse_text_unlined(const std::string &text);

// Hands `read` the document without lines; when that read throws, reads
// again from the document with lines (parse_text), so the message that
// escapes quotes the line. `read` must start from a clean result each time.
template <class Read>
void read_text_lined_on_error(const std::string &text, const std::string &name, Read &&read) {
  {
    const toml::value quick = parse_text_unlined(text);
    try {
      read(quick);
      return;
    } catch (...) {
    }
  }
  read(parse_text(text, name));
}

// A configuration error: the readers raise it with a sentence naming the
// file and key; the loader's caller shows it.
[[noreturn]] inline void fail(const std::string &message) {
  throw Error(message);
}

inline bool has(const toml::value &table, const std::string &key) {
  return table.contains(key);
}

// A key missing, of the wrong type or with a value out of range;
// read_config_file leads it with the path.
struct key_error : Error {
  using Error::Error;
};

// "a boolean", "an integer", ... for the TOML type of `v`.
std::string type_phrase(const toml::value &v);

// Throws key_error "key \"<key>\" must be <expected>, not <type_phrase(v)>",
// followed by the value's numbered line when it has one.
[[noreturn]] void wrong_type(const std::string &key, const std::string &expected, const toml::value &v);

// Throws key_error "each element of key \"<key>\" must be <expected>, not ...".
[[noreturn]] void wrong_element_type(const std::string &key, const std::string &expected, const toml::value &v);

// The value under `key`; throws key_error "missing key \"<key>\"" when absent.
const toml::value &at(const toml::value &table, const std::string &key);

// The array or table under `key`; fails like `at`, or naming the key for
// another type.
const toml::array &array_at(const toml::value &table, const std::string &key);
const toml::table &table_at(const toml::value &table, const std::string &key);

template <class T>
std::string expected_phrase() {
  if constexpr (std::is_same_v<T, bool>) return "a boolean";
  else if constexpr (std::is_integral_v<T>) return "an integer";
  else if constexpr (std::is_floating_point_v<T>) return "a float";
  else if constexpr (std::is_same_v<T, std::string>) return "a string";
  else if constexpr (std::is_same_v<T, std::vector<std::string>>) return "an array of strings";
  else return "another type";
}

// The value under `key` as T; every failure names the key.
template <class T>
T get(const toml::value &table, const std::string &key) {
  const toml::value &v = at(table, key);
  try {
    return toml::get<T>(v);
  } catch (const toml::type_error &) {
    wrong_type(key, expected_phrase<T>(), v);
  }
}

// An element of the array under `key` as T; a wrong type names the key.
template <class T>
T item(const toml::value &element, const std::string &key) {
  try {
    return toml::get<T>(element);
  } catch (const toml::type_error &) {
    wrong_element_type(key, expected_phrase<T>(), element);
  }
}

template <class T>
T get_or(const toml::value &table, const std::string &key, T fallback) {
  return table.contains(key) ? get<T>(table, key) : fallback;
}

// The sub-table under `key`, or null when absent; a non-table fails naming
// the key.
const toml::value *sub_table(const toml::value &table, const std::string &key);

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

// The array under `key` (empty when absent); a non-array fails naming the key.
const toml::array &array_or_empty(const toml::value &table, const std::string &key);

// Parses the file at `abs` and hands the document to `read`. A syntax error
// becomes "TOML syntax error in <path>: ..."; every other library error (an
// unreadable file, a missing key, a wrong type) is led by "<path>: ".
template <class Reader>
auto read_config_file(const std::filesystem::path &abs, Reader read) -> decltype(read(toml::value{})) {
  toml::value doc;
  try {
    doc = parse_file(abs);
  } catch (const nesting_error &e) {
    throw Error("TOML syntax error in " + abs.string() + ": " + e.what());
  } catch (const strict_syntax_error &e) {
    throw Error("TOML syntax error in " + abs.string() + ": " + e.what());
  } catch (const std::runtime_error &e) {
    throw Error(abs.string() + ": " + e.what());
  }
  try {
    return read(doc);
  } catch (const key_error &e) {
    throw Error(abs.string() + ": " + e.what());
  } catch (const toml::exception &e) {
    throw Error(abs.string() + ": " + e.what());
  } catch (const std::out_of_range &e) {
    throw Error(abs.string() + ": " + e.what());
  }
}

}  // namespace MorvathenV4::toml_read

#endif
