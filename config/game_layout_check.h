// The executable layout of "game.toml" ([game] load_address, entry_pc,
// text_size, stack_base) checked for a program that can run: a nonzero,
// word-sized text holding a word-aligned entry point; for a PS-X EXE also
// text and stack inside RAM above the kernel.
#ifndef MORV_CONFIG_GAME_LAYOUT_CHECK_H
#define MORV_CONFIG_GAME_LAYOUT_CHECK_H

#include "config/game_config.h"

namespace MorvathenV4 {

// Throws a runtime error naming the key and its value for the first problem.
// `ps_x_exe`: the program is an executable the console loads into RAM (an
// `exe`), not a ROM image mapped elsewhere (a `rom`).
void check_game_layout(const GameConfig &cfg, bool ps_x_exe);

}  // namespace MorvathenV4

#endif
