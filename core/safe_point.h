/* Saving and loading the whole machine at its safe point (requested through
   core/psx_state_request.h): every registered section's state applied and
   the machine resynchronised. */
#ifndef MORV_CORE_SAFE_POINT_H
#define MORV_CORE_SAFE_POINT_H

#include <stddef.h>

#include "core/cpu_state.h"
#include "core/psx_error.h"
#include "core/psx_state_request.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Every registered section's bytes, in registry order. */
typedef struct PsxStateBlob {
  const void *data;
  size_t len;
} PsxStateBlob;

/* Inside a request: validates one blob per registered section (registry
   order), applies them all, resynchronises (cycles, interrupts, then each
   section's after_restore) and resumes the guest at the restored pc through
   the run loop; does not return then (a long jump: the caller keeps nothing
   that needs a destructor on its stack). Returns 0 with a reason, the machine
   untouched, when a blob is refused, the count differs, or host fibers run
   the guest threads (their host stacks cannot be restored). */
int psx_state_load_here(CPUState *ctx, const PsxStateBlob *blobs, u32 count, PsxError *err);
/* The same without the resume: returns 1 once every blob is applied and the
   machine resynchronised. The guest must then go on at ctx->pc
   (psx_scheduler_resume_at), unless the blobs were saved at this very point. */
int psx_state_apply_here(CPUState *ctx, const PsxStateBlob *blobs, u32 count, PsxError *err);
/* psx_state_apply_here for blobs that every section's validate has just
   passed (a decoded image): applies them without checking them again. */
int psx_state_apply_validated(CPUState *ctx, const PsxStateBlob *blobs, u32 count, PsxError *err);

#ifdef __cplusplus
}
#endif

#endif
