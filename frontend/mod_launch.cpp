#include "frontend/mod_launch.h"

#include <cstdio>
#include <string>

#include "mods/mod_launcher_provider.h"
#include "mods/mod_runtime.h"
#include "mods/text_xlate.h"

void mod_launch_start_translation(const MorvathenV4::GameConfig &game) {
  text_xlate_init(game.config_path.parent_path().c_str(), game.runtime.language.c_str());
}

void mod_launch_set_translation_language(const std::string &language) { text_xlate_set_language(language.c_str()); }

void mod_launch_initialize(const std::filesystem::path &exe_dir, const MorvathenV4::GameConfig &game) {
  mod_runtime_set_hide_hidden_features(game.runtime.hide_hidden_mod_features);
  std::string error;
  if (!MorvathenV4::mod_runtime_initialize(exe_dir / "mods", game.id, game.entry_pc, game.exe_path, &error))
    std::fprintf(stderr, "morvathen: mods unavailable: %s\n", error.c_str());
}

bool mod_launch_play(const std::filesystem::path &disc, bool netplay, bool relaunch) {
  std::string error;
  if (netplay) {
    if (!MorvathenV4::mod_runtime_clear_for_netplay(&error)) {
      std::fprintf(stderr, relaunch ? "morvathen: cannot clear mods for netplay rematch: %s\n"
                                    : "morvathen: cannot clear mods for netplay: %s\n",
                   error.c_str());
      return false;
    }
  } else if (!MorvathenV4::mod_runtime_commit(disc, &error)) {
    std::fprintf(stderr, relaunch ? "morvathen: cannot relaunch with selected mods: %s\n"
                                  : "morvathen: cannot launch with selected mods: %s\n",
                 error.c_str());
    return false;
  }
  mod_runtime_activate_plugins();
  return true;
}

void mod_launch_machine_ready() { mod_runtime_enable_disc_patches(); }
