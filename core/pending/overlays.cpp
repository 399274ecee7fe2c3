// Weak stand-ins for the native overlay loader until overlays/ provides it.
#include "core/device_services.h"

#define WEAK extern "C" __attribute__((weak))

extern "C" {
__attribute__((weak)) s32 g_call_unit_depth = 0;
}
WEAK void overlay_loader_shadow_scheduler_escape_fixup(void) {}
WEAK void overlay_loader_shadow_escape_fixup(u64) {}
WEAK int overlay_loader_shadow_native_thread_switch_bail(void) { return 0; }
WEAK const char *autocompile_degraded_reason(void) { return nullptr; }

/* Overlay capture around CD-ROM DMA into RAM. */
#include "devices/dma_hooks.h"
WEAK void overlay_capture_before_dma(u32, u32) {}
WEAK void overlay_capture_on_dma(u32, u32, const u8 *) {}

/* No native overlay code: every target is interpreted. */
extern "C" {
__attribute__((weak)) int g_idle_note_suppress = 0;
}
WEAK int overlay_loader_dispatch(CPUState *, u32) { return 0; }
WEAK int overlay_loader_is_candidate(u32) { return 0; }
WEAK void overlay_loader_note_code_write(void) {}
WEAK void overlay_loader_active_write_check(u32, u32) {}
WEAK void overlay_loader_resync_validation_after_restore(void) {}
WEAK u32 psx_overlay_resident_crc_at(u32, u32 *flag_out) {
  if (flag_out) *flag_out = 0;
  return 0;
}
