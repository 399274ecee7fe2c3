// Boots the demo machine that the state tests and benchmarks run: `bios`
// and `disc`, the embedded game, the HLE scheduler on, `on_frame` called
// every VBlank. Not yet run.
#pragma once

#include <cstdint>

#include "core/psx_bios_backend.h"
#include "core/run_options.h"
#include "machine/machine.h"
#include "media/bios_resolve.h"

namespace demoboot {

// The machine's CPU record; null when `bios` is no image this build was
// made for. `base` gives the run options (the defaults when null).
inline CPUState *boot_demo_machine(const char *bios, const char *disc, void (*on_frame)(void *),
                                   const PsxRunOptions *base = nullptr) {
  uint32_t crc = 0;
  uint64_t size = 0;
  const PsxBiosBackend *b = bios_backend_for_file(bios, &crc, &size);
  if (!b || !psx_bios_activate(b)) return nullptr;
  PsxMachineConfig cfg{};
  cfg.bios_path = bios;
  cfg.disc_path = disc;
  if (const PsxEmbeddedExe *e = psx_embedded_exe()) {
    cfg.exe = e->data;
    cfg.exe_size = e->size;
  }
  PsxHost host{};
  host.frame = on_frame;
  PsxRunOptions options;
  if (base)
    options = *base;
  else
    psx_run_options_defaults(&options);
  options.hle_scheduler = 1;
  return psx_machine_init(&cfg, &host, &options);
}

}  // namespace demoboot
