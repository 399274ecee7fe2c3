/* The launcher's entry: opens the window, runs the screens until the user
   plays or quits, and hands the edited settings back. */
#ifndef MORV_LAUNCHER_WINDOW_LAUNCHER_RUN_WINDOW_H
#define MORV_LAUNCHER_WINDOW_LAUNCHER_RUN_WINDOW_H

#include <stddef.h>

#include "launcher/launcher_model.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { LAUNCHER_RUN_PLAY = 0, LAUNCHER_RUN_QUIT = 1, LAUNCHER_RUN_NO_WINDOW = 2, LAUNCHER_RUN_RELAUNCH = 3 };

/* `title` null: "Launcher". `out_path` (may be null) receives the medium to
   play. The model is built into `model` and left for the caller to write back
   and shut down (also on LAUNCHER_RUN_NO_WINDOW it is untouched). */
int pelmora_launcher_run_window(const char *title, PelmoraLauncherCSettings *settings,
                                const PelmoraLauncherCGameInfo *game_info, LauncherModel *model, const char *rom_path,
                                char *out_path, size_t out_size);
/* The rebuilt executable the last run asked to start (cut to `size` - 1);
   0 and nothing written when there is none. */
int pelmora_launcher_relaunch_exe(char *buf, size_t size);
/* Whether closing the window also shuts SDL down (the host keeps it for the game). */
void pelmora_launcher_set_preserve_sdl(int preserve);

#ifdef __cplusplus
}
#endif

#endif
