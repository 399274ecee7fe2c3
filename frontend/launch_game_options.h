// Persistent game options of a run: at start-up "game_options.toml" beside
// "game.toml" is armed with the game's options file in the writable-state
// directory; at exit the current values are read back from guest memory.
#ifndef MORV_FRONTEND_LAUNCH_GAME_OPTIONS_H
#define MORV_FRONTEND_LAUNCH_GAME_OPTIONS_H

#include <filesystem>
#include <string>

// Arms the options and logs it; a "game_options.toml" that does not load is
// reported and arms nothing. The number of options armed.
int launch_arm_game_options(const std::filesystem::path &game_toml_dir, const std::filesystem::path &state_dir,
                            const std::string &game_id);

extern "C" {
/* Writes the options file from guest memory (registered to run at exit). */
void game_options_save_now(void);
}

#endif
