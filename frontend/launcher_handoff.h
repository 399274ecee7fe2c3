// The launcher decision every run goes through: a run with a display shows
// the launcher window unless it is skipped; after a netplay match that
// returns to its lobby it is shown again.
#ifndef MORV_FRONTEND_LAUNCHER_HANDOFF_H
#define MORV_FRONTEND_LAUNCHER_HANDOFF_H

#include <filesystem>

#include "frontend/command_line.h"
#include "lobby/netplay_launch_record.h"

namespace MorvathenV4 {
struct GameConfig;
struct UserSettings;
}  // namespace MorvathenV4

// Whether a run with a window shows the launcher: skipped with --no-launcher,
// --headless or PSX_HEADLESS, PSX_NO_LAUNCHER (set, even empty) or
// [launcher] skip_launcher; --launcher asks for it over all of these.
struct LauncherChoices {
  bool wanted = true;
};
// `settings` null without a "settings.toml". Nothing applied.
LauncherChoices launcher_choices_resolve(const LaunchOptions &options, const MorvathenV4::UserSettings *settings);
// A headless run (also one without a display) never shows it.
bool launcher_wanted(const LauncherChoices &choices, bool headless);

// What the launcher is filled from.
struct LauncherStartState {
  const char *argv0 = nullptr;
  const MorvathenV4::GameConfig *game = nullptr;  // null without game.toml
  const MorvathenV4::UserSettings *settings = nullptr;
  std::filesystem::path settings_path;
  std::filesystem::path disc;  // the command line's disc, empty when none
  int internal_resolution = 0;  // configured lines, 0 none
  int supersampling = 1;
  int reference_lines = 240;
  bool netplay_return = false;  // shown again after a match returned to its lobby
  PelmoraLauncherCNetplayLaunch last_match{};  // the launch record of that match
};

// What the launcher decided: quit, or play with the chosen disc and BIOS
// (empty: keep the start-up choice).
struct LauncherOutcome {
  bool quit = false;
  bool settings_written = false;  // settings.toml was written: a Play run reads it again
  std::filesystem::path disc;
  std::filesystem::path bios;
  PelmoraLauncherCNetplayLaunch netplay{};  // valid: a lobby's match starts
};

// The hand-off: when the launcher was wanted, builds its records and model
// and runs the window; after it closed the model is logged as "[launcher] ..."
// lines. Every ending writes the choices back (settings.toml and the sidecars); a
// relaunch after a rebuild replaces the process by the rebuilt executable.
// A window that cannot open leaves the start-up choices as they were.
LauncherOutcome launcher_handoff(bool wanted, const LauncherStartState &state);

#endif
