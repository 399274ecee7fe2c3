/* The machine's safe point: the interrupt check with a known resume pc,
   outside any exception handler and interpreter run. There the CPU record
   is complete (its pc is the resume address) and every timed module is
   committed, so a state request saves or loads the whole machine there.
   A request sends the next interrupt checks to the runtime until one of
   them is safe. */
#ifndef MORV_CORE_SAFE_POINT_H
#define MORV_CORE_SAFE_POINT_H

#include <stddef.h>

#include "core/cpu_state.h"
#include "core/psx_error.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Nonzero while a request waits (the interrupt check reads it). */
extern u32 g_psx_state_request;

/* Called once at the next safe point with the CPU record (its pc set to the
   resume address) and that address. */
typedef void (*PsxStateRequestFn)(CPUState *ctx, void *user);

/* Queues one request (up to four wait, run in arrival order); 0 when the
   same function already waits or the queue is full. */
int psx_state_request(PsxStateRequestFn fn, void *user);
/* 1 while a request of that function waits. */
int psx_state_request_waiting(PsxStateRequestFn fn);
/* Drops every waiting request. */
void psx_state_request_cancel(void);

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

/* The interrupt check's call at a safe point (the request is taken first). */
void psx_safe_point_run(CPUState *ctx, u32 resume_pc);

#ifdef __cplusplus
}
#endif

#endif
