/* The DMA controller: seven channels moving 32-bit words between main RAM
   and the devices, DPCR, DICR and interrupt line 3.

   Registers (after the bus's 0x1FFFFFFF mask): MADR/BCR/CHCR of channel n at
   0x1F801080/84/88 + 16n (+0x8C reads 0), DPCR 0x1F8010F0 (reset 0x07654321;
   only the enables 4n+3 matter), DICR 0x1F8010F4.

   | ch | device        | kind of transfer                                       |
   |----|---------------|--------------------------------------------------------|
   | 0  | MDEC in       | progressive, 1 cycle per word                          |
   | 1  | MDEC out      | progressive, 14 cycles per word                        |
   | 2  | GPU           | block/burst: words at once, busy 1 cycle per word;     |
   |    |               | linked list: walked one step per cycle                 |
   | 3  | CD-ROM        | progressive, 1 cycle per word, device to RAM only      |
   | 4  | SPU           | words at once, busy 48 cycles per word                 |
   | 5  | expansion     | immediate                                              |
   | 6  | OT clear      | immediate                                              |

   The device scheduler asks dma_cycles_to_internal_event and advances the
   controller with dma_advance; everything runs on the emulation thread. */
#ifndef MORV_DEVICES_DMA_H
#define MORV_DEVICES_DMA_H

#include <stddef.h>

#include "core/cpu_state.h"
#include "core/dma_context.h"
#include "core/psx_error.h"
#include "devices/dma_gpu_ll.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DMA_CHANNELS 7
#define DMA_GPU_NODE_LIMIT 0x40000u
/* Largest block-mode (or sector-sized CD-ROM) start carried out: 2 MiB. */
#define DMA_MAX_START_WORDS 0x80000u
typedef struct DmaChannelRegs {
  u32 madr;
  u32 bcr;
  u32 chcr;
} DmaChannelRegs;

typedef struct DmaAsyncTransfer {
  u8 active;
  u8 started;
  u32 total_words;
  u32 remaining_words;
  u32 cycles_accum; /* saturates at 0xFFFFFFFF */
  u32 start_addr;   /* channel 3 only */
} DmaAsyncTransfer;

typedef struct DmaDelayedCompletion {
  u8 active;
  u32 words;
  u32 cycles_left;
} DmaDelayedCompletion;

/* The guest pc that started the transfer in progress. */
extern u32 g_dma_initiator_pc;

/* Machine initialisation, after guest memory and the GPU. */
void dma_init(void);

u32 dma_read(u32 address);
void dma_write(u32 address, u32 value);
/* 8/16-bit store: `value` sits in its byte lanes, `mask` has 0xFF per byte. */
void dma_write_masked(u32 address, u32 value, u32 mask);

void dma_advance(u32 cycles);
u32 dma_cycles_to_irq(u32 irq_mask);
u32 dma_cycles_to_deliverable_irq(u32 irq_mask);
u32 dma_cycles_to_internal_event(void);

u32 dma_get_dicr(void);
u32 dma_get_dpcr(void);
int dma_gpu_linked_list_active(void);
int dma_cdrom_transfer_active(void);

/* State (machine-state section 12, version 1): 257 bytes. A blob that
   fails any check is refused whole and changes nothing. */
u32 dma_snapshot_bytes(void);
void dma_snapshot_write(u8 *buffer);
int dma_snapshot_validate(const u8 *buffer, size_t length, PsxError *err);
int dma_snapshot_read(const u8 *buffer, size_t length);

#ifdef __cplusplus
}
#endif

#endif
