/* What the DMA controller calls of its neighbours beyond the GPU, MDEC and
   SPU headers: the CD-ROM controller's sector buffer and debug snapshot, the
   GPU's widescreen list bookkeeping, the overlay capture, the shared event
   ring and the execution core's code-write marks, mod arena and open-bus
   counters. core/pending holds neutral stand-ins until their owners exist. */
#ifndef MORV_DEVICES_DMA_HOOKS_H
#define MORV_DEVICES_DMA_HOOKS_H

#include "core/cpu_state.h"

#if __has_include("media/cdrom.h")
#include "media/cdrom.h"
#define MORV_DMA_HAVE_CDROM_HEADER 1
#endif

#ifdef __cplusplus
extern "C" {
#endif

#ifndef MORV_DMA_HAVE_CDROM_HEADER
/* The CD-ROM controller's state as its debug snapshot reports it (zeroed
   before it is filled). */
typedef struct CdromDebugSnapshot {
  u64 trace_seq;
  u8 index, stat, request, irq_enable, irq_flag, mode;
  u8 seek_minute, seek_second, seek_sector;
  u8 pending, queued_cmd, queued;
  s32 queued_param_count, has_disc, param_count, response_read, response_count;
  s32 read_pos;       /* current sector-buffer slot */
  s32 data_available; /* current slot */
  s32 size;           /* current slot */
  s32 reading, read_minute, read_second, read_sector;
  u8 read_cmd, filter_file, filter_channel, muted;
  s32 read_delay, irq_delay, pending_active, pending_delay, pending_phase;
  s32 disc_speed_divisor;
  u32 i_stat;
  s32 last_sector_lba, last_sector_size, last_sector_frame;
  u8 last_sector_mode, last_sector_have_raw;
  u64 read_hold_cycles, read_hold_events;
  u64 int1_pended, int1_lost, ring_starved, ring_dropped;
  u64 accel_consumer_waits, accel_consumer_wait_cycles;
  u8 pending_dataready;
} CdromDebugSnapshot;

/* CD-ROM sector buffer as DMA channel 3 sees it. */
int cdrom_dma_ready(void);
u32 cdrom_dma_read(void);
u32 cdrom_dma_sector_word_count(void);
s32 cdrom_get_setloc_lba(void);
void cdrom_debug_snapshot(CdromDebugSnapshot *out);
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
