#include "core/psx_state_request.h"

#include "core/psx_irq_check.h"

/* state: none; the pending request is host work, cleared when taken. */
extern "C" {
u32 g_psx_state_request;
}

namespace {
/* Waiting requests in arrival order (slot requests, rewind captures, tests). */
constexpr u32 kQueue = 4;
struct Request {
  PsxStateRequestFn fn;
  void *user;
};
Request s_queue[kQueue];
u32 s_queued;

void sync_flag() {
  g_psx_state_request = s_queued ? 1u : 0u;
  psx_irq_check_sync_slow();
}
}  // namespace

extern "C" int psx_state_request_waiting(PsxStateRequestFn fn) {
  for (u32 i = 0; i < s_queued; i++)
    if (s_queue[i].fn == fn) return 1;
  return 0;
}

extern "C" int psx_state_request(PsxStateRequestFn fn, void *user) {
  if (!fn || s_queued == kQueue || psx_state_request_waiting(fn)) return 0;
  s_queue[s_queued++] = Request{fn, user};
  sync_flag();
  return 1;
}

extern "C" void psx_state_request_cancel(void) {
  s_queued = 0;
  sync_flag();
}

/* One request at a time leaves the queue before it runs: a load that
   resumes the guest (no return) leaves the later ones for the next point;
   one queued again while it runs waits for the next point too. */
extern "C" void psx_safe_point_run(CPUState *ctx, u32 resume_pc) {
  for (u32 n = s_queued; n && s_queued; n--) {
    const Request r = s_queue[0];
    for (u32 i = 1; i < s_queued; i++) s_queue[i - 1] = s_queue[i];
    s_queued--;
    sync_flag();
    const u32 pc = ctx->pc;
    ctx->pc = resume_pc;
    r.fn(ctx, r.user);
    ctx->pc = pc;
  }
}
