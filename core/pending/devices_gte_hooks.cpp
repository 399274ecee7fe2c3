// Weak stand-ins for the GTE's precision, widescreen and PGXP hooks and the
// GPU's scene detector until their owners provide them: neutral answers.
#include "devices/gte_hooks.h"

#define WEAK extern "C" __attribute__((weak))

WEAK void psx_ws_note_gte_project(int) {}
WEAK int gpu_ws_precise_nclip_enabled(void) { return 0; }
WEAK int gte_replay_sandbox_active(void) { return 0; }
WEAK s64 gte_ws_project_x(s64 x, u16) { return x; }
WEAK void gte_precision_note_projection(s64, s64, u16, u32) {}
WEAK void gte_precision_note_nclip(s32, u32, u32, u32, int) {}
WEAK void gte_precision_timeline_invalidate(void) {}
WEAK void pgxp_gte_reg_written(u32, u32) {}
