#include "frontend/psx_main.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "config/game_config.h"
#include "core/crash_trace.h"
#include "core/guest_tty.h"
#include "core/psx_bios_backend.h"
#include "core/psx_scheduler.h"
#include "frontend/command_line.h"
#include "frontend/exe_dir.h"
#include "frontend/psx_machine.h"
#include "frontend/run_options_env.h"
#include "frontend/run_options_game.h"
#include "frontend/startup_bios_hle.h"
#include "media/bios_resolve.h"
#include "media/disc_run.h"

namespace {

/* "game.toml": the --game path, else the one beside the executable when it
   exists. Returns 0 when the file exists but does not load. */
int load_game_toml(const LaunchOptions &o, const char *argv0, std::optional<MorvathenV4::GameConfig> &out) {
  std::filesystem::path path;
  if (o.game_config_path) {
    path = *o.game_config_path;
  } else {
    std::error_code ec;
    path = exe_dir_from_argv(argv0) / "game.toml";
    if (!std::filesystem::is_regular_file(path, ec)) return 1;
  }
  try {
    out = MorvathenV4::load_game_config(path);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "morvathen: failed to load --game %s: %s\n", path.string().c_str(), e.what());
    return 0;
  }
  return 1;
}

std::string game_serial(const std::optional<MorvathenV4::GameConfig> &cfg) {
  if (!cfg) return {};
  if (!cfg->disc_serials.empty()) return cfg->disc_serials.front();
  return cfg->id;
}

void flush_tty() {
  psx_guest_tty_flush();
}

}  // namespace

extern "C" int psx_main(int argc, char **argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 8192);
  std::setvbuf(stderr, nullptr, _IOLBF, 8192);
  LaunchOptions opt;
  PsxNetplayConfig netplay;
  psx_netplay_config_defaults(&netplay);
  psx_netplay_apply_env(&netplay);
  parse_command_line(argc, argv, opt, netplay);
  apply_headless_env(opt);
  const char *argv0 = argc > 0 ? argv[0] : "morvathen";

  psx_crash_trace_install_handlers();
  std::atexit(flush_tty);

  std::optional<MorvathenV4::GameConfig> game;
  if (!load_game_toml(opt, argv0, game)) return 1;
  PsxRunOptions run_options;
  psx_run_options_defaults(&run_options);
  if (game) apply_game_run_options(*game, run_options);
  psx_run_options_from_env(&run_options);
  psx_run_options_set(&run_options);
  if (game) apply_game_bios_hle(*game);

  /* The BIOS file with its backend active, or the user has been told why not. */
  const std::filesystem::path bios = resolve_bios_for_runtime(opt.bios_path.c_str(), argv0, opt.bios_given);
  if (bios.empty()) return 1;
  const PsxBiosImage *image = psx_bios_active ? psx_bios_active->image : nullptr;
  std::printf("morvathen: BIOS %s (%s)\n", bios.c_str(), image && image->image_id ? image->image_id : "?");

  std::filesystem::path disc;
  if (opt.disc_path || (game && !game->discs.empty())) {
    const std::filesystem::path configured =
        game && !game->discs.empty() ? game->discs.front() : std::filesystem::path();
    disc = resolve_disc_for_runtime(configured, opt.disc_path ? opt.disc_path->c_str() : nullptr, game_serial(game),
                                    argv0);
    if (disc.empty() && opt.disc_path) return 1;
  }
  PsxBootConfig boot{};
  boot.bios_path = bios.c_str();
  boot.disc_path = disc.c_str();
  if (const PsxEmbeddedExe *exe = psx_embedded_exe()) {
    boot.exe = exe->data;
    boot.exe_size = exe->size;
  }
  psx_machine_run(psx_machine_boot(&boot));
  psx_machine_shutdown();
  std::printf("morvathen runtime: execution completed, PC=0x%08X\n", psx_scheduler_exit_pc());
  return 0;
}
