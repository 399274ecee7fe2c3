// Start-up of the vsync-query shortcut from "game.toml"; the machine applies
// the BIOS hooks' choices at power-on (machine/bios_hle_startup.h).
#ifndef MORV_FRONTEND_STARTUP_BIOS_HLE_H
#define MORV_FRONTEND_STARTUP_BIOS_HLE_H

namespace MorvathenV4 {
struct GameConfig;
}

/* The [load_accel.vsync_query] table and its event-horizon sites, before the guest runs. */
void apply_game_vsync_query(const MorvathenV4::GameConfig &game);

#endif
