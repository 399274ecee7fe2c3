/* What the binding facade's two sides share on the PlayStation: the folder
   of its files, the labels of a player, the text of gamepad sources and
   the pads input.ini remembers. UI thread only. */
#ifndef MORV_LAUNCHER_LAUNCHER_BINDS_PADS_H
#define MORV_LAUNCHER_LAUNCHER_BINDS_PADS_H

#include <string>

#include "launcher/launcher_model.h"

/* A player number of the facade: 1..8. */
bool binds_player_ok(int player);
/* The input.ini beside keybinds.ini. */
const char *binds_psx_pad_path();
/* `player` (1..8) back to the defaults: a gamepad player's pad map in
   input.ini returns to the built-in sources, any other player's keys (1..5)
   to the default keys, keybinds.ini rewritten; labels follow. */
void binds_psx_reset_player(LauncherModel *model, int player);
/* Refills the keyboard and gamepad labels of `player` (1..8). */
void binds_psx_reload_player(LauncherModel *model, int player);
/* "Controller …" and the GUID's last 8 characters; a shorter GUID gives
   "Controller", followed by the GUID when `with_guid` and it is not empty. */
std::string binds_fallback_pad_name(const char *guid, bool with_guid);
/* Makes input.ini remember the pad of `guid`, taking `name` unless the
   user chose the stored one; false when the pad is new and the file holds
   the most it lists. */
bool binds_psx_remember_pad(const char *guid, const char *name);

#endif
