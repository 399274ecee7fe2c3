#include "frontend/psx_main.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "snapshots/crc32.h"

extern "C" {
u64 s_frame_count;
}

namespace {
constexpr const char *kDefaultBios = "bios/OpenBIOS.BIN";

CPUState s_cpu;

struct Options {
  std::string bios;
  bool headless = false;
};

void print_usage(const char *argv0) {
  std::printf(
      "usage: %s [--bios <path>] [--game <game.toml>] [--disc <image>] [--memcard-dir <dir>]\n"
      "          [--renderer software|opengl|vulkan] [--window-title <text>]\n"
      "          [--launcher | --no-launcher] [--headless] [--debug-port <n>]\n",
      argv0);
}

/* The options this start-up acts on; the others are accepted and skipped. */
int parse(int argc, char **argv, Options &o) {
  static const char *kWithValue[] = {"--game", "--disc", "--memcard-dir", "--renderer", "--window-title", "--debug-port"};
  for (int i = 1; i < argc; i++) {
    const char *a = argv[i];
    if (std::strcmp(a, "--bios") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "morvathen: --bios needs a path\n");
        return -1;
      }
      o.bios = argv[++i];
    } else if (std::strcmp(a, "--headless") == 0) {
      o.headless = true;
    } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      print_usage(argv[0]);
      return 1;
    } else if (a[0] != '-') {
      if (o.bios.empty()) o.bios = a;
    } else {
      for (const char *w : kWithValue)
        if (std::strcmp(a, w) == 0 && i + 1 < argc) i++;
    }
  }
  return 0;
}

/* The shipped BIOS lives beside the executable. */
std::string default_bios() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return kDefaultBios;
  exe[n] = 0;
  std::string dir(exe);
  const size_t slash = dir.rfind('/');
  return slash == std::string::npos ? kDefaultBios : dir.substr(0, slash + 1) + kDefaultBios;
}

void flush_tty() { psx_guest_tty_flush(); }

void init_machine(CPUState *ctx) {
  psx_event_step_conservative_env_init();
  psx_cycles_reset_for_boot();
  timers_init();
  interrupts_init();
  psx_icache_reset();
  psx_irq_set_cause_ptr(&ctx->cop0[PSX_COP0_CAUSE]);
}
}  // namespace

extern "C" int psx_main(int argc, char **argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 8192);
  std::setvbuf(stderr, nullptr, _IOLBF, 8192);
  Options opt;
  const int pr = parse(argc, argv, opt);
  if (pr != 0) return pr < 0 ? 2 : 0;
  if (opt.bios.empty()) opt.bios = default_bios();

  psx_crash_trace_install_handlers();
  std::atexit(flush_tty);

  memory_init(opt.bios.c_str());
  const u32 crc = crc32_compute(memory_get_bios_ptr(), PSX_BIOS_SIZE);
  const PsxBiosBackend *backend = psx_bios_find_crc(crc);
  if (!backend) {
    std::fprintf(stderr, "morvathen: BIOS file %s (CRC-32 0x%08X) matches no compiled-in BIOS backend\n",
                 opt.bios.c_str(), crc);
    return 1;
  }
  psx_bios_activate(backend);
  std::printf("morvathen: BIOS %s (%s), headless\n", opt.bios.c_str(),
              backend->image->image_id ? backend->image->image_id : "?");
  if (const PsxEmbeddedExe *exe = psx_embedded_exe()) memory_set_embedded_exe(exe->data, exe->size);
  if (const PsxGameTables *t = psx_game_tables()) fntrace_set_game_range(t->exe_entry, 0);

  CPUState *ctx = &s_cpu;
  *ctx = CPUState{};
  ctx->ld_which = PSX_LD_NONE;
  ctx->read_fudge = PSX_LD_NONE;
  memory_bind_cpu(ctx);
  init_machine(ctx);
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
