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

#endif
