// Start-up of the BIOS high-level hooks and the vsync-query shortcut from
// "game.toml"; the machine applies the hooks' choices at power-on.
#ifndef MORV_FRONTEND_STARTUP_BIOS_HLE_H
#define MORV_FRONTEND_STARTUP_BIOS_HLE_H

namespace MorvathenV4 {
struct GameConfig;
}

/* The BIOS hook choices and the [load_accel.vsync_query] table, before the guest runs. */
void apply_game_bios_hle(const MorvathenV4::GameConfig &game);

#endif
