// The launcher's toolchain callbacks: readiness with repair of broken packs,
// making a healthy pack active (repair, archive or download) and the update
// check against the latest release.
#include <stdlib.h>

#include <cstdlib>
#include <system_error>

#include "config/env_variables.h"
#include "config/settings_table.h"
#include "overlays/codegen_host.h"
#include "overlays/codegen_toolchain.h"

namespace fs = std::filesystem;

namespace {

// Keeps the first note of a repair pass, cut to 319 characters, so the note from
// heal_broken_toolchain_pointers is not replaced by one from a later discard.
// host_toolchain_is_ready empties it before each pass.
void set_note_once(const char *note) {
  std::string &n = codegen_host().repair_note;
  if (n.empty()) n = std::string(note).substr(0, 319);
}

// Drops the remembered choice so that the next resolution starts afresh. Environment variables set
// at activation stay, so a pack they name can be chosen again while its bin/cmake exists.
void forget_active() {
  CodegenHostState &h = codegen_host();
  clear_project_toolchain_stamp();
  h.toolchain_bin.clear();
  h.cli_toolchain_bin.clear();
  h.cmake.clear();
}

// Strictly below dir, judged by path text without following links. The slash test keeps /a/tc-old
// from counting as inside /a/tc, and dir itself gives false, so a pack that is a cache base is not
// set aside.
bool inside(const fs::path &dir, const fs::path &p) {
  const std::string d = dir.lexically_normal().string(), s = p.lexically_normal().string();
  return s.size() > d.size() && s.compare(0, d.size(), d) == 0 && s[d.size()] == '/';
}

// For a link only the link goes and its target stays; symlink_status also recognises a link whose
// target is gone.
void remove_entry(const fs::path &p) {
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(p, ec))) fs::remove(p, ec);
  else fs::remove_all(p, ec);
}

// The order matters: activation fills h.toolchain_bin, which the readiness check then judges.
bool resolve_activate_ready() {
  activate_toolchain_path();
  return host_portable_cmake_ready();
}

bool fail(std::string *error, const std::string &message) {
  if (error) *error = message;
  return false;
}

// An empty version passes only when the minimum check is disabled, so it serves as the question.
bool min_check_off() {
  return toolchain_version_meets_min("");
}

}  // namespace

