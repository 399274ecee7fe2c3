// The DMA context the memory bus reads.
#include "core/dma_context.h"

extern "C" {
s32 g_dma_exec_depth = 0;
PsxDmaTransfer g_dma_cur = {-1, 0, 0};
}
