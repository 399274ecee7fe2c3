/* What the DMA controller calls of its neighbours beyond the GPU, MDEC and
   SPU headers (the CD-ROM controller's come from its own header): the
   GPU's widescreen list bookkeeping, the overlay capture, the shared event
   ring and the execution core's code-write marks, mod arena and open-bus
   counters. core/pending holds neutral stand-ins until their owners exist. */
#ifndef MORV_DEVICES_DMA_HOOKS_H
#define MORV_DEVICES_DMA_HOOKS_H

#include "core/cpu_state.h"
#include "media/cdrom.h"
#include "media/cdrom_diag.h"

#ifdef __cplusplus
extern "C" {
#endif

/* GPU widescreen bookkeeping of DMA lists. */
void gpu_ws_begin_linked_list(void);
void gpu_ws_end_linked_list(void);
void gpu_ws_prepass_linked_list(u32 list_address);
void gpu_ws_validate_linked_list_header(u32 node_address, u32 header);
void gpu_ws_validate_linked_list_node(u32 node_address, u32 word_count);
void gpu_ws_restore_linked_list_rank(s32 rank);

/* Overlay capture around CD-ROM transfers into RAM. */
void overlay_capture_before_dma(u32 address, u32 length);
void overlay_capture_on_dma(u32 address, u32 length, const u8 *data);

/* Shared IRQ/DMA event ring. */
void event_ring_record_aux(u32 kind, u32 code, u32 aux);

/* Execution core */
void dirty_ram_mark_executable_range(u32 address, u32 length);
u32 psx_mod_gpu_dma_resolve_address(u32 address);
extern u64 g_io_openbus_reads;
extern u64 g_io_openbus_writes;

#ifdef __cplusplus
}
#endif

#endif
