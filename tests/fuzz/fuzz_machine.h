// The devices of a machine that never runs, with their state sections on the
// registry, for the harnesses of state blobs and images.
#ifndef MORV_TESTS_FUZZ_FUZZ_MACHINE_H
#define MORV_TESTS_FUZZ_FUZZ_MACHINE_H

#include "core/interrupts.h"
#include "core/machine/state.h"
#include "core/memory.h"
#include "core/psx_cycles.h"
#include "devices/dma.h"
#include "devices/mdec.h"
#include "devices/sio.h"
#include "devices/spu.h"
#include "gpu/gpu.h"
#include "media/cdrom.h"

inline void fuzz_machine_init() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  memory_reset();
  psx_cycles_reset_for_boot();
  interrupts_init();
  gpu_init();
  dma_init();
  mdec_init();
  spu_init();
  sio_init();
  cdrom_init(nullptr);
}

#endif
