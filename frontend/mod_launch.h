// The host's side of the mod runtime: start-up, the commit on every Play
// (or the vanilla clearing for netplay) and the plug-ins' activation.
#ifndef MORV_FRONTEND_MOD_LAUNCH_H
#define MORV_FRONTEND_MOD_LAUNCH_H

#include <filesystem>
#include <string>

#include "config/game_config.h"

namespace PS1 {
class ISOReader;
}

// Loads the translation tables beside the game configuration for its language.
void mod_launch_start_translation(const MorvathenV4::GameConfig &game);
// The language chosen when the launcher closed (the environment still wins).
void mod_launch_set_translation_language(const std::string &language);
// Prepares the mod runtime for the game; a failure is logged and the run
// continues without mods.
void mod_launch_initialize(const std::filesystem::path &exe_dir, const MorvathenV4::GameConfig &game);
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
