// The run-time options "game.toml" sets: [runtime] hle_scheduler, idle_skip,
// overlay_region_floor, disc_speed, instant_max_per_frame and the warm CD
// routes. The environment, applied after, overrides the switches.
#ifndef MORV_CONFIG_RUN_OPTIONS_GAME_H
#define MORV_CONFIG_RUN_OPTIONS_GAME_H

#include "core/run_options.h"

namespace MorvathenV4 {
struct GameConfig;
}

void apply_game_run_options(const MorvathenV4::GameConfig &game, PsxRunOptions &options);

// The start-up line of the idle-loop skip, with " (environment override)"
// when PSX_IDLE_SKIP decided it.
void log_game_run_options(const PsxRunOptions &options);

#endif
