// Weak stand-ins for the MDEC until devices/ provides it.
#include "core/device_services.h"

#define WEAK extern "C" __attribute__((weak))

WEAK u32 mdec_read(u32) { return 0; }
WEAK void mdec_write(u32, u32) {}
