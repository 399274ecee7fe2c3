// The start-up values a run boots with: those of "game.toml", overridden by
// "settings.toml", overridden by the command line. They are completed before
// the machine boots and only read afterwards.
#ifndef MORV_FRONTEND_STARTUP_VALUES_H
#define MORV_FRONTEND_STARTUP_VALUES_H

#include <stdint.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frontend/command_line.h"

namespace MorvathenV4 {
struct GameConfig;
struct UserSettings;
}  // namespace MorvathenV4

struct StartupValues {
  std::string game_id;
  std::vector<std::filesystem::path> disc_roster;
  int disc_index = 1;  // 1-based position in the roster
  int renderer = -1;   // PSX_RENDERER_*; -1: nothing asked for (settings_resolve_session)
  bool offer_vulkan = false;
  std::string window_title = "Cinder Hollow  Recompiled";  // for the window, once there is one
  // Writable state (memory cards, game options); empty: the executable's directory.
  std::filesystem::path state_dir;
  std::filesystem::path card1_path, card2_path;  // empty: card1.mcd / card2.mcd in state_dir
  bool card1_enabled = true, card2_enabled = true;
  // BIOS boot choices; entry_pc 0: not configured.
  bool bios_hle = true, bios_hle_keep_intro = false, fast_boot = false;
  uint32_t entry_pc = 0;
};

// The values of a loaded "game.toml".
void startup_apply_game(const MorvathenV4::GameConfig &game, StartupValues &values);

// What "game.toml" sets beyond the values: the disc checks' serials and
// netplay expectations, the turbo audio sink.
void startup_configure_game(const MorvathenV4::GameConfig &game);

// Every member present in "settings.toml" overrides; BIOS and disc paths only
// when the command line chose none (a BIOS path then counts as chosen).
void startup_apply_settings(const MorvathenV4::UserSettings &settings, LaunchOptions &options, StartupValues &values);

// The command line over everything: the renderer, the window title and the
// writable-state directory (relative to `exe_dir`, created with its parents;
// the cards then live in it); relative state and card paths are inside
// `exe_dir`. False, with a message on standard error, when the directory
// cannot be created.
bool startup_apply_command_line(const LaunchOptions &options, const std::filesystem::path &exe_dir,
                                StartupValues &values);

// Cards that cannot be saved where they are configured move to the user's
// state folder (filled from the old file on first use); each move is said
// on standard output. After startup_apply_command_line.
void startup_locate_cards(StartupValues &values);

// The image of the roster the choices name, or empty without a roster.
std::filesystem::path startup_roster_disc(const StartupValues &values);

#endif
