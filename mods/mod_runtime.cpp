// Mod runtime start-up, the commit before play and the netplay clearing.
#include "mods/mod_runtime.h"

#include <cstdio>

#include "media/iso_reader.h"
#include "mods/mod_runtime_hooks.h"
#include "mods/mod_values.h"
#include "util/error.h"
#include "util/psx_log.h"

namespace MorvathenV4 {

namespace fs = std::filesystem;

namespace {

// Sizes of a whole CD sector and of its user data. A disc write's address is a byte offset in one
// of these two views, so division gives the sector and the remainder the position: address 5000 is
// sector 2, byte 904 in the user view, but sector 2, byte 296 in the raw view.
constexpr uint64_t kRawSector = 2352;
constexpr uint64_t kUserSector = 2048;

// The refusal of a commit: kept as the runtime's status and thrown.
[[noreturn]] void refuse(RuntimeMods &mods, const std::string &message) {
  mods.status = message;
  throw Error(message);
}

void clear_indexes(RuntimeMods &mods) {
  mods.raw_write_index.clear();
  mods.user_write_index.clear();
  mods.raw_overlay_index.clear();
  mods.user_overlay_index.clear();
}

// Maps a sector number to positions in plan.writes and plan.overlays. Because positions are
// stored, the indexes are valid only for the plan they were built from and must be rebuilt or
// cleared whenever it is replaced. Executable writes get no entry.
void build_indexes(RuntimeMods &mods) {
  clear_indexes(mods);
  for (size_t i = 0; i < mods.plan.writes.size(); ++i) {
    const ModResolution::Write &w = mods.plan.writes[i];
    if (w.target == ModPatchTarget::disc_raw) mods.raw_write_index[uint32_t(w.address / kRawSector)].push_back(i);
    if (w.target == ModPatchTarget::disc_user) mods.user_write_index[uint32_t(w.address / kUserSector)].push_back(i);
  }
  for (size_t i = 0; i < mods.plan.overlays.size(); ++i) {
    const ModResolution::Overlay &o = mods.plan.overlays[i];
    // Without this, an empty payload at offset 0 would make the last-byte calculation below wrap
    // around to a huge sector number.
    if (o.payload.empty()) continue;
    const bool raw = o.target == ModPatchTarget::disc_raw;
    const uint64_t size = raw ? kRawSector : kUserSector;
    ModSectorIndex &index = raw ? mods.raw_overlay_index : mods.user_overlay_index;
    // The bound is the sector of the last byte, inclusive. A user overlay of 100 bytes at offset
    // 2000 ends at byte 2099 and is listed under sectors 0 and 1.
    for (uint64_t s = o.offset / size; s <= (o.offset + o.payload.size() - 1) / size; ++s)
      index[uint32_t(s)].push_back(i);
  }
}

// Every disc write's guard is checked against the stock image now, so a
// wrong disc is refused before play instead of half-patched mid-game; read
// through `mounted` when the stock disc is open there.
void check_disc_guards(RuntimeMods &mods, const ModResolution &resolution, PS1::ISOReader *mounted) {
  PS1::ISOReader own;
  PS1::ISOReader &reader = mounted ? *mounted : own;
  bool opened = mounted != nullptr;
  uint8_t sector[kRawSector];
  for (const ModResolution::Write &w : resolution.writes) {
    // Executable writes are checked against RAM when the game reaches its entry, and a write
    // without a guard has nothing to compare.
    if (w.target == ModPatchTarget::main_exe || w.guard.empty()) continue;
    const std::string who = w.package + "/" + w.feature;
    // The disc is opened at the first guard that needs it, so a plan without guarded disc writes
    // does not open it here.
    if (!opened) {
      if (!reader.Open(mods.disc_path.string()))
        refuse(mods, "cannot open stock disc for guard checks: " + mods.disc_path.string());
      opened = true;
    }
    const bool raw = w.target == ModPatchTarget::disc_raw;
    const uint64_t size = raw ? kRawSector : kUserSector;
    const uint64_t pos = w.address % size;
    const uint32_t lba = uint32_t(w.address / size);
    // One sector is read per write, so the guard must fit in it. A 16-byte guard at user address
    // 6136 starts at byte 2040 of sector 2 and would end at 2056, past 2048, so it is refused.
    if (pos + w.guard.size() > size) refuse(mods, who + ": disc write crosses a sector boundary");
    const bool read = raw ? reader.ReadRawSector(lba, sector) : reader.ReadSector(lba, sector);
    if (!read) refuse(mods, who + ": stock disc guard range cannot be read");
    for (size_t i = 0; i < w.guard.size(); ++i) {
      if (sector[pos + i] != w.guard[i]) {
        char where[64];
        std::snprintf(where, sizeof where, "LBA %u+%zu", lba, size_t(pos + i));
        refuse(mods, who + ": stock disc guard failed at " + where);
      }
    }
  }
}

void check_stock_overlays(RuntimeMods &mods, const ModResolution &resolution) {
  for (const ModResolution::Overlay &o : resolution.overlays) {
    if (o.expected_sha256.empty()) continue;
    std::string digest;
    try {
      // The range is as long as the payload, so the expected digest describes exactly the stock
      // bytes the overlay will cover.
      digest = sha256_disc_range(mods.disc_path, o.target, o.offset, o.payload.size());
    } catch (const Error &e) {
      refuse(mods, e.what());
    }
    if (digest != o.expected_sha256)
      refuse(mods, o.package + "/" + o.feature + ": stock overlay range checksum failed");
  }
}

// Whether `file` reads and holds exactly `text`.
bool file_holds(const fs::path &file, const std::string &text) {
  ModBytes current;
  try {
    read_file(file, current);
  } catch (const Error &) {
    return false;
  }
  return std::string(current.begin(), current.end()) == text;
}

// "state.toml" is written only when the selections changed; a failed save
// (a read-only install) is a warning, never a reason to refuse play.
void save_selections_if_changed(RuntimeMods &mods) {
  const fs::path file = mods.manager.root / "state.toml";
  const std::string text = mods.manager.state_text();
  std::error_code ec;
  // With a file present, equal text means nothing to save; with none, an empty selection set needs
  // no file. The error_code overload keeps a failed lookup from throwing and treats it as no file.
  if (fs::exists(file, ec) ? file_holds(file, text) : mods.manager.selections.empty()) return;
  try {
    mods.manager.save_state();
  } catch (const Error &e) {
    psx_log(PSX_LOG_WARN, "morvathen: mod selections not saved: %s\n", e.what());
  }
}

}  // namespace

RuntimeMods &state() {
  static RuntimeMods mods;
  return mods;
}

// Resets the whole state first, so it can be called again with another root. initialized turns
// true only after the scan, the selections and the executable digest are done; if one of them
// throws, it stays false and mod_runtime_commit does nothing.
void mod_runtime_initialize(const fs::path &mods_root, const std::string &game_id, uint32_t entry_pc,
                            const fs::path &exe_path) {
  RuntimeMods &mods = state();
  // Table entries point into mods.plan.plugins, so they are dropped before that plan is replaced.
  mods_runtime_clear_function_entry_hooks();
  mods.manager = ModPackageManager();
  mods.plan = ModResolution();
  mods.last_resolution = ModResolution();
  clear_indexes(mods);
  mods.game_id.clear();
  mods.status.clear();
  mods.exe_sha256.clear();
  mods.disc_sha256.clear();
  mods.disc_path.clear();
  mods.effective_disc_path.clear();
  mods.entry_pc = 0;
  mods.initialized = false;
  mods.disc_patches_enabled = false;
  mods.disc_plan_rejected = false;
  mods.exe_plan_state = ModExePlanState::pending;
  mods.committed_selection.reset();
  mods.current_plugin = nullptr;
  mods.verified_cache_files.clear();

  mods.manager.set_root(mods_root);
  mods.game_id = game_id;
  // Drops the segment bits, so an entry of 0x80010000 is kept as 0x00010000;
  // mod_runtime_on_dispatch masks the pc in the same way before comparing.
  mods.entry_pc = entry_pc & 0x1FFFFFFF;
  try {
    mods.manager.scan();
    mods.manager.load_state();
  } catch (const Error &e) {
    mods.status = e.what();
    throw;
  }
  for (const std::string &line : mods.manager.ignored_manifests)
    psx_log(PSX_LOG_WARN, "morvathen: mod manifest ignored: %s\n", line.c_str());
  for (const std::string &id : mods.manager.dormant_selections())
    std::printf("morvathen: mod selection kept but inactive: %s is not in this build's mod catalog\n", id.c_str());
  mods.exe_sha256 = sha256_file(exe_path);
  mods.initialized = true;
  // Must follow the flag above: while initialized is false, runtime_hooks hands out nothing but
  // the text hooks.
  mods_runtime_register_hooks();
}

// The plan already committed for this disc and these selections, not yet
// used by a boot: committing again would change nothing.
bool commit_stands(const RuntimeMods &mods, const fs::path &disc_path) {
  return mods.committed_selection && disc_path == mods.disc_path && mods.exe_plan_state == ModExePlanState::pending &&
         !mods.disc_patches_enabled && !mods.disc_plan_rejected &&
         *mods.committed_selection == mods.manager.state_text();
}

// All checks that can refuse run before mods.plan is touched, so a refused commit leaves the
// previous plan in place. committed_selection is dropped up front, so the next call does not take
// that plan for a standing commit and resolves again.
void mod_runtime_commit(const fs::path &disc_path, PS1::ISOReader *mounted) {
  RuntimeMods &mods = state();
  if (!mods.initialized || commit_stands(mods, disc_path)) return;
  mods.committed_selection.reset();
  // The image is hashed again only when the path differs from the last one, so changing selections
  // on the same disc does not reread it for the digest.
  if (disc_path != mods.disc_path) {
    mods.disc_path = disc_path;
    mods.disc_sha256 = mounted ? sha256_mounted_disc(*mounted) : sha256_file(disc_path);
  }
  ModResolution resolution = mods.manager.resolve(mods.game_id, mods.exe_sha256, mods.disc_sha256);
  // Copied before the outcome is known, so the errors of a refused resolve stay available; the
  // original is moved into the plan later.
  mods.last_resolution = resolution;
  for (const ModResolution::ImplicitFeature &f : resolution.implicit_features)
    std::printf("morvathen: mod feature %s/%s activated implicitly (required by %s/%s)\n", f.package.c_str(),
                f.feature.c_str(), f.required_by_package.c_str(), f.required_by_feature.c_str());
  if (!resolution.ok) {
    std::string joined;
    for (const std::string &e : resolution.errors) joined += (joined.empty() ? "" : "\n") + e;
    refuse(mods, joined);
  }
  check_stock_overlays(mods, resolution);
  check_disc_guards(mods, resolution, mounted);
  fs::path derived;
  try {
    derived = materialize_derived_disc(mods, resolution);
  } catch (const Error &e) {
    refuse(mods, e.what());
  }
  // Comes after the last check that can refuse, so this commit does not write out selections it
  // has turned down.
  save_selections_if_changed(mods);

  // The order matters: the hook table points into the old plan and must go before the move, and
  // the indexes are built from the new one. The table stays empty until
  // mod_runtime_activate_plugins fills it.
  mods_runtime_clear_function_entry_hooks();
  mods.plan = std::move(resolution);
  build_indexes(mods);
  mods.effective_disc_path = derived;
  mods.exe_plan_state = ModExePlanState::pending;
  // The guards were just checked against this disc: a rejection from an
  // earlier plan or disc must not outlive it.
  mods.disc_plan_rejected = false;
  mods.status.clear();
  mods.committed_selection = mods.manager.state_text();
}

// Drops the plan and what was derived from it but keeps the catalog, the user's selections and the
// disc digest, so a later commit can restore the mods without a new scan.
void mod_runtime_clear_for_netplay() {
  RuntimeMods &mods = state();
  if (mods.initialized) {
    mods_runtime_clear_function_entry_hooks();
    mods.plan = ModResolution();
    mods.last_resolution = ModResolution();
    clear_indexes(mods);
    mods.effective_disc_path.clear();
    mods.disc_plan_rejected = false;
    mods.disc_patches_enabled = false;
    mods.exe_plan_state = ModExePlanState::pending;
    // If this stayed set, commit_stands could accept the next commit for the same disc and leave
    // the emptied plan in force.
    mods.committed_selection.reset();
    mods.status.clear();
    std::printf("morvathen: mods cleared for netplay (vanilla session)\n");
  }
}

// Empty while no plan is committed. The reference points into the current plan, so its text
// changes with a later commit or clear.
const std::string &mod_runtime_fingerprint() {
  return state().plan.fingerprint;
}

// Empty when the plan has no derived disc; the hook in the apply code reports that as a null
// pointer.
const fs::path &mod_runtime_effective_disc_path() {
  return state().effective_disc_path;
}

}  // namespace MorvathenV4
