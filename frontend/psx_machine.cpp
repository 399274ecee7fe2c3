/*
 * Boots, runs and stops one emulated machine whose CPU record and frame hook are statics, so a
 * second boot reuses the same record. Boot brings up memory first, then the CPU record, timing and
 * devices, and sets the reset registers last. During a run the devices call back into the VBlank
 * and audio routines here.
 */
#include "frontend/psx_machine.h"

#include <cstdio>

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
#include "core/traps.h"
#include "devices/dma.h"
#include "devices/mdec.h"
#include "devices/sio.h"
#include "devices/spu.h"
#include "frontend/startup_bios_hle.h"
#include "gpu/gpu.h"
#include "gpu/gpu_render.h"
#include "media/cdrom.h"

namespace {
CPUState s_cpu;
void (*s_on_frame)(void);

/* Without a host audio device the SPU still has to run in step with the
   guest: every pump mixes the sample frames of the cycles since the last one
   (one frame per 768 cycles) and drops them. */
u64 s_audio_cycle;
void headless_audio_pump() {
  static s16 frames[2 * SPU_RENDER_MAX_FRAMES];
  const u64 now = psx_get_cycle_count();
  // A cycle counter that went backwards would make the unsigned subtraction below wrap to an
  // enormous number of due frames.
  if (now < s_audio_cycle) s_audio_cycle = now;
  u64 due = (now - s_audio_cycle) / PSX_SPU_SAMPLE_CYCLES;
  // Only whole frames are charged, so the remainder carries over: 2000 elapsed cycles give 2
  // frames, advance the mark by 1536 and leave 464 for the next pump.
  s_audio_cycle += due * PSX_SPU_SAMPLE_CYCLES;
  while (due > 0) {
    // The buffer holds two samples per frame up to the render limit, so a longer backlog is mixed
    // in several passes.
    const int n = due > SPU_RENDER_MAX_FRAMES ? SPU_RENDER_MAX_FRAMES : (int)due;
    spu_render(frames, n);
    due -= (u64)n;
  }
}

void host_vblank() {
  s_frame_count++;
  if (s_on_frame) s_on_frame();
}

void init_devices(const char *disc) {
  gr_set_backend(0);  // headless: the software reference renderer
  gpu_init();
  dma_init();
  mdec_init();
  sio_init();
  spu_init();
  cdrom_init(disc && *disc ? disc : nullptr);
}

void init_timing(CPUState *ctx) {
  psx_cycles_reset_for_boot();
  psx_scheduler_reset();
  psx_traps_reset();
  fntrace_reset();
  timers_init();
  interrupts_init();
  psx_icache_reset();
  // The interrupt code keeps this address, so the record must stay in place; being static, it
  // does.
  psx_irq_set_cause_ptr(&ctx->cop0[PSX_COP0_CAUSE]);
  s_audio_cycle = 0;
  psx_set_midframe_audio_pump(headless_audio_pump);
}
}  // namespace

extern "C" CPUState *psx_machine_boot(const PsxBootConfig *cfg) {
  s_frame_count = 0;
  memory_init(cfg->bios_path);
  if (cfg->exe) memory_set_embedded_exe(cfg->exe, cfg->exe_size);
  if (const PsxGameTables *t = psx_game_tables()) fntrace_set_game_range(t->exe_entry, 0);

  CPUState *ctx = &s_cpu;
  *ctx = CPUState{};
  ctx->ld_which = PSX_LD_NONE;
  ctx->read_fudge = PSX_LD_NONE;
  memory_bind_cpu(ctx);
  init_timing(ctx);
  init_devices(cfg->disc_path);
  if (cfg->disc_path && *cfg->disc_path && !cdrom_has_disc())
    std::fprintf(stderr, "morvathen: disc image %s could not be mounted\n", cfg->disc_path);
  // Stored before the VBlank routine is registered, so the first VBlank already finds the hook.
  s_on_frame = cfg->on_frame;
  gpu_set_vblank_callback(host_vblank);
  /* Reset: kernel mode, interrupts off, exception vectors in ROM. */
  ctx->cop0[PSX_COP0_SR] = 0x00400000u;
  ctx->pc = 0xBFC00000u;
  memory_set_sr_ptr(&ctx->cop0[PSX_COP0_SR]);
  psx_startup_apply_bios_hle();
  debug_server_set_cpu(ctx);
  return ctx;
}

extern "C" void psx_machine_run(CPUState *ctx) {
  psx_scheduler_run(ctx);
  psx_guest_tty_flush();
}

extern "C" void psx_machine_stop(void) {
  if (g_in_scheduler_run) psx_scheduler_escape(PSX_ESC_ENDED, 0, 0);
}

extern "C" void psx_machine_shutdown(void) {
  gpu_set_vblank_callback(nullptr);
  s_on_frame = nullptr;
  cdrom_shutdown();
}
