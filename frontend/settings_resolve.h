// The start-up settings resolved once from all their sources, each over the
// ones below it: the built-in defaults, "game.toml", "settings.toml" (as the
// launcher's PLAY left it), the command line; for the window's choices the
// environment over "settings.toml". A value a source cannot have (Vulkan the
// game does not offer, a display aspect other than 4:3) is logged and the
// source below stands. The renderer's last word, the mods' and a match's, is
// the boot's (run_renderer_choose).
#ifndef MORV_FRONTEND_SETTINGS_RESOLVE_H
#define MORV_FRONTEND_SETTINGS_RESOLVE_H

#include <filesystem>

#include "config/game_config.h"
#include "config/launch_options.h"
#include "config/user_settings.h"
#include "frontend/startup_values.h"
#include "frontend/startup_video.h"

struct SettingSources {
  const MorvathenV4::GameConfig *game = nullptr;    // null without a "game.toml"
  const MorvathenV4::UserSettings *user = nullptr;  // null without a "settings.toml"
  LaunchOptions command_line;                       // as parsed
  std::filesystem::path exe_dir;                    // what relative state paths start from
};

struct ResolvedSettings {
  LaunchOptions options;  // the command line, with the settings' BIOS and disc where it names none
  StartupValues values;
  VideoChoices video;
};

// False, with a message on standard error, when the command line's
// writable-state directory cannot be created.
bool settings_resolve(const SettingSources &sources, ResolvedSettings &out);

#endif
