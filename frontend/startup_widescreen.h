// Start-up of widescreen from "game.toml": the switches and guest site
// tables, the GTE's dome call sites and the hook registrations, then the
// mode that the display aspect asks for.
#ifndef MORV_FRONTEND_STARTUP_WIDESCREEN_H
#define MORV_FRONTEND_STARTUP_WIDESCREEN_H

namespace MorvathenV4 {
struct GameConfig;
}

/* The [widescreen] tables, before the guest runs. */
void apply_game_widescreen(const MorvathenV4::GameConfig &game);
/* Mode for a num:den display: off at 4:3 or when the game offers no
   widescreen, else native-wide or projection squash as the game asks. */
void apply_widescreen_mode(const MorvathenV4::GameConfig *game, int num, int den);
/* Once the game has started, every presented frame: the display aspect a mod
   selected takes effect; nothing is reapplied while it stays the same. */
void refresh_widescreen_projection(void);
/* The projection follows the display aspect: the game has started. */
bool widescreen_engaged(void);

extern "C" {
extern int g_ws_native_wide;                /* the game draws its extra columns */
extern int g_netplay_local_viewport;        /* 1: each seat sees its half of a vertical split */
extern int g_netplay_local_viewport_aspect; /* 0 none, 1 16:9, 2 21:9, 3 16:9 adaptive up to 21:9 */

/* Netplay start and mod activation: a split-screen seat's viewport and the
   aspect the game asks for it; anything else turns the viewport off. */
void apply_netplay_local_viewport_aspect(int enable);
/* Native widescreen on or off, applied at once. */
void psx_ws_set_native_wide(int on);
int psx_ws_get_native_wide(void);
/* The debug server's aspect: adaptive as the mods' adaptive setter; fixed as
   the mods' fixed setter, then applied to the presenters and the projection
   at once. 1 accepted, 0 rejected. */
int psx_debug_display_aspect(int num, int den, int adaptive);
}

#endif
