// The start-up settings resolved once from all their sources, each over the
// ones below it: the built-in defaults, "game.toml", "settings.toml" (as the
// launcher's PLAY left it), the command line; for the window's choices the
// environment over "settings.toml"; then, once the boot's session is known,
// the committed mods (a presentation drawn through OpenGL) and the match (only
// renderers that keep the software rasteriser's VRAM). A value a source
// cannot have (Vulkan the game does not offer, a display aspect other than
// 4:3) is logged and the source below stands. Resolving applies nothing.
#ifndef MORV_FRONTEND_SETTINGS_RESOLVE_H
#define MORV_FRONTEND_SETTINGS_RESOLVE_H

#include <filesystem>
#include <optional>

#include "config/game_config.h"
#include "config/launch_options.h"
#include "config/user_settings.h"
#include "frontend/audio_output.h"
#include "frontend/debug_server_host.h"
#include "frontend/launcher_handoff.h"
#include "frontend/mod_launch.h"
#include "frontend/netplay_identity.h"
#include "frontend/overlay_startup_host.h"
#include "frontend/player_input.h"
#include "frontend/savestate_host.h"
#include "frontend/startup_devices.h"
#include "frontend/startup_movie_skip.h"
#include "frontend/startup_pgxp.h"
#include "frontend/startup_values.h"
#include "frontend/startup_video.h"

// What a boot's session adds: known after the mods are committed and the seat taken.
struct SessionRanks {
  bool mods_need_opengl = false;  // a committed mod presents through OpenGL (bezel artwork, frame blending)
  bool netplay = false;           // the boot is a seat of a match
  bool windowed = true;           // false headless: a renderer nobody asked for is software
};

struct SettingSources {
  const MorvathenV4::GameConfig *game = nullptr;    // null without a "game.toml"
  const MorvathenV4::UserSettings *user = nullptr;  // null without a "settings.toml"
  LaunchOptions command_line;                       // as parsed
  std::filesystem::path exe_dir;                    // what relative state paths start from
  const SessionRanks *session = nullptr;            // null before the session is known (the launcher's view)
};

// Each subsystem's own section of the resolved settings.
struct SettingSections {
  VideoChoices video;
  GeometryChoices geometry;
  DeviceChoices devices;
  PlayerChoices players;
  SaveStateChoices save_states;
  MovieSkipChoices movie_skip;
  DebugServerChoices debug;
  AudioChoices audio;
  TranslationChoices translation;
  NetplayIdentityChoices identity;
  std::optional<OverlayStartupInputs> overlays;  // none: no overlay cache
  std::optional<ModRuntimeChoices> mod_runtime;  // none without a game.toml
  LauncherChoices launcher;
};

struct ResolvedSettings : SettingSections {
  LaunchOptions options;  // the command line, with the settings' BIOS and disc where it names none
  StartupValues values;
  int renderer = -1;  // the boot's PSX_RENDERER_* with the session's ranks; -1 without a session
};

// False, with a message on standard error, when the command line's
// writable-state directory cannot be created.
bool settings_resolve(const SettingSources &sources, ResolvedSettings &out);

// The session's ranks over the renderer `values` resolved from the files and
// the command line: the PSX_RENDERER_* a boot asks the machine for, the choice
// logged on standard output. Every boot resolves them (a rematch commits its
// mods again; its seat may differ).
int settings_resolve_session(const SessionRanks &session, const StartupValues &values);

#endif
