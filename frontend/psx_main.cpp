#include "frontend/psx_main.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "core/crash_trace.h"
#include "core/device_services.h"
#include "core/fntrace.h"
#include "core/guest_tty.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/psx_bios_backend.h"
#include "core/psx_cycles.h"
#include "core/psx_icache.h"
#include "core/psx_scheduler.h"
#include "core/timers.h"
#include "devices/dma.h"
#include "devices/mdec.h"
#include "devices/sio.h"
#include "devices/spu.h"
#include "config/game_config.h"
#include "frontend/command_line.h"
#include "frontend/exe_dir.h"
#include "gpu/gpu.h"
#include "gpu/gpu_render.h"
#include "media/bios_resolve.h"
#include "media/cdrom.h"
#include "media/disc_run.h"

extern "C" {
u64 s_frame_count;
}

namespace {
CPUState s_cpu;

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

/* Without a host audio device the SPU still has to run in step with the
   guest: every pump mixes the sample frames of the cycles since the last one
   (one frame per 768 cycles) and drops them. */
u64 s_audio_cycle;
void headless_audio_pump() {
  static s16 frames[2 * SPU_RENDER_MAX_FRAMES];
  const u64 now = psx_get_cycle_count();
  if (now < s_audio_cycle) s_audio_cycle = now;
  u64 due = (now - s_audio_cycle) / PSX_SPU_SAMPLE_CYCLES;
  s_audio_cycle += due * PSX_SPU_SAMPLE_CYCLES;
  while (due > 0) {
    const int n = due > SPU_RENDER_MAX_FRAMES ? SPU_RENDER_MAX_FRAMES : (int)due;
    spu_render(frames, n);
    due -= (u64)n;
  }
}

void init_devices(const std::filesystem::path &disc) {
  gr_set_backend(0);  // headless: the software reference renderer
  gpu_init();
  dma_init();
  mdec_init();
  sio_init();
  spu_init();
  cdrom_init(disc.empty() ? nullptr : disc.c_str());
}

void init_machine(CPUState *ctx) {
  psx_event_step_conservative_env_init();
  psx_cycles_reset_for_boot();
  timers_init();
  interrupts_init();
  psx_icache_reset();
  psx_irq_set_cause_ptr(&ctx->cop0[PSX_COP0_CAUSE]);
  s_audio_cycle = 0;
  psx_set_midframe_audio_pump(headless_audio_pump);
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
  if (game) psx_hle_scheduler_set_default(game->runtime.hle_scheduler ? 1 : 0);

  /* The BIOS file with its backend active, or the user has been told why not. */
  const std::filesystem::path bios = resolve_bios_for_runtime(opt.bios_path.c_str(), argv0, opt.bios_given);
  if (bios.empty()) return 1;
  memory_init(bios.c_str());
  const PsxBiosImage *image = psx_bios_active ? psx_bios_active->image : nullptr;
  std::printf("morvathen: BIOS %s (%s)\n", bios.c_str(), image && image->image_id ? image->image_id : "?");

  std::filesystem::path disc;
  if (opt.disc_path || (game && !game->discs.empty())) {
    const std::filesystem::path configured = game && !game->discs.empty() ? game->discs.front() : std::filesystem::path();
    disc = resolve_disc_for_runtime(configured, opt.disc_path ? opt.disc_path->c_str() : nullptr, game_serial(game),
                                    argv0);
    if (disc.empty() && opt.disc_path) return 1;
  }
  if (const PsxEmbeddedExe *exe = psx_embedded_exe()) memory_set_embedded_exe(exe->data, exe->size);
  if (const PsxGameTables *t = psx_game_tables()) fntrace_set_game_range(t->exe_entry, 0);

  CPUState *ctx = &s_cpu;
  *ctx = CPUState{};
  ctx->ld_which = PSX_LD_NONE;
  ctx->read_fudge = PSX_LD_NONE;
  memory_bind_cpu(ctx);
  init_machine(ctx);
  init_devices(disc);
  if (!disc.empty() && !cdrom_has_disc())
    std::fprintf(stderr, "morvathen: disc image %s could not be mounted\n", disc.string().c_str());
  /* Reset: kernel mode, interrupts off, exception vectors in ROM. */
  ctx->cop0[PSX_COP0_SR] = 0x00400000u;
  ctx->pc = 0xBFC00000u;
  memory_set_sr_ptr(&ctx->cop0[PSX_COP0_SR]);
  debug_server_set_cpu(ctx);

  psx_scheduler_run(ctx);
  psx_guest_tty_flush();
  cdrom_shutdown();
  std::printf("morvathen runtime: execution completed, PC=0x%08X\n", psx_scheduler_exit_pc());
  return 0;
}
