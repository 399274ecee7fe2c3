// Weak stand-ins for the DMA controller in builds that link the core without
// the devices library (devices/dma.cpp overrides them): registers read 0, no
// transfer ever runs.
#include "core/device_services.h"

#define WEAK extern "C" __attribute__((weak))

extern "C" {
__attribute__((weak)) s32 g_dma_exec_depth = 0;
__attribute__((weak)) u32 g_dma_initiator_pc = 0;
__attribute__((weak)) s32 g_dma_cur_ch = -1;
__attribute__((weak)) u32 g_dma_cur_madr = 0;
__attribute__((weak)) u32 g_dma_cur_bcr = 0;
}
WEAK u32 dma_read(u32) { return 0; }
WEAK void dma_write(u32, u32) {}
WEAK void dma_write_masked(u32, u32, u32) {}
WEAK void dma_advance(u32) {}
WEAK u32 dma_cycles_to_irq(u32) { return 0xFFFFFFFFu; }
WEAK u32 dma_cycles_to_deliverable_irq(u32) { return 0xFFFFFFFFu; }
WEAK u32 dma_cycles_to_internal_event(void) { return 0xFFFFFFFFu; }
