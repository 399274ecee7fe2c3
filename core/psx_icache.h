/* Instruction fetch hook of generated code and the cache-isolation store
   path. The line model itself is not built yet: fetches cost nothing beyond
   the instruction's own charge. */
#ifndef MORV_CORE_PSX_ICACHE_H
#define MORV_CORE_PSX_ICACHE_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

void psx_icache_reset(void);
void psx_icache_fetch(CPUState *ctx, u32 pc);
void psx_icache_isc_store(u32 cache_ctrl, u32 address, u32 value);

#ifdef __cplusplus
}
#endif

#endif
