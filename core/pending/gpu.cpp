// Weak stand-ins for the GPU until gpu/ provides it: GPUSTAT reads "ready".
#include "core/device_services.h"

#define WEAK extern "C" __attribute__((weak))

WEAK void gpu_set_gp0_source(u32) {}
WEAK void gpu_write_gp0(u32) {}
WEAK void gpu_write_gp1(u32) {}
WEAK u32 gpu_read_gpuread(void) { return 0; }
/* Ready to receive a command, a DMA block and to send VRAM (bits 26-28). */
WEAK u32 gpu_read_gpustat(void) { return 0x1C000000u; }
WEAK void gpu_vblank_tick(void) {}
/* Ordering-table rank that DMA lists advance. */
WEAK void gpu_set_gp0_linked_list_node(u32, u32) {}
WEAK void gpu_set_gp0_ot_rank(u16) {}
/* A GPU after reset: 256 dots wide. */
WEAK void gpu_get_crtc_debug(u32 *x1, u32 *x2, u32 *y1, u32 *y2, u32 *hres1, u32 *hres2) {
  u32 *const out[6] = {x1, x2, y1, y2, hres1, hres2};
  for (u32 *p : out)
    if (p) *p = 0;
}
