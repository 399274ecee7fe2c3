/* The binding facade's branches for the console profiles other than the
   PlayStation, chosen by the profile id alone: keys and pad inputs go to
   that console's own store and file, and the view model's labels follow.
   N64 keys go to "input.cfg", NES keys to "keybinds.ini", Genesis keys and
   pads to "settings.ini", Game Boy keys to "runtime_prefs.ini" (or the
   stored keyboard path when one is set); the SNES, the Game Boy Advance and
   every other profile use the two-player keyboard store, and the SNES pads
   the [GamepadMap] lines of "config.ini". Players are 1-based. */
#ifndef MORV_LAUNCHER_LAUNCHER_BINDS_OTHER_H
#define MORV_LAUNCHER_LAUNCHER_BINDS_OTHER_H

#include "launcher/launcher_model.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when the model's profile is one of these (not the PlayStation). */
int launcher_binds_other_profile(const LauncherModel *model);
void launcher_binds_other_load(LauncherModel *model, const char *config_path, const char *keybinds_path);
void launcher_binds_other_refresh(LauncherModel *model);
void launcher_binds_other_set_button_slot(LauncherModel *model, int player, int control, int slot, int code);
void launcher_binds_other_set_pad_button(LauncherModel *model, int player, int control, int kind, int code,
                                         int direction);

/* Back to the profile's defaults: the keys of `player` (1-based; and on
   the SNES its GamepadMap line; on the N64 a gamepad player's pad mapping
   and the shared gamepad device, else the keyboard device); labels follow. */
void launcher_binds_reset_player(LauncherModel *model, int player);
/* The NES 3D-camera keys 0-11 of the bindings file (nothing on other
   profiles or when the host keeps its own bindings): their labels
   refilled, one set to an SDL scancode (0 unbinds), all reset. */
void launcher_binds_refresh_camera(LauncherModel *model);
void launcher_binds_set_camera(LauncherModel *model, int key, int code);
void launcher_binds_reset_camera(LauncherModel *model);
/* The light-gun switches, in the [zapper] section of the bindings file
   ("keybinds.ini" unless another one is stored), whatever the profile. */
void launcher_binds_set_zapper(LauncherModel *model, int mouse, int crosshair);
/* The N64 pad of gamepad player `player` in its mapping file: saved with
   its name (a "Controller …" name when it has none), whether the user
   chose the name, and the player's dead zone; renamed (not empty) as the
   user's choice; forgotten, every player holding it switching to the
   keyboard. */
void launcher_binds_save_n64_gamepad(LauncherModel *model, int player);
void launcher_binds_rename_n64_gamepad(LauncherModel *model, int player, const char *name);
void launcher_binds_delete_n64_gamepad(LauncherModel *model, int player);
/* The SNES pad profile of player 1 or 2 in config.ini's
   "Controller.<GUID>" section: saved ("Controls" the player's GamepadMap
   line, "Deadzone", "Name" when the pad has one), renamed ("Name" and
   "NameCustom" 1), forgotten ("Controls", "Name" and "Deadzone" emptied,
   "NameCustom" 0; the mapping in use stays). */
void launcher_binds_save_snes_gamepad(LauncherModel *model, int player);
void launcher_binds_rename_snes_gamepad(LauncherModel *model, int player, const char *name);
void launcher_binds_delete_snes_gamepad(LauncherModel *model, int player);

#ifdef __cplusplus
}
#endif

#endif
