#include "core/psx_icache.h"

extern "C" void psx_icache_reset(void) {}
extern "C" void psx_icache_fetch(CPUState *, u32) {}
extern "C" void psx_icache_isc_store(u32, u32, u32) {}
