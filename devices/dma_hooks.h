/* What the DMA controller calls of its neighbours beyond the GPU, MDEC and
   SPU headers (the CD-ROM controller's through dma_cdrom_port.h): the
   GPU's widescreen list bookkeeping, the overlay capture and the event ring
   (hook tables), and the execution core's code-write marks, mod arena and
   the open-bus counters of the DMA register window. */
#ifndef MORV_DEVICES_DMA_HOOKS_H
#define MORV_DEVICES_DMA_HOOKS_H

#include "core/cpu_state.h"
#include "core/psx_debug_hooks.h"
#include "core/psx_overlay_hooks.h"
#include "gpu/gpu_ws_hooks.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Execution core */
void dirty_ram_mark_executable_range(u32 address, u32 length);
u32 psx_mod_gpu_dma_resolve_address(u32 address);

/* Reads and writes of unused words of the DMA register window. */
extern u64 g_io_openbus_reads;
extern u64 g_io_openbus_writes;

#ifdef __cplusplus
}
#endif

#endif
