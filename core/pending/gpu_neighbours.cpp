// Weak stand-ins for what the GPU asks of devices, mods, netplay, the event
// ring and the OpenGL renderer until they exist: neutral answers.
#include "gpu/gpu_services.h"

#define WEAK extern "C" __attribute__((weak))

WEAK int gte_geometry_correction_enabled(void) {
  return 0;
}
WEAK int gte_precision_load_word(u32, u32, int *, int *, u16 *) {
  return 0;
}
WEAK void pgxp_set_enabled(int) {}
WEAK int pgxp_get_precise_vertex(u32, u32, int x, int y, int *fx, int *fy, s16 *z) {
  if (fx) *fx = x * 65536;
  if (fy) *fy = y * 65536;
  if (z) *z = 0;
  return 0;
}
WEAK int sio_hold_present_for_card(void) {
  return 0;
}
WEAK void mod_runtime_on_vblank(void) {}
WEAK u16 mod_texture_packet_bank(u32, const u32 *, int) {
  return 0;
}
WEAK int mod_texture_packet_precision(u32, float *, float *) {
  return 0;
}
WEAK void text_xlate_vram_upload(int, int, int, int) {}
WEAK u32 psx_netplay_rb_sticky_bb_pc(void) {
  return 0;
}
WEAK void event_ring_record_aux(u32, u32, u32) {}
WEAK int gl_renderer_texture_banks_supported(void) {
  return 0;
}
WEAK int gl_renderer_select_texture_bank(u16) {
  return 0;
}
