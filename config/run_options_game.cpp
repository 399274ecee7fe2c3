#include "config/run_options_game.h"

#include "config/game_config.h"

void apply_game_run_options(const MorvathenV4::GameConfig &game, PsxRunOptions &options) {
  options.hle_scheduler = game.runtime.hle_scheduler ? 1 : 0;
  options.idle_skip = game.runtime.idle_skip ? 1 : 0;
}
