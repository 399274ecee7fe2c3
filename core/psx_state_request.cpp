#include "core/psx_state_request.h"

#include "core/psx_irq_check.h"

/* state: none; the queue is host work, each request dropped when taken. */
extern "C" {
PsxStateRequestQueue g_psx_state_requests;
}

extern "C" int psx_state_request_waiting(PsxStateRequestFn fn) {
  const PsxStateRequestQueue &q = g_psx_state_requests;
  for (u32 i = 0; i < q.count; i++)
    if (q.waiting[i].fn == fn) return 1;
  return 0;
}

extern "C" int psx_state_request(PsxStateRequestFn fn, void *user) {
  PsxStateRequestQueue &q = g_psx_state_requests;
  if (!fn || q.count == PSX_STATE_REQUEST_QUEUE || psx_state_request_waiting(fn)) return 0;
  q.waiting[q.count].fn = fn;
  q.waiting[q.count].user = user;
  q.count++;
  psx_irq_check_sync_slow();
  return 1;
}

extern "C" void psx_state_request_cancel(void) {
  g_psx_state_requests.count = 0;
  psx_irq_check_sync_slow();
}

/* One request at a time leaves the queue before it runs: a load that
   resumes the guest (no return) leaves the later ones for the next point;
   one queued again while it runs waits for the next point too. */
extern "C" void psx_safe_point_run(CPUState *ctx, u32 resume_pc) {
  PsxStateRequestQueue &q = g_psx_state_requests;
  for (u32 n = q.count; n && q.count; n--) {
    const PsxStateRequestFn fn = q.waiting[0].fn;
    void *const user = q.waiting[0].user;
    for (u32 i = 1; i < q.count; i++) q.waiting[i - 1] = q.waiting[i];
    q.count--;
    psx_irq_check_sync_slow();
    const u32 pc = ctx->pc;
    ctx->pc = resume_pc;
    fn(ctx, user);
    ctx->pc = pc;
  }
}
