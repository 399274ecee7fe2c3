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
