/* DMA context for the memory bus: depth above 0 while the DMA moves words,
   and the channel, address and block count of the transfer in progress. The
   DMA controller keeps them; stores and reports read them. */
#ifndef MORV_CORE_DMA_CONTEXT_H
#define MORV_CORE_DMA_CONTEXT_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The DMA as the bus sees it: the depth of word moves under way, and the
   transfer in progress: channel (-1 none), address and block count. */
typedef struct PsxDmaTransfer {
  s32 exec_depth;
  s32 ch;
  u32 madr;
  u32 bcr;
} PsxDmaTransfer;
extern PsxDmaTransfer g_dma_cur;

#ifdef __cplusplus
}
#endif

#endif
