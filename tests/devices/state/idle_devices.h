// Starts every device of a machine that never runs, each registering its
// state section on the machine's registry.
#ifndef MORV_TESTS_DEVICES_STATE_IDLE_DEVICES_H
#define MORV_TESTS_DEVICES_STATE_IDLE_DEVICES_H

#include "core/interrupts.h"
#include "core/memory.h"
#include "core/psx_cycles.h"
#include "devices/dma.h"
#include "devices/mdec.h"
#include "devices/sio.h"
#include "devices/spu.h"
#include "gpu/gpu.h"
#include "media/cdrom.h"

inline void idle_devices_init() {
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
