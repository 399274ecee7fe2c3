#include "frontend/psx_main.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
#include "frontend/command_line.h"
#include "frontend/exe_dir.h"
#include "gpu/gpu.h"
#include "gpu/gpu_render.h"
#include "snapshots/crc32.h"

extern "C" {
u64 s_frame_count;
}

namespace {
CPUState s_cpu;

/* A relative BIOS path that does not name a file here is taken beside the
   executable, where the shipped BIOS lives. */
std::string resolve_bios(const LaunchOptions &o, const char *argv0) {
  const std::filesystem::path p(o.bios_path);
  std::error_code ec;
  if (p.is_absolute() || std::filesystem::exists(p, ec)) return o.bios_path;
  return (exe_dir_from_argv(argv0) / p).string();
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

void init_devices() {
  gr_set_backend(0);  // headless: the software reference renderer
  gpu_init();
  dma_init();
  mdec_init();
  sio_init();
  spu_init();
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
  parse_command_line(argc, argv, opt, netplay);
  apply_headless_env(opt);
  const std::string bios = resolve_bios(opt, argc > 0 ? argv[0] : "morvathen");

  psx_crash_trace_install_handlers();
  std::atexit(flush_tty);

  memory_init(bios.c_str());
  const u32 crc = crc32_compute(memory_get_bios_ptr(), PSX_BIOS_SIZE);
  const PsxBiosBackend *backend = psx_bios_find_crc(crc);
  if (!backend) {
    std::fprintf(stderr, "morvathen: BIOS file %s (CRC-32 0x%08X) matches no compiled-in BIOS backend\n", bios.c_str(),
                 crc);
    return 1;
  }
  psx_bios_activate(backend);
  std::printf("morvathen: BIOS %s (%s)\n", bios.c_str(), backend->image->image_id ? backend->image->image_id : "?");
  if (const PsxEmbeddedExe *exe = psx_embedded_exe()) memory_set_embedded_exe(exe->data, exe->size);
  if (const PsxGameTables *t = psx_game_tables()) fntrace_set_game_range(t->exe_entry, 0);

  CPUState *ctx = &s_cpu;
  *ctx = CPUState{};
  ctx->ld_which = PSX_LD_NONE;
  ctx->read_fudge = PSX_LD_NONE;
  memory_bind_cpu(ctx);
  init_machine(ctx);
  init_devices();
  /* Reset: kernel mode, interrupts off, exception vectors in ROM. */
  ctx->cop0[PSX_COP0_SR] = 0x00400000u;
  ctx->pc = 0xBFC00000u;
  memory_set_sr_ptr(&ctx->cop0[PSX_COP0_SR]);
  debug_server_set_cpu(ctx);

  psx_scheduler_run(ctx);
  psx_guest_tty_flush();
  std::printf("morvathen runtime: execution completed, PC=0x%08X\n", psx_scheduler_exit_pc());
  return 0;
}
