/* The bus's state that the inline load and store paths read: where main RAM
   is and how much of it is in use, and the switches that send CPU accesses
   off the fast paths. Outside the machine state (the RAM bytes are saved by
   the memory module). */
#ifndef MORV_CORE_MEMORY_STATE_H
#define MORV_CORE_MEMORY_STATE_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxMemoryState {
  u8 *ram;              /* the 8 MiB RAM block */
  u32 ram_mask;         /* folds RAM mirrors: ram_size - 1 */
  u32 ram_size;         /* 2 or 8 MiB in use */
  u32 host_store_depth; /* above 0 while the runtime stores through the bus */
  /* Debug traces of CPU accesses (psx_debug_store_trace,
     psx_debug_ram_read_watch); whoever changes the first two calls
     psx_cyc_mode_refresh. The MMIO trace (psx_debug_mmio_trace) needs no
     refresh: device accesses never take the fast paths. */
  int ram_read_watch_active;
  int store_trace;
  int mmio_trace;
  /* Set while a render pass holds cycles that must be charged before the
     next RAM store: every store then leaves the fast path and calls it. */
  void (*overlay_flush_pending_cycles)(void);
} PsxMemoryState;
extern PsxMemoryState g_psx_mem;

#ifdef __cplusplus
}
#endif

#endif
