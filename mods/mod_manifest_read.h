// Shared pieces of the "manifest.toml" reader: key kinds over toml11 values
// and the rejection that carries a reason.
#ifndef MORV_MODS_MOD_MANIFEST_READ_H
#define MORV_MODS_MOD_MANIFEST_READ_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <toml.hpp>

#include "mods/mod_records.h"
#include "util/error.h"

namespace MorvathenV4::manifest_read {

// A broken manifest rule; the reader reports the path, ": " and the reason.
[[noreturn]] inline void reject(const std::string &reason) {
  throw Error(reason);
}

std::string req_str(const toml::value &t, const std::string &key);
std::string opt_str(const toml::value &t, const std::string &key, const std::string &fallback = {});
std::string lenient_str(const toml::value &t, const std::string &key, const std::string &fallback = {});
int64_t req_int(const toml::value &t, const std::string &key);
int64_t lenient_int(const toml::value &t, const std::string &key, int64_t fallback);
bool lenient_bool(const toml::value &t, const std::string &key, bool fallback);
// The array of tables under `key` (empty when absent).
const toml::array &tables(const toml::value &t, const std::string &key);
// The first key of table `t` outside `allowed`, or empty.
std::string unknown_key(const toml::value &t, std::initializer_list<const char *> allowed);

// "when_option"/"when_value" and "when" over the options of `feature`.
ModValueMap read_conditions(const ModPackage &package, const toml::value &t, const std::string &feature,
                            const std::string &context);
// Integer option `option` of `feature`, or null.
const ModOption *integer_option(const ModPackage &package, const std::string &feature, const std::string &option);

// [[patch]], [[overlay]] and [[derived_disc]].
void read_patches(const toml::value &doc, ModPackage &package, bool legacy);
void read_overlays(const toml::value &doc, ModPackage &package, bool legacy);
void read_derived_discs(const toml::value &doc, ModPackage &package, bool legacy);

}  // namespace MorvathenV4::manifest_read

#endif
