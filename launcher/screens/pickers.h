/* Every file or folder the launcher asks for goes through ui_pick: the
   desktop's file dialog when one is installed and not switched off (a child
   process polled each frame, so the window keeps drawing), else the built-in
   browser. The answer reaches the request's completion in a later frame. */
#ifndef MORV_LAUNCHER_SCREENS_PICKERS_H
#define MORV_LAUNCHER_SCREENS_PICKERS_H

#include "launcher/launcher_model.h"
#include "launcher/screens/launcher_theme.h"
#include "launcher/screens/pick_request.h"

/* Set once a desktop dialog program was found but could not run. */
extern bool g_native_picker_failed;

/* Whether PELMORA_UI_BUILTIN_FILE_PICKER forces the built-in browser. */
bool builtin_picker_forced();
/* Starts `request`; while a desktop dialog is open a new request waits for it
   (a later one replaces one already waiting). */
void ui_pick(LauncherModel *model, PickRequest &&request);
/* The request for a game medium: `title` or "Select game file", the
   non-null patterns, and the selected medium or PELMORA_DISC_HINT to start at. */
PickRequest rom_pick_request(LauncherModel *model, const char *title, const char *const *patterns, int count,
                             const char *filter_label, bool in_wizard);
/* A medium pick whose path becomes the selected medium. */
void request_rom_picker(LauncherModel *model, const char *title, const char *const *patterns, int count,
                        const char *filter_label, bool in_wizard);
/* Each frame: reads the open dialog, starts a waiting pick, and draws the
   built-in browser and the wrong-type warning. */
void pickers_frame(LauncherModel *model, const LauncherTheme &theme);
/* Whether a desktop dialog is open (the frame loop then keeps drawing). */
bool pickers_busy();
/* Closes a dialog still open and drops waiting picks (the window is closing). */
void pickers_shutdown();

#endif
