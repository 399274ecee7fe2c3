// Weak stand-ins for the netplay session until netplay/ provides it.
#include "core/device_services.h"

#define WEAK extern "C" __attribute__((weak))

WEAK int psx_netplay_active(void) { return 0; }
WEAK void psx_netplay_pump(void) {}
WEAK int psx_netplay_rb_recover_null_pc(CPUState *, u32 *) { return 0; }
WEAK int psx_selfcheck_armed(void) { return 0; }
