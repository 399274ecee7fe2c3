// A GPU without a frame buffer, for tests of the execution core that link it
// without the GPU library: commands are dropped, GPUSTAT reads "ready" and
// VBlank ticks are counted (gpu_fake.h).
#include "tests/fakes/gpu_fake.h"

#include "gpu/gpu.h"

int g_fake_gpu_vblank_ticks;

extern "C" {

void gpu_set_gp0_source(u32) {}
void gpu_write_gp0(u32) {}
void gpu_write_gp1(u32) {}
u32 gpu_read_gpuread(void) {
  return 0;
}
/* Ready to receive a command, a DMA block and to send VRAM (bits 26-28). */
u32 gpu_read_gpustat(void) {
  return 0x1C000000u;
}
void gpu_vblank_tick(void) {
  g_fake_gpu_vblank_ticks++;
}
/* VBlank work is never deferred here. */
int gpu_vblank_present_pending(void) {
  return 0;
}
void gpu_vblank_flush_present(void) {}
void gpu_vblank_clear_deferred_present(void) {}
/* No display range: every CRTC field 0. */
void gpu_get_crtc_debug(u32 *x1, u32 *x2, u32 *y1, u32 *y2, u32 *hres1, u32 *hres2) {
  u32 *const out[6] = {x1, x2, y1, y2, hres1, hres2};
  for (u32 *p : out)
    if (p) *p = 0;
}

}  // extern "C"
