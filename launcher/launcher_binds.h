/* The launcher's one way to the binding files: keyboard bindings go to the
   runtime's own store of "keybinds.ini", gamepad inputs to the pad's own
   [mapping.<guid>] section of the "input.ini" beside it (read back by the
   runtime's loader), hotkeys to the [KeyMap] section of
   "config.ini" as the runtime's reader reads it back (each change written at
   once, replacing the file whole), and the model's labels follow every change.
   Players are 1 to 8 (the keyboard file holds 1 to 5; the others read as
   unbound and take no binding); controls are the profile's 0..23. A model
   of another console profile takes that console's own stores instead
   (launcher_binds_other.h). UI thread only. */
#ifndef MORV_LAUNCHER_LAUNCHER_BINDS_H
#define MORV_LAUNCHER_LAUNCHER_BINDS_H

#include "launcher/launcher_model.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Loads the keyboard file (`keybinds_path`, "keybinds.ini" when null or
   empty; written with the defaults when missing) and the hotkeys of
   `config_path` ("config.ini" likewise), and fills every label. */
void launcher_binds_load(LauncherModel *model, const char *config_path, const char *keybinds_path);
void launcher_binds_refresh(LauncherModel *model);
/* Binds `code` (0 unbinds; an SDL scancode, 513 to 517 mouse buttons) to the
   control's primary (slot 0) or alternative (1) key and writes the file. */
void launcher_binds_set_button_slot(LauncherModel *model, int player, int control, int slot, int code);
/* Writes keybinds.ini from the store (the player's bindings as they stand)
   and refills the player's labels. */
void launcher_binds_save_psx_keyboard(LauncherModel *model, int player);
/* The control's gamepad input for a player whose source is a gamepad with a
   GUID: `kind` 1 SDL button `code`, 2 SDL axis `code` in the sign of
   `direction`, 0 unbound. */
void launcher_binds_set_pad_button(LauncherModel *model, int player, int control, int kind, int code, int direction);
/* A plugged-in gamepad: SDL instance id, display name, GUID text, and
   whether it has a gyroscope with its turn rate (rad/s, about the
   vertical axis). */
typedef struct LauncherPadInfo {
  int instance_id;
  char name[64];
  char guid[40];
  int has_gyro;
  float gyro_rate;
} LauncherPadInfo;
/* Each frame: every visible gamepad player without a pad takes the first
   plugged-in one no other gamepad player holds (the first one when all are
   held; with none plugged in, the first remembered pad nobody holds); a
   player's pad that is plugged in gives its instance id and name, and a new
   name is remembered in input.ini (a name the user chose stays); a pad
   that is not plugged in has instance id 0 and its stored name. Labels
   follow a new pad. */
void launcher_binds_sync_psx_pad_sources(LauncherModel *model, const LauncherPadInfo *pads, int count);
/* The pads input.ini remembers, in its order (at most 16; a pad beyond
   them is matched and shown but not remembered). `known_at` gives 0 past
   the end, else 1 with the GUID and the stored name ("Controller …" and the
   GUID's last 8 characters when it has none, "Controller" for a GUID
   shorter than 8). `name_is_custom` tells whether the user chose the name. */
int launcher_binds_psx_known_count(void);
int launcher_binds_psx_known_at(int index, char *guid, size_t guid_size, char *name, size_t name_size);
int launcher_binds_psx_name_is_custom(const char *guid);
/* Forgets the pad of `player` (1..8): its input.ini mapping and name go,
   every player that used it switches to the keyboard, labels follow. */
void launcher_binds_delete_psx_gamepad(LauncherModel *model, int player);
/* Every gamepad player with a GUID and no name ("" or "Gamepad") takes the
   name input.ini stores for the pad, else the fallback "Controller …" and
   the GUID's last 8 characters ("Controller <guid>" for a shorter GUID). */
void launcher_binds_hydrate_psx_pad_names(LauncherModel *model);
/* Player `player` (0..7, clamped) has just chosen a gamepad: the name
   input.ini stores for it (unless none or "Gamepad") and its dead zone
   (10 when the file gives none) become the player's; labels follow. */
void launcher_binds_apply_psx_pad_profile(LauncherModel *model, int player);
/* The user's name (not empty) for the pad of `player` (1..8): stored as
   chosen by the user and shown as the pad's name (at most 63 bytes). */
void launcher_binds_rename_psx_gamepad(LauncherModel *model, int player, const char *name);
/* Stores the pad of gamepad player `player` (1..8) with its name (a
   fallback "Controller …" name when it has none), whether the user chose
   the name as input.ini says, and the player's dead zone (0..100). */
void launcher_binds_save_psx_gamepad(LauncherModel *model, int player);
/* Before play, with the pads plugged in last: every gamepad player without
   a pad takes one (player 1 the first, each later one the first no earlier
   player holds, else the first); every pad a gamepad player uses is stored
   with its name (the plugged-in pad's unless the user named it) and the
   player's dead zone. */
void launcher_binds_prepare_psx_launch(LauncherModel *model, const LauncherPadInfo *pads, int count);
/* Hotkey `row` (0..17) becomes the SDL key `keycode` with the modifiers of
   `mods` (SDL modifier bits), 0 unbinds it; written as "Ctrl+Alt+Shift+KEY"
   or "None". */
void launcher_binds_set_hotkey(LauncherModel *model, int row, int keycode, int mods);
/* The label of a keyboard binding code: "(unbound)" for 0 or a code
   without a name. */
const char *launcher_binds_key_label(int code, char *buffer, size_t size);
/* Whether the key of slot `slot` (0, 1) of `control` of the current player
   is bound ("(unbound)" is not) and also held by another of the player's
   slots; `out` gets the controls holding it, in control order and joined by
   ", ", as many as `size` holds. */
int launcher_binds_key_also_bound(const LauncherModel *model, int control, int slot, char *out, size_t size);

#ifdef __cplusplus
}
#endif

#endif
