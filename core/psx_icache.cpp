#include "core/psx_icache.h"

extern "C" {
/* The line model is not built: fetches cost nothing beyond the instruction. */
int g_psx_icache_enabled;
}

extern "C" void psx_icache_reset(void) {}
extern "C" void psx_icache_fetch(CPUState *, u32) {}
extern "C" void psx_icache_isc_store(u32, u32, u32) {}
