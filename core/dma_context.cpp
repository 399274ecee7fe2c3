// The DMA context the memory bus reads.
#include "core/dma_context.h"

extern "C" {
PsxDmaTransfer g_dma_cur = {0, -1, 0, 0};
}
