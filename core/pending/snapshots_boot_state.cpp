// Weak stand-in for the machine-state writer's boot-state capture until
// snapshots/ provides it: no capture configured.
#include "core/device_services.h"

extern "C" __attribute__((weak)) void boot_state_trigger_capture(CPUState *) {}
