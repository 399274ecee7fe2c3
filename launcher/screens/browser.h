/* The launcher's built-in file browser: one pick at a time, drawn in its own
   modal (or inside the setup wizard), for systems without a desktop file
   dialog or when that dialog cannot run. */
#ifndef MORV_LAUNCHER_SCREENS_BROWSER_H
#define MORV_LAUNCHER_SCREENS_BROWSER_H

#include "launcher/launcher_model.h"
#include "launcher/screens/launcher_theme.h"
#include "launcher/screens/pick_request.h"

/* Opens the browser for `request`, replacing a pick still pending (its
   completion is dropped). The model, when given, supplies the start folder. */
void open_builtin_picker(LauncherModel *model, PickRequest &&request);
/* Whether a pick is pending in the browser. */
bool builtin_picker_open();
/* Whether the pending pick is drawn inside the setup wizard. */
bool builtin_picker_in_wizard();
/* One frame of the browser's contents; `in_popup` when inside "##builtin_picker_modal". */
void draw_builtin_rom_picker_contents(const LauncherTheme &theme, bool in_popup);
/* Ends the pick with `path` (null: cancelled) and calls its completion. */
void builtin_picker_finish(const char *path);
/* The browser's modal, every frame while a pick outside the wizard is pending. */
void draw_builtin_picker_modal(const LauncherTheme &theme);

#endif
