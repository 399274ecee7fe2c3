/* Shared between the DMA controller's files (registers and engines,
   snapshot, diagnostics); nothing outside devices/dma*.cpp includes it. */
#ifndef MORV_DEVICES_DMA_INTERNAL_H
#define MORV_DEVICES_DMA_INTERNAL_H

#include "devices/dma.h"

/* Everything the snapshot holds: the controller's resumable state. */
struct DmaControllerState {
  DmaChannelRegs ch[DMA_CHANNELS];
  u32 dpcr;
  u32 dicr; /* bit 31 never stored */
  DmaAsyncTransfer mdec_async[2];
  DmaAsyncTransfer cdrom_async;
  DmaGpuLlState gpu_ll;
  DmaDelayedCompletion delayed[DMA_CHANNELS];
};

DmaControllerState &dma_state();
/* DICR with its computed master flag (bit 31). */
u32 dma_dicr_value(u32 stored);
u32 dma_ram_start_address(u32 madr);

/* Registers the state section (dma_snapshot.cpp); called by dma_init. */
void dma_state_register();

/* Diagnostics (dma_diag.cpp) */
void dma_diag_init();
void dma_trace_record(u32 kind, u32 ch, u32 words, u32 value, u32 mask, u32 dicr_before, u32 i_stat_before);
void dma_cdrom_history_open(u32 start_addr, u32 words);
void dma_cdrom_history_word(u32 word);
void dma_cdrom_history_close(u32 final_addr, int completed);
void dma_cd_log_add(s32 lba, u32 addr, u32 len);
void dma_ot_stats_walk_start(u64 cycle);
void dma_ot_stats_start_dropped();
void dma_ot_stats_walk_end(const DmaGpuLlState &walk, u64 cycle);
void dma_ot_stats_walk_cancel(const DmaGpuLlState &walk, u64 cycle, u32 chcr, u32 pc);
void dma_ot_stats_chcr_read(int walk_active);
u32 dma_channel_initiator_pc(u32 ch);

#endif
