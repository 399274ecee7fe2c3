/* The PlayStation side of the launcher's records: the game information with
   its verdict callbacks, the internal-resolution list, and the settings record
   filled from and written back to what the program reads at start-up
   ("settings.toml" and the "bios.cfg" / "disc.cfg" sidecars). */
#ifndef MORV_FRONTEND_PSX_LAUNCHER_ADAPTER_H
#define MORV_FRONTEND_PSX_LAUNCHER_ADAPTER_H

#include <stdint.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "lobby/lan/lan_settings.h"
#include "lobby/lan/lan_state.h"
#include "launcher/launcher_model.h"

namespace MorvathenV4 {
struct UserSettings;
}

/* The last judged disc; the verdict runs on the launcher's verdict worker, so
   both are read and written under g_session_disc_lock. */
extern std::string g_session_disc_fp;
extern int g_session_netplay_disc_ok;
extern std::mutex g_session_disc_lock;
extern int s_openbios_allowed;
extern std::string g_zel_keybinds_path, g_zel_config_ini_path;

void ae_fill_psx_launcher_game_info(PelmoraLauncherCGameInfo *gi, const char *title, const char *region, int players,
                                    int vulkan_available, int pad_mode_locked, int controller_panel_hidden,
                                    int default_pad_mode, const char *const *languages, int language_count,
                                    int returning_from_match);
/* Vulkan is offered but cannot start here: it leaves the renderer list, and
   the note under the list gives `why`. */
void ae_psx_launcher_vulkan_unavailable(PelmoraLauncherCGameInfo *gi, const std::string &why);

extern "C" {
int ae_disc_verify(const char *path, PelmoraLauncherCDiscVerify *verdict);
int ae_bios_verify(const char *path, PelmoraLauncherCBiosVerify *verdict);
int ae_memcard_inspect(const char *path, PelmoraLauncherCMemcard *summary);
int ae_prepare_disc(const char *input, char *result, int result_size, char *message, int message_size);
int ae_bios_prepare(const char *bios, char *message, int message_size, PelmoraLauncherCProgress progress,
                    void *progress_user);
}

void ae_zel_set_sidecar_paths(const char *argv0);
std::filesystem::path sidecar_cfg_path(const char *argv0, const char *name);

/* The internal-resolution list: the eight presets and, for a configured value
   off the list, a ninth "%dx (%d lines)" entry. `configured` is the
   runtime's internal resolution (0 none), `scale` its supersampling factor
   and `ref_lines` the game's active lines (0 unknown). */
void psx_ir_build_list(int configured, int scale, int ref_lines);
/* The current choice in output lines from the video settings alone. */
int internal_resolution_for_launcher(int configured, int scale, int ref_lines);
struct PsxIrAdopt {
  int lines, factor, factor_capped, lines_again;
};
PsxIrAdopt psx_ir_adopt_launcher(int current_lines, int current_scale, int choice, int reference_lines,
                                 int display_lines, int max_factor);

/* The settings record from the user's settings (cards default to card1.mcd /
   card2.mcd in the executable's directory; one that cannot be saved there is
   the user's state folder's, as the run keeps it). */
void psx_launcher_settings_from_user(const MorvathenV4::UserSettings &user, const std::filesystem::path &exe_dir,
                                     PelmoraLauncherCSettings *out);
/* The defaults "Restore Defaults" puts back: display, audio, controller and
   launcher choices as a settings.toml without them gives, with the host
   shortcuts' built-in keys; the chosen disc, BIOS, memory cards, ROM patch
   and netplay names stay as in `current`. */
void psx_launcher_defaults_for(const PelmoraLauncherCSettings &current, const std::filesystem::path &exe_dir,
                               PelmoraLauncherCSettings *out);
/* The record's choices into the user's settings, as the program reads them. */
void psx_launcher_settings_to_user(const PelmoraLauncherCSettings &record, MorvathenV4::UserSettings &user);
/* After a commit: "settings.toml" (when its last read did not fail) and the
   BIOS and disc sidecars. False with `error` when settings.toml was not written.
   Cards inside `install` (empty: the settings file's folder) are written
   relative to it. */
bool psx_launcher_write_back(LauncherModel *model, const std::filesystem::path &settings_path,
                             std::string *error, const std::filesystem::path &install = {});

#endif
