/* Diagnostics of the DMA controller: the transfer trace, the CD-ROM
   transfer history and log, the GPU ordering-table statistics and a copy of
   the registers for the debug views. Nothing here is machine state. */
#ifndef MORV_DEVICES_DMA_DIAG_H
#define MORV_DEVICES_DMA_DIAG_H

#include "devices/dma.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DMA_TRACE_RING 16384u
#define DMA_CDROM_HISTORY_RING 8192u
#define CD_DMA_LOG_RING 65536u

enum {
  DMA_TRACE_START = 0x53,
  DMA_TRACE_COMPLETE = 0x43,
  DMA_TRACE_DICR_WRITE = 0x57,
};

typedef struct DmaTraceEntry {
  u64 seq;
  u32 frame;
  u32 kind; /* DMA_TRACE_* */
  u32 ch;   /* 0xFFFFFFFF for a DICR write */
  u32 words;
  u32 reg;
  u32 value;
  u32 mask;
  u32 madr, bcr, chcr;
  u32 dpcr;
  u32 dicr_before, dicr_after;
  u32 i_stat_before, i_stat_after;
  u32 func;
  u32 pc;
} DmaTraceEntry;

typedef struct CdromDmaHistoryEntry {
  u64 seq;
  u32 frame_start, frame_end;
  u32 start_addr, final_addr;
  u32 requested_words;
  u32 moved_words;
  u32 bcr, chcr, dpcr;
  u32 dicr_start, dicr_end;
  u32 i_stat_start, i_stat_end;
  u32 func, pc;
  s32 lba;
  s32 sector_size;
  s32 sector_read_pos_start, sector_read_pos_end;
  u8 mode;
  u8 sector_available_start, sector_available_end;
  u8 completed;
  u8 first_word_count, last_word_count;
  u32 first_words[16];
  u32 last_words[16]; /* oldest first */
} CdromDmaHistoryEntry;

typedef struct CdDmaLogEntry {
  s32 lba;
  u32 addr;
  u32 len;
} CdDmaLogEntry;

typedef struct GpuOtCancel {
  u32 pc, chcr, nodes, words, cycles, polls;
} GpuOtCancel;

typedef struct GpuOtStats {
  u64 starts;
  u64 starts_dropped;
  u64 completes;
  u64 cancels;
  u32 nodes_last, nodes_max;
  u32 words_last, words_max;
  u64 cycles_last, cycles_max;
  u32 active; /* filled in copies only */
  u64 reads_total;
  u64 reads_in_walk;
  u32 initiator_pc; /* filled in copies only */
  u32 cancel_ring_count;
  GpuOtCancel cancel_ring[8];
} GpuOtStats;

typedef struct DmaDebugChannel {
  u32 madr, bcr, chcr;
  u32 active, remaining_words, cycles_accum;
} DmaDebugChannel;

typedef struct DmaDebugState {
  u32 dpcr;
  u32 dicr;
  DmaDebugChannel ch[DMA_CHANNELS];
} DmaDebugState;

DmaDebugState *dma_debug_get_state(DmaDebugState *out);
GpuOtStats *dma_debug_get_gpu_ot_stats(GpuOtStats *out);
u64 dma_debug_get_trace(const DmaTraceEntry **out_ring);
void dma_debug_clear_trace(void);
u64 dma_debug_get_cdrom_history(const CdromDmaHistoryEntry **out_ring);
int dma_debug_clear_cdrom_history(void);
u32 cd_dma_log_get_total(void);
/* `lba` receives -1 for an entry no longer (or not yet) in the log. */
void cd_dma_log_get_entry(u32 index, s32 *lba, u32 *addr, u32 *len);

#ifdef __cplusplus
}
#endif

#endif
