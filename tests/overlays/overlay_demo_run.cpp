// Runs the demo disc headless to its end, optionally with the native overlay
// loader over a cache directory, and prints the guest's TTY lines, the
// end-of-run digest and the overlay dispatch counts.
//
//   overlay_demo_run --bios ROM --disc CUE [--cache ROOT --game-id ID --hash HEX] [--frames MAX]
//                    [--startup EXE_DIR --game-toml FILE [--compile-now 1]]
//
// --startup prepares the overlay machinery as the program's start-up worker
// does for an install at EXE_DIR (capture store, loader over EXE_DIR/cache,
// autocompile), ticks it every frame and shuts it down at the end;
// --compile-now first runs one compile over the capture store as it stands
// and prints the tier's status.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/guest_tty.h"
#include "core/psx_bios_backend.h"
#include "core/psx_run_digest.h"
#include "machine/machine.h"
#include "media/bios_resolve.h"
#include "overlays/overlay_autocompile.h"
#include "overlays/overlay_capture.h"
#include "overlays/overlay_loader.h"
#include "overlays/overlay_shadow.h"
#include "overlays/overlay_startup.h"

namespace {
u64 s_max_frames = 3000;
bool s_startup = false;

void on_frame(void *) {
  if (s_startup) {
    overlay_autocapture_tick();
    code_provider_active()->poll();
  }
  if (psx_machine_frame_count() >= s_max_frames) psx_machine_stop();
}
}  // namespace

int main(int argc, char **argv) {
  std::string bios, disc, cache, game_id = "SLUS_007.43", startup, game_toml;
  bool compile_now = false;
  u32 hash = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--bios") bios = v;
    else if (a == "--disc") disc = v;
    else if (a == "--cache") cache = v;
    else if (a == "--game-id") game_id = v;
    else if (a == "--hash") hash = (u32)std::strtoul(v.c_str(), nullptr, 16);
    else if (a == "--frames") s_max_frames = std::strtoull(v.c_str(), nullptr, 0);
    else if (a == "--startup") startup = v;
    else if (a == "--game-toml") game_toml = v;
    else if (a == "--compile-now") compile_now = v == "1";
    else {
      std::fprintf(stderr, "overlay_demo_run: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  u32 crc = 0;
  u64 size = 0;
  const PsxBiosBackend *b = bios_backend_for_file(bios, &crc, &size);
  if (!b || !psx_bios_activate(b)) {
    std::fprintf(stderr, "overlay_demo_run: %s is no BIOS image this program was built for\n", bios.c_str());
    return 2;
  }
  PsxMachineConfig cfg{};
  cfg.bios_path = bios.c_str();
  cfg.disc_path = disc.c_str();
  PsxHost host{};
  host.frame = on_frame;
  CPUState *cpu = psx_machine_init(&cfg, &host, nullptr);
  if (!cache.empty()) overlay_loader_init(cache.c_str(), game_id.c_str(), hash);
  if (!startup.empty()) {
    OverlayStartupInputs in;
    in.exe_dir = startup;
    in.project_root = startup;
    in.game_id = game_id;
    in.overlay_config_hash = hash;
    if (!game_toml.empty()) in.game_toml_path = game_toml;
    overlay_startup_worker(in);
    s_startup = true;
    if (compile_now && code_provider_active()->request()) {
      while (code_provider_active()->busy()) {
        code_provider_active()->poll();
        usleep(10000);
      }
      char status[4096];
      autocompile_status_json(status, sizeof status);
      std::printf("overlay: compile %s\n", status);
    }
  }
  psx_machine_run();
  if (s_startup) {
    autocompile_shutdown();
    overlay_autocapture_shutdown();
    overlay_capture_wait_pending();
  }
  std::vector<char> tty(1 << 16);
  const size_t n = psx_guest_tty_snapshot(tty.data(), tty.size(), nullptr);
  std::fwrite(tty.data(), 1, n, stdout);
  char digest[4096];
  const size_t d = psx_run_digest_format(cpu, digest, sizeof digest);
  std::fwrite(digest, 1, d, stdout);
  OverlayLoaderCounters c{};
  overlay_loader_counters(&c);
  std::printf("overlay: native %llu, interpreted %llu, candidates %d, frames %llu\n",
              (unsigned long long)c.native_dispatches, (unsigned long long)c.interp_dispatches, c.candidates,
              (unsigned long long)psx_machine_frame_count());
  u64 compared = 0, diverged = 0;
  overlay_loader_get_shadow_summary(&compared, &diverged, nullptr);
  std::printf("overlay: shadow comparisons %llu, divergences %llu\n", (unsigned long long)compared,
              (unsigned long long)diverged);
  char shadow[4096];
  overlay_loader_dump_shadow(shadow, sizeof shadow);
  std::printf("overlay: shadow %s\n", shadow);
  std::printf("overlay: last message: %s\n", overlay_loader_last_msg());
  return 0;
}
