/*
 * Holds at most one pending callback until the run reaches a safe point, and loads state sections
 * into the running machine. Filing or cancelling a request changes g_psx_state_request and then
 * has the interrupt check recomputed; psx_safe_point_run takes the request and calls it.
 */
#include "core/machine/safe_point.h"

#include <cstdio>

#include "core/interrupts.h"
#include "core/machine/state.h"
#include "core/psx_cycles.h"
#include "core/psx_irq_check.h"
#include "core/psx_scheduler.h"

/* state: none; the pending request is host work, cleared when taken. */
extern "C" {
u32 g_psx_state_request;
}

namespace {
PsxStateRequestFn s_fn;
void *s_user;

void set_error(char *err, size_t cap, const char *text) {
  if (err && cap) std::snprintf(err, cap, "%s", text);
}
}  // namespace

extern "C" int psx_state_request(PsxStateRequestFn fn, void *user) {
  // A second request while one waits gets 0 and leaves the first in place.
  if (!fn || g_psx_state_request) return 0;
  s_fn = fn;
  s_user = user;
  g_psx_state_request = 1;
  psx_irq_check_sync_slow();
  return 1;
}

extern "C" void psx_state_request_cancel(void) {
  g_psx_state_request = 0;
  s_fn = nullptr;
  s_user = nullptr;
  psx_irq_check_sync_slow();
}

extern "C" void psx_safe_point_run(CPUState *ctx, u32 resume_pc) {
  PsxStateRequestFn fn = s_fn;
  void *user = s_user;
  // Cleared before the call, so the callback can file a new request.
  psx_state_request_cancel();
  if (!fn) return;
  const u32 pc = ctx->pc;
  // The callback sees resume_pc in ctx->pc; a pc it writes itself is overwritten when it returns.
  ctx->pc = resume_pc;
  fn(ctx, user);
  ctx->pc = pc;
}

extern "C" int psx_state_apply_here(CPUState *ctx, const PsxStateBlob *blobs, u32 count, char *err, size_t err_cap) {
  if (!psx_hle_scheduler_enabled()) {
    set_error(err, err_cap, "state load refused: guest threads run on host fibers, whose stacks a state cannot hold");
    return 0;
  }
  const u32 n = psx_state_section_count();
  if (!blobs || count != n) {
    char why[96];
    std::snprintf(why, sizeof why, "state has %u sections, the machine registers %u", count, n);
    set_error(err, err_cap, why);
    return 0;
  }
  // Every blob is checked before the first is applied: if section 3 fails validation, sections 0
  // to 2 have not been applied either.
  for (u32 i = 0; i < n; i++)
    if (!psx_state_section_validate(psx_state_section_at(i), blobs[i].data, blobs[i].len, err, err_cap)) return 0;
  for (u32 i = 0; i < n; i++)
    if (!psx_state_section_apply(psx_state_section_at(i), blobs[i].data, blobs[i].len, err, err_cap)) return 0;
  psx_cycles_resync_after_restore(ctx);
  interrupts_resync_after_restore();
  // Hooks run last, once all sections are applied and the clocks and interrupts resynced.
  for (u32 i = 0; i < n; i++)
    if (void (*after)(void) = psx_state_section_at(i)->after_restore) after();
  return 1;
}

extern "C" int psx_state_load_here(CPUState *ctx, const PsxStateBlob *blobs, u32 count, char *err, size_t err_cap) {
  if (!psx_state_apply_here(ctx, blobs, count, err, err_cap)) return 0;
  psx_scheduler_resume_at(ctx->pc);
}
