// The devices of a machine that never runs, with their state sections on the
// registry, for the harnesses of state blobs and images.
#ifndef MORV_TESTS_FUZZ_FUZZ_MACHINE_H
#define MORV_TESTS_FUZZ_FUZZ_MACHINE_H

#include "core/state.h"
#include "tests/devices/state/idle_devices.h"

inline void fuzz_machine_init() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  idle_devices_init();
}

#endif
