// The host's side of the mod runtime: start-up, the commit on every Play
// (or the vanilla clearing for netplay) and the plug-ins' activation.
#ifndef MORV_FRONTEND_MOD_LAUNCH_H
#define MORV_FRONTEND_MOD_LAUNCH_H

#include <stdint.h>

#include <filesystem>
#include <optional>
#include <string>

#include "config/game_config.h"
#include "config/user_settings.h"

namespace PS1 {
class ISOReader;
}

// The translation tables beside "game.toml", the game's language they load
// first and the one "settings.toml" chooses (PSX_LANG still wins over both).
struct TranslationChoices {
  std::filesystem::path game_dir;  // the folder of "game.toml"
  std::string game_language;
  std::optional<std::string> language;  // "settings.toml"'s choice, if it names one
};
// `settings` null without a "settings.toml". Nothing applied.
TranslationChoices translation_choices_resolve(const MorvathenV4::GameConfig &game,
                                               const MorvathenV4::UserSettings *settings);

// Loads the translation tables for the game's language.
void mod_launch_start_translation(const TranslationChoices &choices);
// The settings' language once the launcher closed, when they name one.
void mod_launch_set_translation_language(const TranslationChoices &choices);
// What the mod runtime is prepared with: the "mods" folder beside the
// executable, the game's id, entry point and executable, and whether hidden
// features stay hidden.
struct ModRuntimeChoices {
  std::filesystem::path mods_dir;
  std::string game_id;
  uint32_t entry_pc = 0;
  std::filesystem::path exe_path;
  bool hide_hidden_features = false;
};
// Nothing applied.
ModRuntimeChoices mod_runtime_choices_resolve(const MorvathenV4::GameConfig &game,
                                              const std::filesystem::path &exe_dir);
// Prepares the mod runtime for the game; a failure is logged and the run
// continues without mods.
void mod_launch_initialize(const ModRuntimeChoices &choices);
// Commits the selections for `disc` (`mounted`, when given, holds it open;
// or clears mods for a netplay session) and activates the plan's plug-ins;
// false (logged) when play must not start.
bool mod_launch_play(const std::filesystem::path &disc, PS1::ISOReader *mounted, bool netplay, bool relaunch);
// Whether a selected mod presents through OpenGL (bezel artwork, frame
// blending); known once the selection is committed.
bool mod_launch_needs_opengl();
// The bezel artwork a selected mod names, or null.
const char *mod_launch_bezel_artwork();
// The machine has mounted and identified the disc: sector patches may start.
void mod_launch_machine_ready();

#endif
