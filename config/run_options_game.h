// The run-time options "game.toml" sets ([runtime] hle_scheduler and
// idle_skip); the environment, applied after, overrides them.
#ifndef MORV_CONFIG_RUN_OPTIONS_GAME_H
#define MORV_CONFIG_RUN_OPTIONS_GAME_H

#include "core/machine/run_options.h"

namespace MorvathenV4 {
struct GameConfig;
}

void apply_game_run_options(const MorvathenV4::GameConfig &game, PsxRunOptions &options);

#endif
