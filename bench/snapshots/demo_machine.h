// The demo machine the state benchmarks run: BIOS and disc from
// "--bios ROM --disc CUE", the embedded game, the HLE scheduler and VRAM row
// tracking on, `on_frame` called every VBlank. Not yet run.
#ifndef MORV_BENCH_SNAPSHOTS_DEMO_MACHINE_H
#define MORV_BENCH_SNAPSHOTS_DEMO_MACHINE_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "config/run_options_env.h"
#include "core/machine/machine.h"
#include "core/psx_bios_backend.h"
#include "gpu/gpu_vram_dirty.h"
#include "media/bios_resolve.h"

namespace bench {

// False (with a message naming `name`) for bad arguments or a BIOS this
// program was not built for.
inline bool start_demo_machine(int argc, char **argv, const char *name, void (*on_frame)(void *)) {
  std::string bios, disc;
  for (int i = 1; i + 1 < argc; i += 2) (std::string(argv[i]) == "--bios" ? bios : disc) = argv[i + 1];
  if (bios.empty() || disc.empty()) {
    std::fprintf(stderr, "usage: %s --bios ROM --disc CUE\n", argv[0]);
    return false;
  }
  uint32_t crc = 0;
  uint64_t size = 0;
  const PsxBiosBackend *b = bios_backend_for_file(bios, &crc, &size);
  if (!b || !psx_bios_activate(b)) {
    std::fprintf(stderr, "%s: %s is no BIOS image this program was built for\n", name, bios.c_str());
    return false;
  }
  PsxMachineConfig cfg{};
  cfg.bios_path = bios.c_str();
  cfg.disc_path = disc.c_str();
  if (const PsxEmbeddedExe *e = psx_embedded_exe()) {
    cfg.exe = e->data;
    cfg.exe_size = e->size;
  }
  PsxHost host{};
  host.frame = on_frame;
  PsxRunOptions options;
  psx_run_options_defaults(&options);
  psx_run_options_from_env(&options);
  options.hle_scheduler = 1;
  psx_machine_init(&cfg, &host, &options);
  gpu_vram_dirty_set_tracking(1);
  return true;
}

}  // namespace bench

#endif
