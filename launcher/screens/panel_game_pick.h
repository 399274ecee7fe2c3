/* The game panel's buttons that choose the medium: the desktop or built-in
   picker, the built-in fallback, and the host's disc-conversion job. */
#ifndef MORV_LAUNCHER_SCREENS_PANEL_GAME_PICK_H
#define MORV_LAUNCHER_SCREENS_PANEL_GAME_PICK_H

#include "launcher/launcher_model.h"
#include "launcher/screens/launcher_theme.h"

/* The height the host's disc-conversion button takes under the pickers (0 without one). */
float game_panel_conversion_height(const LauncherModel *model);
/* The rows under the selected file, `width` wide. */
void draw_game_panel_pickers(LauncherModel *model, const LauncherTheme &theme, float width);

#endif