void migrate_legacy_morvathen_toolchain() {
  const char *xdg = std::getenv("XDG_DATA_HOME"), *home = std::getenv("HOME");
  fs::path legacy;
  // HOME is consulted only when XDG_DATA_HOME is unset or empty; a legacy pack below HOME is not
  // looked for otherwise.
  if (xdg && *xdg) legacy = fs::path(xdg) / "morvathen/toolchains/cmake-clang-v1/latest";
  else if (home && *home) legacy = fs::path(home) / ".local/share/morvathen/toolchains/cmake-clang-v1/latest";
  else return;
  const std::optional<fs::path> preferred = preferred_toolchain_cache_root();
  if (!resolve_toolchain_bin_under(legacy) || !preferred) return;
  const fs::path latest = *preferred / "latest";
  // An existing pack in the preferred root is left untouched, which also makes repeated calls
  // harmless once the first has succeeded.
  if (resolve_toolchain_bin_under(latest) || latest == legacy) return;
  std::error_code ec;
  fs::create_directories(*preferred, ec);
  // Whatever is here holds no pack, and a symbolic link cannot be created over an existing entry.
  remove_entry(latest);
  fs::create_directory_symlink(legacy, latest, ec);
  if (!ec && resolve_toolchain_bin_under(latest)) return;
  // The link failed or leads to no pack, so it is cleared away before the copy takes its name.
  remove_entry(latest);
  fs::copy(legacy, latest, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
}

bool heal_broken_toolchain_pointers() {
  bool removed = false;
  std::error_code ec;
  for (const fs::path &base : collect_toolchain_cache_bases()) {
    const fs::path latest = base / "latest";
    // symlink_status looks at the link itself; exists on the plain path would report a dangling
    // "latest" as absent and leave it there.
    if (!fs::exists(fs::symlink_status(latest, ec))) continue;
    const std::optional<fs::path> bin = resolve_toolchain_bin_under(latest);
    // Only health counts here. A working pack below the minimum version keeps its "latest" entry.
    if (bin && toolchain_bin_is_healthy(*bin)) continue;
    remove_entry(latest);
    removed = true;
  }
  if (removed) {
    // The active pack may have been reached through a removed entry, so the stamp and host state
    // must not keep naming it.
    forget_active();
    set_note_once("Removed a broken portable toolchain cache (compiler/linker failed a smoke test). Download the latest "
                  "pack to continue.");
  }
  return removed;
}

void discard_unhealthy_active_toolchain() {
  CodegenHostState &h = codegen_host();
  // A healthy pack stays in place, even one that failed readiness because of its version.
  if (h.toolchain_bin.empty() || toolchain_bin_is_healthy(h.toolchain_bin)) return;
  const fs::path pack = h.toolchain_bin.parent_path();
  for (const fs::path &base : collect_toolchain_cache_bases()) {
    // A pack outside the cache bases, such as one named by a variable, is forgotten below but not
    // touched on disk.
    if (!inside(base, pack)) continue;
    if (pack.filename() == "latest") {
      remove_entry(pack);
    } else {
      const fs::path broken = pack.string() + ".broken";
      std::error_code ec;
      // An earlier set-aside copy would make the rename fail, as a directory cannot replace one
      // that has content. So 1.0.14 becomes 1.0.14.broken, a name resolve_toolchain_bin_under
      // skips.
      remove_entry(broken);
      fs::rename(pack, broken, ec);
      if (ec) remove_entry(pack);
    }
    // Bases can nest, and the pack is already gone from its place after the first match.
    break;
  }
  forget_active();
  set_note_once("Portable toolchain is installed but cannot compile/link (path or library error). Redownload the latest "
                "pack.");
}

bool host_toolchain_is_ready() {
  CodegenHostState &h = codegen_host();
  if (h.project_root.empty()) return false;
  h.repair_note.clear();
  migrate_legacy_morvathen_toolchain();
  heal_broken_toolchain_pointers();
  // Setting one bad pack aside can bring up another from a later search place, so resolution is
  // tried again, at most three times in all.
  for (int i = 0; i < 3; i++) {
    if (resolve_activate_ready()) return true;
    if (h.toolchain_bin.empty()) break;
    discard_unhealthy_active_toolchain();
  }
  return false;
}

// The pointer belongs to the host state and is valid only until repair_note next changes, for
// instance at the next host_toolchain_is_ready.
const char *host_toolchain_repair_note() {
  const std::string &n = codegen_host().repair_note;
  return n.empty() ? nullptr : n.c_str();
}

bool host_ensure_toolchain_with_progress(int mode, const char *archive, std::string *error, CodegenProgressFn progress,
                                         void *ctx) {
  CodegenHostState &h = codegen_host();
  if (h.project_root.empty()) return fail(error, "Project root is not available.");
  const auto say = [&](const char *text, float f) {
    if (progress) progress(ctx, text, f);
  };
  const bool have_archive = archive && *archive;
  migrate_legacy_morvathen_toolchain();
  activate_toolchain_path();
  bool installed;
  if (mode == 0 || mode == 1) {
    // Modes 0 and 1 finish here when a pack already works; the update branch has no such exit.
    if (resolve_activate_ready()) return true;
    say("Repairing broken toolchain cache if needed…", 0.03f);
    heal_broken_toolchain_pointers();
    forget_active();
    // Removing a broken "latest" may have exposed a usable pack elsewhere, which saves an install.
    if (resolve_activate_ready()) return true;
    if (have_archive) {
      say("Installing toolchain from zip…", 0.05f);
      installed = host_install_toolchain_from_zip(archive, progress, ctx, error);
    } else if (mode == 0) {
      return fail(error, "No portable toolchain found. Enable automatic download, pick a cmake-clang-v1 zip, or set "
                         "DUNMERE_TOOLCHAIN_DIR.");
    } else {
      say("Downloading latest portable cmake/clang…", 0.05f);
      installed = host_download_and_install_toolchain(progress, ctx, error);
    }
  } else {
    say("Preparing toolchain update…", 0.03f);
    heal_broken_toolchain_pointers();
    forget_active();
    // forget_active emptied the state; this selects a remaining pack again before the install,
    // which may fail.
    activate_toolchain_path();
    if (have_archive) {
      say("Installing toolchain from zip…", 0.05f);
      installed = host_install_toolchain_from_zip(archive, progress, ctx, error);
    } else {
      say("Downloading toolchain update…", 0.05f);
      installed = host_download_and_install_toolchain(progress, ctx, error);
    }
  }
  // The installer has already filled in error, so its more exact message is kept.
  if (!installed) return false;
  if (resolve_activate_ready()) return true;
  // The version is mentioned as a possible cause only while the minimum check is on.
  const std::string min = min_check_off() ? "" : " (or is below DUNMERE_TOOLCHAIN_MIN_VERSION)";
  if (have_archive)
    return fail(error, "Toolchain zip installed but cmake will not run" + min +
                           ". Check that the archive kept its file permissions, or set DUNMERE_TOOLCHAIN_DIR to a pack "
                           "whose bin/cmake passes --version.");
  return fail(error, "Downloaded toolchain is present but cmake will not run" + min +
                         ". Check ~/.local/share/dunmere/toolchains/cmake-clang-v1/<tag>/bin/cmake --version, or set "
                         "DUNMERE_TOOLCHAIN_DIR.");
}

bool host_toolchain_update_available(std::string *local, std::string *remote) {
  const char *skip = env_text::env_value(env_key("DUNMERE_TOOLCHAIN_SKIP_UPDATE"));
  // Any value not starting with 0 turns the check off: "1" and "yes" do, "0" does not.
  if ((skip && *skip && skip[0] != '0') || codegen_host().project_root.empty()) return false;
  migrate_legacy_morvathen_toolchain();
  activate_toolchain_path();
  const fs::path bin = codegen_host().toolchain_bin;
  const std::string mine = bin.empty() ? std::string() : toolchain_pack_version(bin.parent_path());
  // Reported before the network is asked, so the caller gets the local version even when the
  // remote lookup fails.
  if (local) *local = mine;
  std::string latest;
  if (!host_remote_toolchain_version(&latest)) return false;
  if (remote) *remote = latest;
  // Without a known local version no update is offered. Local 1.0.9 against the tag v1.0.14 gives
  // true, as the leading v is ignored.
  return !mine.empty() && version_cmp(mine.c_str(), latest.c_str()) < 0;
}
