/*
 * Owns the machine's life cycle: init copies configuration, options and host into statics, and
 * powers the modules on from them. Reset runs power-off and power-on again from the same statics,
 * so it needs nothing from the caller. The s_up flag makes reset and shutdown do nothing on a
 * machine that is down, and makes a second init power the old one off first. During a run, the
 * GPU's VBlank callback leads back here and on to the host.
 */
#include "machine/machine.h"

#include <string>
#include <vector>

#include "config/setting_names.h"
#include "core/data_shards.h"
#include "core/device_services.h"
#include "core/dirty_ram_dispatch.h"
#include "core/dispatch_tails.h"
#include "core/fntrace.h"
#include "core/guest_tty.h"
#include "core/interrupts.h"
#include "core/memory.h"
#include "core/psx_bios_backend.h"
#include "core/psx_cycles.h"
#include "core/psx_exit_port.h"
#include "core/psx_icache.h"
#include "core/psx_idle_skip.h"
#include "core/psx_irq_check.h"
#include "core/psx_lockstep.h"
#include "core/psx_scheduler.h"
#include "core/state_cpu.h"
#include "core/timers.h"
#include "core/traps.h"
#include "devices/dma.h"
#include "devices/mdec.h"
#include "devices/memcard.h"
#include "devices/sio.h"
#include "devices/spu.h"
#include "gpu/gpu.h"
#include "gpu/gpu_render.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "gpu/renderers/gpu_vk_renderer.h"
#include "machine/bios_hle_startup.h"
#include "machine/machine_internal.h"
#include "media/cdrom.h"

namespace {
/* What init was given, kept for reset. */
struct Config {
  std::string bios;
  std::string disc;
  std::string memcard_dir;
  std::string memcard_paths[2];
  int memcard_ejected[2] = {0, 0};
  std::vector<std::string> roster;
  int roster_index = 1;
  const u8 *exe = nullptr;
  u32 exe_size = 0;
  IsoReaderHandle *disc_reader = nullptr;  // mounted by the next power-on, then the drive's
};
Config s_config;
PsxRunOptions s_options;
CPUState s_cpu;
bool s_up;

// The counter moves first, so the host's functions see the new frame number; input is sampled
// before the frame call.
void on_vblank() {
  psx_machine_frames_tick();
  const PsxHost *h = psx_host();
  if (h->input_poll) h->input_poll(h->user);
  if (h->frame) h->frame(h->user);
}

/* Wired, at the reset vector in kernel mode with interrupts off and the
   exception vectors in ROM. */
void reset_cpu() {
  // Wiring clears the record, so it has to come before the status register and pc are set.
  psx_machine_wire_cpu(&s_cpu);
  psx_icache_reset();
  // Only bit 22 (BEV) is set, which selects the ROM exception vectors; the clear low bits mean
  // kernel mode with interrupts disabled.
  s_cpu.cop0[PSX_COP0_SR] = 0x00400000u;
  s_cpu.pc = 0xBFC00000u;
}

/* The host's backend; software when it asks for one this build lacks (or
   for none the machine knows). */
void choose_renderer() {
  const int want = psx_host()->renderer;
  gr_register_backend(PSX_RENDERER_OPENGL, gl_backend_get());
  gr_register_backend(PSX_RENDERER_VULKAN, vk_backend_get());
  gr_set_backend(want);
  // A request for software or for an unknown number ends here without a message; only a missing
  // OpenGL or Vulkan backend is reported.
  if (gr_backend() == want || (want != PSX_RENDERER_OPENGL && want != PSX_RENDERER_VULKAN)) return;
  const std::string text = std::string("The ") + setting_name_of(k_renderer_names, want, "vulkan") +
                           " renderer is not part of this build; the software renderer draws instead.";
  psx_host_message("Renderer Unavailable", text.c_str());
}

/* Every module to power-on, in the machine's order. */
void power_on() {
  // Must come before psx_bios_hle_startup_apply, which reads the options in force rather than
  // s_options.
  psx_run_options_set(&s_options);
  psx_machine_set_frame_count(0);
  psx_machine_audio_reset();
  psx_cycles_reset_for_boot();
  psx_idle_skip_register_state();
  psx_scheduler_reset();
  psx_traps_reset();
  psx_traps_set_callback_table(s_options.trap_callback_table, s_options.trap_callback_count,
                               s_options.trap_callback_mask);
  ds_reset();
  psx_dispatch_tails_reset();
  ls_reset();
  ds_set_enabled(s_options.data_shards);
  psx_exit_port_reset();
  fntrace_reset();
  memory_init(s_config.bios.c_str());
  dirty_ram_dispatch_reset();
  if (s_config.exe) memory_set_embedded_exe(s_config.exe, s_config.exe_size);
  if (const PsxGameTables *t = psx_game_tables()) fntrace_set_game_range(t->exe_entry, 0);
  reset_cpu();
  psx_state_cpu_register(&s_cpu);
  choose_renderer();
  gpu_init();
  dma_init();
  mdec_init();
  timers_init();
  psx_irq_check_link();
  interrupts_init();
  sio_init();
  spu_init();
  const char *disc = s_config.disc.empty() ? nullptr : s_config.disc.c_str();
  if (s_config.disc_reader)
    cdrom_init_mounted(s_config.disc_reader);
  else
    cdrom_init(disc);
  // The reader is handed over once. Clearing it makes a later reset mount the disc by its path
  // instead of passing on a reader that now belongs to the drive.
  s_config.disc_reader = nullptr;
  // An empty path is a deliberately empty drive and gives no message. A failed mount is reported,
  // and power-on goes on.
  if (disc && !cdrom_has_disc()) {
    const std::string text = "disc image " + s_config.disc + " could not be mounted";
    psx_host_message("Disc Could Not Be Mounted", text.c_str());
  }
  // This array of pointers ends with the function; the strings it points to live in s_config until
  // the next init.
  std::vector<const char *> roster;
  for (const std::string &p : s_config.roster) roster.push_back(p.c_str());
  psx_machine_disc_settings(&s_options, disc, roster.data(), (int)roster.size(), s_config.roster_index);
  // The slot record wants "card present", so the ejected flags are inverted: ejected {0, 1} gives
  // a card in the first port and none in the second.
  const MemcardSlotConfig cards{s_config.memcard_paths[0].c_str(), !s_config.memcard_ejected[0],
                                s_config.memcard_paths[1].c_str(), !s_config.memcard_ejected[1]};
  memcard_init_slots(s_config.memcard_dir.c_str(), &cards);
  gpu_set_vblank_callback(on_vblank);
  psx_set_midframe_audio_pump(psx_machine_spu_clock);
  psx_bios_hle_startup_apply();
  debug_server_set_cpu(&s_cpu);
}

/* The modules that hold host resources, in reverse order. */
void power_off() {
  // The callbacks are detached first, so neither the audio pump nor VBlank calls in while the
  // cards are flushed and the drive is closed.
  psx_set_midframe_audio_pump(nullptr);
  gpu_set_vblank_callback(nullptr);
  memcard_flush_all();
  cdrom_shutdown();
}
}  // namespace

