// The DMA context the memory bus reads.
#include "core/dma_context.h"

extern "C" {
s32 g_dma_exec_depth = 0;
s32 g_dma_cur_ch = -1;
u32 g_dma_cur_madr = 0;
u32 g_dma_cur_bcr = 0;
}
