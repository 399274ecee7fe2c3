/*
 * Converts the text values that the configuration readers share into numbers, names and paths.
 * Matching of names goes through ascii_lower first, so the lookup tables are compared with
 * lower-case text. The parsers that return bool write their outputs only on success, which lets a
 * caller preload a default and ignore a failure. Path helpers use the error-code forms of the
 * filesystem calls for lookups and fall back to a usable path when one fails.
 */
#include "config/config_values.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "config/setting_names.h"
#include "util/error.h"

namespace MorvathenV4 {

// Keys must be lower case, since psx_ir_parse compares them with folded input; a key with a
// capital could never match.
const PsxIrPreset k_psx_ir_presets[8] = {
    {"native", "Native", 1}, {"720p", "720p", 720}, {"1080p", "1080p", 1080}, {"1440p", "1440p", 1440},
    {"4k", "4K", 2160},      {"5k", "5K", 2880},    {"8k", "8K", 4320},       {"display", "Match display", -1},
};

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// If the working directory can't be determined, the joined path is returned still relative.
std::filesystem::path host_resolve(const std::filesystem::path &base, const std::filesystem::path &p) {
  if (p.has_root_directory()) return p;
  std::filesystem::path joined = base / p;
  if (!joined.has_root_directory()) {
    std::error_code ec;
    std::filesystem::path abs = std::filesystem::absolute(joined, ec);
    if (!ec) joined = abs;
  }
  return joined;
}

namespace {

std::filesystem::path absolute_or_same(const std::filesystem::path &p) {
  if (p.has_root_directory()) return p;
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(p, ec);
  return ec ? p : abs;
}

// Links are not followed, so a dangling link named like a marker still counts as present.
bool entry_exists(const std::filesystem::path &p) {
  std::error_code ec;
  const std::filesystem::file_type type = std::filesystem::symlink_status(p, ec).type();
  return type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none;
}

}  // namespace

std::filesystem::path find_project_root(const std::filesystem::path &file) {
  const std::filesystem::path start = absolute_or_same(file).parent_path();
  std::filesystem::path dir = start;
  for (int level = 0; level < 8; ++level) {
    for (const char *marker : {".gitignore", ".git", "CMakeLists.txt"})
      if (entry_exists(dir / marker)) return dir;
    const std::filesystem::path parent = dir.parent_path();
    // The parent of the filesystem root is the root itself, which ends the climb early.
    if (parent == dir) break;
    dir = parent;
  }
  return start;
}

// A name that is nothing but the extension, such as ".bin", gives an empty stem.
std::string derive_out_stem(const std::string &file_name) {
  if (file_name.size() >= 4) {
    const std::string tail = ascii_lower(std::string_view(file_name).substr(file_name.size() - 4));
    if (tail == ".bin" || tail == ".exe") return file_name.substr(0, file_name.size() - 4);
  }
  return file_name;
}

// Presets are tried before digits, so "720p" and "720" both give 720. The value 1 can be reached
// only as "native", because a plain "1" is below the minimum of 2.
bool psx_ir_parse(const char *text, int &value) {
  if (!text || !*text) return false;
  const std::string lowered = ascii_lower(text);
  for (const PsxIrPreset &preset : k_psx_ir_presets) {
    if (lowered == preset.key) {
      value = preset.value;
      return true;
    }
  }
  int lines = 0;
  for (const char *p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    lines = lines * 10 + (*p - '0');
    // Checking after each digit keeps the total at 86409 or less, so a long run of digits can't
    // overflow the int.
    if (lines > 8640) return false;
  }
  if (lines < 2) return false;
  value = lines;
  return true;
}

namespace {

// Base-10 conversion that must use up the whole text (leading blanks and a
// sign allowed, as the standard conversion does).
bool whole_int(const std::string &text, long &out) {
  if (text.empty()) return false;
  // strtol sets errno on overflow but never clears it, so an old ERANGE would reject a good
  // number.
  errno = 0;
  char *end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || errno == ERANGE) return false;
  out = v;
  return true;
}

}  // namespace

bool parse_aspect_ratio(const std::string &text, int &numerator, int &denominator) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
  long num = 0, den = 0;
  if (!whole_int(text.substr(0, colon), num) || !whole_int(text.substr(colon + 1), den)) return false;
  if (num < 1 || num > 99 || den < 1 || den > 99) return false;
  // Compares the ratios by cross-multiplying, which avoids rounding. 5:4 fails as 15 < 16; 64:18
  // equals 32:9 exactly (576 against 576) and passes.
  if (num * 3 < den * 4 || den * 32 < num * 9) return false;
  numerator = int(num);
  denominator = int(den);
  return true;
}

int pad_mode_from_string(const std::string &text, int fallback) {
  const std::string mode = ascii_lower(text);
  if (mode == "hybrid")
    throw Error(
        "[controller] pad mode \"hybrid\" is not selectable. Hybrid is a game-owned mod policy, not a game.toml "
        "value. Use \"analog\" or \"digital\" here.");
  // Preloaded so that a name the lookup doesn't find leaves the fallback in place.
  int code = fallback;
  setting_code_of(k_pad_mode_names, mode, code);
  return code;
}

int pad_mode_from_settings_string(const std::string &text, int fallback) {
  const std::string mode = ascii_lower(text);
  if (mode == "hybrid") return kPadModeAnalog;  // a mod's mode: analog when no mod owns it
  int code = fallback;
  setting_code_of(k_pad_mode_names, mode, code);
  return code;
}

const char *pad_mode_to_string(int mode) {
  return setting_name_of(k_pad_mode_names, mode, "analog");
}

}  // namespace MorvathenV4
