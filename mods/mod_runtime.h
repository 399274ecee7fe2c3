// The mod runtime: commits the user's selections into one mod plan before
// play and applies it to the running game (executable writes at the game's
// entry, plug-in hooks, disc sector patches and a derived disc).
#ifndef MORV_MODS_MOD_RUNTIME_H
#define MORV_MODS_MOD_RUNTIME_H

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/cpu_state.h"
#include "mods/mod_packages.h"

namespace PS1 {
class ISOReader;
}

namespace MorvathenV4 {

enum class ModExePlanState : int32_t { pending = 0, applied = 1, rejected = 2 };

using ModSectorIndex = std::map<uint32_t, std::vector<uint64_t>>;

struct RuntimeMods {
  ModPackageManager manager;
  ModResolution plan;
  ModResolution last_resolution;
  ModSectorIndex raw_write_index;
  ModSectorIndex user_write_index;
  ModSectorIndex raw_overlay_index;
  ModSectorIndex user_overlay_index;
  std::string game_id;
  std::string status;
  std::string exe_sha256;
  std::string disc_sha256;
  std::filesystem::path disc_path;
  std::filesystem::path effective_disc_path;
  uint32_t entry_pc = 0;
  bool initialized = false;
  ModExePlanState exe_plan_state = ModExePlanState::pending;
  bool disc_patches_enabled = false;
  bool disc_plan_rejected = false;
  // The selections ("state.toml" text) the plan was committed with for
  // disc_path; unset when no commit stands or the package catalog changed.
  std::optional<std::string> committed_selection;
  const ModResolution::Plugin *current_plugin = nullptr;
  // Derived-disc cache files whose digest was checked in this process.
  std::set<std::filesystem::path> verified_cache_files;
};

// The one runtime state of the process.
RuntimeMods &state();

// Reads the package catalog and the selections under `mods_root`; throws
// Error with the reason (kept in state().status too) when either cannot be read.
void mod_runtime_initialize(const std::filesystem::path &mods_root, const std::string &game_id, uint32_t entry_pc,
                            const std::filesystem::path &exe_path);
// Resolves the selections against the disc before play; throws Error with
// the reason (kept in state().status too) when they cannot be played on it.
// `mounted`, when given, holds `disc_path` mounted: its fingerprint is read
// through it.
void mod_runtime_commit(const std::filesystem::path &disc_path, PS1::ISOReader *mounted = nullptr);
// Drops the plan for a vanilla netplay session.
void mod_runtime_clear_for_netplay();
const std::string &mod_runtime_fingerprint();
const std::filesystem::path &mod_runtime_effective_disc_path();

// Image fingerprints (lower-case hex SHA-256). A whole image's is empty for
// an empty path or an image that cannot be read; a range that cannot be
// read throws Error.
std::string sha256_file(const std::filesystem::path &path);
// The same for the image mounted in `reader`, read through it.
std::string sha256_mounted_disc(PS1::ISOReader &reader);
std::string sha256_disc_range(const std::filesystem::path &image, ModPatchTarget target, uint64_t offset,
                              uint64_t length);
// The data file of an image: the first FILE of a CUE sheet, else the image;
// a sheet that names none throws Error.
std::filesystem::path raw_image_path(const std::filesystem::path &image);

// Builds or reuses the plan's derived disc (empty without one); throws Error
// when it cannot.
std::filesystem::path materialize_derived_disc(RuntimeMods &mods, const ModResolution &resolution);

}  // namespace MorvathenV4

extern "C" {
void mod_runtime_on_dispatch(uint32_t pc);
void mod_runtime_on_savestate_loaded(void);
void mod_runtime_activate_plugins(void);
void mod_runtime_on_vblank(void);
int mod_runtime_function_entry(CPUState *ctx, uint32_t pc);
int psx_mod_function_entry_active(void);
void mod_runtime_enable_disc_patches(void);
void mod_runtime_patch_disc_sector(uint32_t lba, int raw, uint8_t *data, uint32_t len);
int psx_mod_read_disc_file(const char *path, uint8_t *buf, uint32_t buf_len, uint32_t *out_size);
}

#endif
