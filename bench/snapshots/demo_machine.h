// The demo machine the state benchmarks run: BIOS and disc from
// "--bios ROM --disc CUE", the embedded game, the HLE scheduler and VRAM row
// tracking on, `on_frame` called every VBlank. Not yet run.
#ifndef MORV_BENCH_SNAPSHOTS_DEMO_MACHINE_H
#define MORV_BENCH_SNAPSHOTS_DEMO_MACHINE_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "config/run_options_env.h"
#include "gpu/gpu_vram_dirty.h"
#include "tests/snapshots/demo_boot.h"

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
  PsxRunOptions options;
  psx_run_options_defaults(&options);
  psx_run_options_from_env(&options);
  if (!demoboot::boot_demo_machine(bios.c_str(), disc.c_str(), on_frame, &options)) {
    std::fprintf(stderr, "%s: %s is no BIOS image this program was built for\n", name, bios.c_str());
    return false;
  }
  gpu_vram_dirty_set_tracking(1);
  return true;
}

}  // namespace bench

#endif
