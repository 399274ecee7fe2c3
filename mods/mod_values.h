// Value rules shared by the mod package manager and the mod runtime: ids,
// digests, hex bytes, semantic versions and requirements, canonical integers,
// value encodings, option values, whole-file reads and relative names.
#ifndef MORV_MODS_MOD_VALUES_H
#define MORV_MODS_MOD_VALUES_H

#include <cstdint>
#include <filesystem>
#include <string>

#include "mods/mod_records.h"

namespace MorvathenV4 {

struct ModSemver {
  int64_t major = 0;
  int64_t minor = 0;
  int64_t patch = 0;
  std::string prerelease;
  bool valid = false;
};

// Largest whole file the package manager reads.
inline constexpr uint64_t kModMaxFileBytes = 0x10000000;

bool valid_id(const std::string &text);
bool valid_sha256(const std::string &text);
bool parse_hex_bytes(const std::string &text, ModBytes &out);
ModSemver parse_semver(const std::string &text);
int compare_semver(const std::string &a, const std::string &b);
// A semantic version that also names one safe path component: only
// [0-9A-Za-z.-], since package versions name catalog directories.
bool valid_package_version(const std::string &text);
// The text can stand alone as one path component below a catalog directory.
bool single_path_component(const std::string &text);
bool parse_canonical_int64(const std::string &text, int64_t &out);
unsigned encoding_width(ModValueEncoding encoding);
uint64_t encoding_max(ModValueEncoding encoding);
bool parse_value_encoding(const std::string &text, ModValueEncoding &out);
bool parse_integer_predicate_op(const std::string &text, ModIntegerPredicateOp &out);
bool encode_unsigned_value(ModValueEncoding encoding, int64_t value, ModBytes &out);
bool option_range_fits_encoding(const ModOption &option, ModValueEncoding encoding, int64_t addend);
bool valid_option_value(const ModOption &option, const std::string &value);
const char *mod_channel_name(ModChannel channel);
bool mod_channel_from_name(const std::string &text, ModChannel &out);
bool version_satisfies(const std::string &version, const std::string &requirement);
std::string hex_bytes(const ModBytes &bytes);
std::string fingerprint_text(const ModBytes &bytes);
std::string fingerprint_text(const std::string &text);
// The whole file into `out`, up to kModMaxFileBytes; else throws Error.
void read_file(const std::filesystem::path &path, ModBytes &out);
bool safe_archive_name(const std::string &name);
// Manifest text as the launcher may show it: valid UTF-8 with no control
// character (ESC, BEL, the C1 range; line feeds only where `lines`), a
// byte that is no UTF-8 becoming '?', cut to at most `max_bytes` at a
// character boundary.
std::string display_text(const std::string &text, size_t max_bytes, bool lines = false);
inline constexpr size_t kModNameBytes = 128, kModDescriptionBytes = 8192;
const char *mod_target_name(ModPatchTarget target);

}  // namespace MorvathenV4

#endif
