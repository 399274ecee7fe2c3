/*
 * Sets up translation tables and the selected mods, and enables disc patches in a separate later
 * step. mods_commit initializes the mod runtime, commits for the disc and then activates plugins,
 * stopping at the first error it catches.
 */
#include "tools/runner/runner_mods.h"

#include "mods/mod_runtime.h"
#include "mods/text_xlate.h"
#include "util/error.h"

namespace runner {

bool mods_commit(const Options &options, const std::filesystem::path &disc, std::string &error) {
  // Stands before the mods check because translation also works without a mods root.
  if (!options.xlate_dir.empty()) text_xlate_init(options.xlate_dir.c_str(), options.lang.c_str());
  if (options.mods_root.empty()) return true;
  const std::filesystem::path root = std::filesystem::absolute(options.mods_root);
  try {
    MorvathenV4::mod_runtime_initialize(root, options.mod_game, options.mod_entry, {});
  } catch (const MorvathenV4::Error &e) {
    error = std::string("mods unavailable: ") + e.what();
    return false;
  }
  try {
    MorvathenV4::mod_runtime_commit(disc);
  } catch (const MorvathenV4::Error &e) {
    error = std::string("cannot launch with selected mods: ") + e.what();
    return false;
  }
  mod_runtime_activate_plugins();
  return true;
}

void mods_machine_ready(const Options &options) {
  if (!options.mods_root.empty()) mod_runtime_enable_disc_patches();
}

}  // namespace runner
