/* The launcher's top-level dialogs: the six confirmations the model raises
   (each open while its model flag is set) and the setup progress dialog
   shown while a setup job runs. */
#ifndef MORV_LAUNCHER_SCREENS_MODALS_H
#define MORV_LAUNCHER_SCREENS_MODALS_H

#include "launcher/launcher_model.h"
#include "launcher/screens/launcher_theme.h"

/* "Switch BIOS?", "BIOS not ready to Play", "Optimize FMV Playback?",
   "Apply FMV Timing Opt?", "Skip the launcher on boot?" and "Restore
   default settings?", in that order. */
void draw_confirm_modals(LauncherModel *model, const LauncherTheme &theme);
/* "Setup progress" while a job runs; `closing` when the window waits for the
   job before it closes. */
void draw_setup_progress_modal(LauncherModel *model, const LauncherTheme &theme, bool closing);

#endif
