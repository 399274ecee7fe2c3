// Start-up of the BIOS high-level hooks and the vsync-query shortcut: what
// "game.toml" asks for, overridden by the environment (PSX_BIOS_HLE,
// PSX_BIOS_HLE_KEEP_INTRO), against what the active BIOS image offers.
#ifndef MORV_FRONTEND_STARTUP_BIOS_HLE_H
#define MORV_FRONTEND_STARTUP_BIOS_HLE_H

#include "core/cpu_state.h"

namespace MorvathenV4 {
struct GameConfig;
}

extern "C" {

/* The game's choices; without a "game.toml" the hooks are requested, the
   intro is skipped and fast boot is off. entry_pc 0: not configured. */
void psx_startup_set_bios_hle_choices(int requested, int keep_intro, int fast_boot, u32 entry_pc);
/* Plans the tiers for the active backend, warns about those it cannot do,
   configures them and logs the result. The game entry is known from the
   choices or from the game tables the build linked. */
void psx_startup_apply_bios_hle(void);
}

/* The [load_accel.vsync_query] table and its event-horizon sites, before the guest runs. */
void apply_game_vsync_query(const MorvathenV4::GameConfig &game);

#endif