extern "C" CPUState *psx_machine_init(const PsxMachineConfig *config, const PsxHost *host,
                                      const PsxRunOptions *options) {
  // Runs before s_config is replaced, since the old modules were given pointers to its strings.
  if (s_up) power_off();
  s_config = Config{};
  if (config) {
    s_config.bios = config->bios_path ? config->bios_path : "";
    s_config.disc = config->disc_path ? config->disc_path : "";
    s_config.disc_reader = config->disc_reader;
    s_config.memcard_dir = config->memcard_dir ? config->memcard_dir : "";
    for (int port = 0; port < 2; ++port) {
      s_config.memcard_paths[port] = config->memcard_paths[port] ? config->memcard_paths[port] : "";
      s_config.memcard_ejected[port] = config->memcard_ejected[port];
    }
    for (int i = 0; config->disc_roster && i < config->disc_roster_count; ++i)
      s_config.roster.emplace_back(config->disc_roster[i] ? config->disc_roster[i] : "");
    s_config.roster_index = config->disc_roster_index;
    s_config.exe = config->exe;
    s_config.exe_size = config->exe_size;
  }
  // Without options, the ones in force are copied, and power_on then installs that copy.
  s_options = options ? *options : *psx_run_options();
  // Has to precede power_on, which reads the requested renderer from the host and reports a
  // missing backend or disc through it.
  psx_host_set(host);
  power_on();
  s_up = true;
  return &s_cpu;
}

extern "C" void psx_machine_reset(void) {
  if (!s_up) return;
  power_off();
  power_on();
}

extern "C" void psx_machine_run(void) {
  psx_scheduler_run(&s_cpu);
  // Flushed after the run so that guest text still held back at its end comes out.
  psx_guest_tty_flush();
}

extern "C" void psx_machine_stop(void) {
  // Outside a run there is nothing to escape from, so the call does nothing.
  if (psx_scheduler_in_run()) psx_scheduler_escape(PSX_ESC_ENDED, 0, 0);
}

extern "C" void psx_machine_shutdown(void) {
  if (!s_up) return;
  power_off();
  // The host is dropped only after power_off, so it can still be reached during the card flush and
  // the drive's shutdown.
  psx_host_set(nullptr);
  s_up = false;
}

extern "C" CPUState *psx_machine_cpu(void) {
  return &s_cpu;
}
