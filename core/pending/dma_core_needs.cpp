// Weak stand-ins for what the DMA controller uses of the execution core until
// the core defines it: no code-write tracking, no mod GPU-DMA arena.
#include "core/memory.h"
#include "devices/dma_hooks.h"

#define WEAK extern "C" __attribute__((weak))

extern "C" {
__attribute__((weak)) u64 g_io_openbus_reads = 0;
__attribute__((weak)) u64 g_io_openbus_writes = 0;
}
WEAK void dirty_ram_mark_executable_range(u32, u32) {}
/* Without an arena every list address folds into RAM. */
WEAK u32 psx_mod_gpu_dma_resolve_address(u32 address) {
  return address & 0xFFFFFCu & g_psx_ram_mask & 0x7FFFFFu;
}
