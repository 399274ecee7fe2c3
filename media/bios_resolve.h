// Which BIOS ROM file a run boots: found from the command line or settings,
// the one the "bios.cfg" sidecar remembers (the front end reads it), a
// model-token search or well-known folders beside the executable; identified
// by size and CRC-32 against the BIOS backends linked into the build; the
// matching backend activated; and, when nothing fits, the user told why in
// plain words.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/psx_generated.h"
#include "media/launch_site.h"

namespace MorvathenV4 {

// The file's stem, reduced to the text after its last "-", upper-cased:
// SCPH-1001.BIN gives 1001, scph1001.bin SCPH1001, openbios.bin OPENBIOS.
inline std::string bios_model_token(const std::filesystem::path &path) {
  std::string t = path.stem().string();
  if (const size_t dash = t.rfind('-'); dash != std::string::npos) t = t.substr(dash + 1);
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return t;
}

// The path itself when it is rooted, else its absolute form (failure in `ec`).
inline std::filesystem::path host_absolute(const std::filesystem::path &path, std::error_code &ec) {
  ec.clear();
  if (path.has_root_directory()) return path;
  return std::filesystem::absolute(path, ec);
}

// For a configured BIOS path that does not exist: the first .bin/.rom file
// with the same model token beside it, or in its "bios" sub-folder; else the
// path itself.
inline std::filesystem::path resolve_bios_rom(const std::filesystem::path &path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (path.empty() || (fs::exists(path, ec) && !fs::is_directory(path, ec))) return path;
  const std::string token = bios_model_token(path);
  if (token.empty()) return path;
  const fs::path dir = path.parent_path();
  auto search = [&token](const fs::path &d) -> fs::path {
    std::error_code e;
    if (d.empty() || !fs::is_directory(d, e)) return {};
    for (fs::directory_iterator it(d, e), end; !e && it != end; it.increment(e)) {
      std::error_code se;
      if (!fs::is_regular_file(it->path(), se)) continue;
      std::string ext = it->path().extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
      if ((ext == ".bin" || ext == ".rom") && bios_model_token(it->path()) == token) return it->path();
    }
    return {};
  };
  if (fs::path hit = search(dir); !hit.empty()) return hit;
  if (fs::path hit = search(dir / "bios"); !hit.empty()) return hit;
  return path;
}

}  // namespace MorvathenV4

// A retail image from which a native BIOS module can be built.
struct PsxKnownBiosImage {
  const char *short_id;
  const char *display_name;
  uint32_t crc32;
  uint32_t size;
};
extern const PsxKnownBiosImage psx_known_bios_images[2];

// Start-up settings read by the functions below (set before any of them runs).
// The game name used in the BIOS and disc prompts; "Morvathen" by default.
void set_picker_game_name(const std::string &name);
// Says on standard error that no file picker can ask for `prompt` and names
// the command-line flag that supplies it.
void tell_no_prompt(const std::string &prompt, const char *flag, const LaunchSite &site);
const std::string &picker_game_name();
// Whether the shipped open BIOS may be used; true by default.
void bios_resolve_set_openbios_allowed(bool allowed);

// The file to use for a configured BIOS path (empty for a null or empty text):
// as given, by its model token, then beside and upward from `exe_dir`.
std::filesystem::path resolve_bios_path(const char *configured, const std::filesystem::path &exe_dir);
// Where the shipped open BIOS is beside `exe_dir` (found or not).
std::filesystem::path shipped_bios_path(const std::filesystem::path &exe_dir);
// The registered backend whose image has the file's size and CRC-32, or,
// for a file longer than 512 KiB, whose 512 KiB image is the file's start
// (memory takes the first 512 KiB as the ROM); else null. The CRC output is
// that of the whole file, whatever its size.
const PsxBiosBackend *bios_backend_for_file(const std::filesystem::path &path, uint32_t *crc_out, uint64_t *size_out);
// As bios_backend_for_file, and for a known retail dump whose native module
// was prepared beside `exe_dir`, that module loaded from the cache (never
// built here); else null.
const PsxBiosBackend *bios_backend_prepared_for_file(const std::filesystem::path &path,
                                                     const std::filesystem::path &exe_dir, uint32_t *crc_out);
// The images this build accepts; with a module directory (the executable's)
// where native BIOS modules can be built, also the retail images it can build.
std::string bios_accepted_images(const std::filesystem::path &module_dir = {});
const char *psx_expected_bios_label();
// True when a backend for the file is active afterwards; otherwise the user
// has been told why (not found, wrong size, unknown image, failed build).
bool validate_bios_for_launch(const std::filesystem::path &path, const LaunchSite &site);
// The BIOS file to boot with its backend active, or empty when start-up must
// stop (the user has been told why). `cached` is the BIOS the "bios.cfg"
// sidecar remembers (empty: none), tried when no path was given explicitly.
std::filesystem::path resolve_bios_for_runtime(const char *configured, bool explicit_path,
                                               const std::filesystem::path &cached, const LaunchSite &site);
// A retail dump under a well-known name beside or upward from `exe_dir`.
std::filesystem::path discover_retail_bios_near(const std::filesystem::path &exe_dir);
// The BIOS a netplay match agreed on ("openbios" or "scph1001" with its CRC,
// 0: any): the given file, the configured one, the cached one or one found
// near the executable, the first that qualifies. False for an unknown token.
bool resolve_match_session_bios_path(const char *token, uint32_t required_crc, const std::filesystem::path &given,
                                     const char *configured, const std::filesystem::path &cached,
                                     const std::filesystem::path &exe_dir, std::filesystem::path *out,
                                     std::string *display_name);
