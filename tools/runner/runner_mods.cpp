#include "tools/runner/runner_mods.h"

#include "mods/mod_runtime.h"
#include "mods/text_xlate.h"

namespace runner {

bool mods_commit(const Options &options, const std::filesystem::path &disc, std::string &error) {
  if (!options.xlate_dir.empty()) text_xlate_init(options.xlate_dir.c_str(), options.lang.c_str());
  if (options.mods_root.empty()) return true;
  const std::filesystem::path root = std::filesystem::absolute(options.mods_root);
  if (!MorvathenV4::mod_runtime_initialize(root, options.mod_game, options.mod_entry, {}, &error)) {
    error = "mods unavailable: " + error;
    return false;
  }
  if (!MorvathenV4::mod_runtime_commit(disc, &error)) {
    error = "cannot launch with selected mods: " + error;
    return false;
  }
  mod_runtime_activate_plugins();
  return true;
}

void mods_machine_ready(const Options &options) {
  if (!options.mods_root.empty()) mod_runtime_enable_disc_patches();
}

}  // namespace runner
