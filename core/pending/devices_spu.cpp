// Weak stand-ins for the SPU until devices/ provides it.
#include "core/device_services.h"

#define WEAK extern "C" __attribute__((weak))

WEAK u32 spu_read(u32) { return 0; }
WEAK void spu_write(u32, u32) {}
WEAK u32 spu_ctrl_read(void) { return 0; }
