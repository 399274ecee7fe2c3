// Weak stand-ins for what the DMA controller uses of the execution core until
// the core defines it.
#include "core/memory.h"
#include "devices/dma_hooks.h"

#define WEAK extern "C" __attribute__((weak))

extern "C" {
__attribute__((weak)) u64 g_io_openbus_reads = 0;
__attribute__((weak)) u64 g_io_openbus_writes = 0;
}
