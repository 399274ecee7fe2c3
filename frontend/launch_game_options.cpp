/*
 * Arms a game's persistent options from the TOML beside it and later saves their current values
 * through the machine's byte reader. Arming has to come first, since the exit-time save is given
 * no option list or path of its own.
 */
#include "frontend/launch_game_options.h"

#include <cstdio>
#include <vector>

#include "config/game_options.h"
#include "machine/machine_inspect.h"
#include "util/psx_log.h"

int launch_arm_game_options(const std::filesystem::path &game_toml_dir, const std::filesystem::path &state_dir,
                            const std::string &game_id) {
  std::vector<MorvathenV4::GameOption> options;
  try {
    options = MorvathenV4::load_game_options(game_toml_dir / "game_options.toml");
  } catch (const std::exception &e) {
    psx_log(PSX_LOG_WARN, "morvathen: game_options.toml ignored: %s\n", e.what());
    return 0;
  }
  // Returning before the configure call means 0 covers both a file that failed to load and one
  // without options.
  if (options.empty()) return 0;
  const std::filesystem::path file = MorvathenV4::game_options_file(state_dir, game_id);
  MorvathenV4::game_options_configure_all(options, file);
  std::printf("morvathen: game options persistence armed (%d field(s)) -> %s\n", int(options.size()),
              file.string().c_str());
  return int(options.size());
}

extern "C" void game_options_save_now(void) {
  game_options_save(psx_machine_read_byte);
}
