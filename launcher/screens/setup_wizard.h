/* The first-run setup wizard: a modal in front of the launcher until the
   build has its toolchain, BIOS and disc (and, where the host generates the
   game, its generate-and-rebuild run). While a job runs it gives way to the
   "Setup progress" dialog. */
#ifndef MORV_LAUNCHER_SCREENS_SETUP_WIZARD_H
#define MORV_LAUNCHER_SCREENS_SETUP_WIZARD_H

#include "launcher/launcher_model.h"
#include "launcher/screens/launcher_theme.h"

/* Once per frame, after the footer. */
void draw_setup_wizard_modal(LauncherModel *model, const LauncherTheme &theme);
/* Whether `needle` occurs in `text`, letters A to Z compared without case;
   an empty or null text contains nothing. */
bool setup_plat_contains_ci(const char *text, const char *needle);

#endif
