/* A run's start-up as a plan and a run. plan_launch reads the command line,
   game.toml, settings.toml, the environment and the launcher's choices and
   settles everything the machine boots with (settings, BIOS, netplay seat,
   mods, the one disc), opening no window and starting no machine; run_plan
   boots the machine with it, opens the host media and runs the guest, again
   after every match that returns to its lobby. */
#ifndef MORV_FRONTEND_LAUNCH_PLAN_H
#define MORV_FRONTEND_LAUNCH_PLAN_H

#include <filesystem>
#include <optional>
#include <string>

#include "config/game_config.h"
#include "config/user_settings.h"
#include "frontend/command_line.h"
#include "frontend/launcher_handoff.h"
#include "frontend/settings_resolve.h"
#include "frontend/startup_values.h"
#include "media/disc_identity.h"
#include "netplay/psx_netplay.h"

/* The disc a run boots, resolved once. */
struct LaunchDisc {
  std::filesystem::path image;         // the image chosen and checked; empty: the build's embedded program
  std::filesystem::path mounted;       // what the drive mounts: `image`, or a committed mod's derived disc
  MorvathenV4::DiscIdentity identity;  // what the check read of `image`
  bool bootable = false;
  IsoReaderOwner reader;  // `image` opened once for the checks; the drive's first power-on mounts it
};

/* Where a plan gets what is not in files: the launcher door (the window
   hand-off; a stand-in answers it in tests). */
struct LaunchFiles {
  LauncherOutcome (*launcher)(bool wanted, const LauncherStartState &state) = launcher_handoff;
};

struct LaunchPlan : SettingSections {
  int exit_status = -1;  // 0 or more: start-up ends here with this status
  const char *argv0 = "morvathen";
  std::filesystem::path exe_dir;
  std::filesystem::path report_dir;  // the run's reports and traces: exe_dir, or the state folder when read-only
  LaunchOptions options;
  PsxNetplayConfig netplay{};
  std::optional<MorvathenV4::GameConfig> game;
  MorvathenV4::UserSettings settings;
  StartupValues values;
  int renderer = -1;  // PSX_RENDERER_* the boot asks for, with the committed mods' and the match's ranks
  bool launcher_on = false;
  PelmoraLauncherCNetplayLaunch last_match{};  // the launch record the launcher gave last
  bool debug_server = false;                   // the debug server is listening
  std::filesystem::path bios;
  LaunchDisc disc;
};

LaunchPlan plan_launch(int argc, char **argv, const LaunchFiles &files = {});

/* What the launcher is filled from for this plan (it points into `plan`). */
LauncherStartState launch_plan_launcher_state(const LaunchPlan &plan);

/* What a boot takes from the plan that a match back in its lobby may change
   for the next one. */
struct LaunchBoot {
  PsxNetplayConfig netplay{};
  std::filesystem::path image;         // the disc chosen; empty: the build's embedded program
  std::filesystem::path mounted;       // what the drive mounts: `image`, or a committed mod's derived disc
  int renderer = -1;                   // PSX_RENDERER_* the boot asks for
  PS1::ISOReader *reader = nullptr;    // `image` as the plan opened it; null once the drive owns it
  MorvathenV4::DiscIdentity identity;  // what the plan's check read of `image`; empty for a later disc
  std::filesystem::path bios;          // the BIOS image the machine boots
};

/* The boot the plan chose (its disc, the image it opened, the renderer and the seat). */
LaunchBoot launch_boot_of(const LaunchPlan &plan);

/* The lobby's next match into the boot: its seat, and the BIOS it settled
   (the boot's stays when it settled none); false (logged) when the match
   cannot start here. */
bool launch_boot_take_match(const LaunchPlan &plan, const PelmoraLauncherCNetplayLaunch &match, LaunchBoot &boot);

/* Commits the mods for the boot's disc (clears them for netplay), sets the
   disc the drive mounts and the renderer the boot asks for; false (logged)
   when play must not start. */
bool launch_boot_commit_mods(const StartupValues &values, bool relaunch, LaunchBoot &boot);

/* Boots, runs and shuts down; the process exit status. The image the plan
   opened goes to the drive, the rest of the plan is only read. */
int run_plan(LaunchPlan &&plan);

#endif
