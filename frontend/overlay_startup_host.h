// The entry's side of the start-up overlay worker: started after the mod
// runtime when game.toml's [runtime] sets overlay_cache, joined before the
// machine boots and on every exit path; the per-frame overlay work and the
// overlay part of the shut-down.
#ifndef MORV_FRONTEND_OVERLAY_STARTUP_HOST_H
#define MORV_FRONTEND_OVERLAY_STARTUP_HOST_H

#include <filesystem>
#include <optional>

#include "config/game_config.h"
#include "overlays/overlay_startup.h"

// What the worker is given for `game` (`game_toml` the --game path, else the
// file the game was loaded from); none when the configuration leaves the
// overlay cache off. Nothing started.
std::optional<OverlayStartupInputs> overlay_startup_inputs_resolve(
    const MorvathenV4::GameConfig &game, const std::filesystem::path &exe_dir,
    const std::optional<std::filesystem::path> &game_toml);
// Starts the worker with `inputs` unless it runs already.
void overlay_startup_host_start(const OverlayStartupInputs &inputs);
// Joins the worker; false (after "morvathen: overlay cache init failed: %s")
// when it failed and `check` asks for its outcome.
bool overlay_startup_host_join(bool check);

extern "C" {
// Once per frame: automatic capture, then the code provider's poll.
void overlay_startup_host_frame(void);
// Shut-down: autocompile, automatic capture, then the pending captures.
void overlay_startup_host_shutdown(void);
}

#endif
