/* The keys of the four host shortcuts the launcher shows (Rewind, Save
   states, Fast-forward, Fast-forward toggle) as SDL scancodes: read from
   config.ini [KeyMap] when the launcher opens, and a key changed there
   written back to that section, where the game reads its hotkeys. */
#ifndef MORV_FRONTEND_LAUNCHER_SHORTCUT_KEYS_H
#define MORV_FRONTEND_LAUNCHER_SHORTCUT_KEYS_H

#include "launcher/launcher_settings.h"

/* The shortcuts' built-in keys and pad chords, in the launcher's order. */
const int *psx_shortcut_default_keys();
const int *psx_shortcut_default_pads();
/* The record's shortcut keys from `config_path` (an unbound or missing key
   reads as the built-in one, as the launcher shows it), remembered as the
   keys the launcher opened with. */
void psx_shortcut_keys_read(const char *config_path, PelmoraLauncherCSettings *settings);
/* Every key of the record that differs from the one remembered goes to
   config.ini [KeyMap] (0: "None") and is remembered. */
void psx_shortcut_keys_write(const char *config_path, const PelmoraLauncherCSettings &settings);

#endif
