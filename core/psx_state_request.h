/* The machine's safe point: the interrupt check with a known resume pc,
   outside any exception handler and interpreter run. There the CPU record
   is complete (its pc is the resume address) and every timed module is
   committed, so a state request saves or loads the whole machine there
   (core/safe_point.h). A request sends the next interrupt checks to the
   runtime until one of them is safe. */
#ifndef MORV_CORE_PSX_STATE_REQUEST_H
#define MORV_CORE_PSX_STATE_REQUEST_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Called once at the next safe point with the CPU record (its pc set to the
   resume address) and that address. */
typedef void (*PsxStateRequestFn)(CPUState *ctx, void *user);

#define PSX_STATE_REQUEST_QUEUE 4u

/* The waiting requests in arrival order (slot requests, rewind captures,
   tests). Host work outside the machine state. */
typedef struct PsxStateRequestQueue {
  struct {
    PsxStateRequestFn fn;
    void *user;
  } waiting[PSX_STATE_REQUEST_QUEUE];
  u32 count;
} PsxStateRequestQueue;
extern PsxStateRequestQueue g_psx_state_requests;

/* The requests waiting (the interrupt check reads it). */
static inline u32 psx_state_request_pending(void) {
  return g_psx_state_requests.count;
}

/* Queues one request (up to four wait, run in arrival order); 0 when the
   same function already waits or the queue is full. */
int psx_state_request(PsxStateRequestFn fn, void *user);
/* 1 while a request of that function waits. */
int psx_state_request_waiting(PsxStateRequestFn fn);
/* Drops every waiting request. */
void psx_state_request_cancel(void);

/* The interrupt check's call at a safe point (the request is taken first). */
void psx_safe_point_run(CPUState *ctx, u32 resume_pc);

#ifdef __cplusplus
}
#endif

#endif
