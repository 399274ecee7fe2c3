/* OverlayRuntimeCallbacks: the runtime entry points and shared variables
   handed to separately compiled code (native overlay and BIOS modules) in
   47 pointer-sized slots whose order is shared with the code generator. A
   service this runtime does not have leaves its slot null. */
#ifndef MORV_OVERLAYS_OVERLAY_RUNTIME_CALLBACKS_H
#define MORV_OVERLAYS_OVERLAY_RUNTIME_CALLBACKS_H

#include "core/psx_overlay_hooks.h"

#ifdef __cplusplus
extern "C" {
#endif

#define OVERLAY_RUNTIME_CALLBACK_SLOTS 47

struct OverlayRuntimeCallbacks {
  void *slot[OVERLAY_RUNTIME_CALLBACK_SLOTS];
};

/* Slots by number (see overlay_runtime_callbacks.cpp for each one's shape). */
enum {
  OVERLAY_CB_DISPATCH_CALL = 0,
  OVERLAY_CB_CHECK_INTERRUPTS = 1,
  OVERLAY_CB_CHECK_INTERRUPTS_AT = 2,
  OVERLAY_CB_ADVANCE_CYCLES = 3,
  OVERLAY_CB_NATIVE_BAD_ENTRY = 16,
  OVERLAY_CB_DEBUG_LAST_STORE_PC = 46,
};

/* Fills the one static table and returns it. */
const OverlayRuntimeCallbacks *overlay_loader_callbacks(void);

/* Table slots 0, 1, 2 and 16: a guest call out of native code (noted before
   and after by the mixed-depth probe), the gated interrupt checks, and the
   report of an entry the function cannot resume. */
void overlay_dispatch_call_probed(CPUState *cpu, u32 target, u32 return_address);
void overlay_ci_wrapper(CPUState *cpu);
void overlay_ci_at_wrapper(CPUState *cpu, u32 resume_pc);
void psx_native_bad_entry(u32 ignored, s32 owner, u32 pc);

#ifdef __cplusplus
}
#endif

#endif
