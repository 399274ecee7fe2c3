#include "core/psx_sched_escape.h"

#include "core/run_options.h"

/* transient (settled at every safe point): g_sched_loop.escape.
   host run loop: g_sched_loop.landing and in_run; the resume mode
   top_level_resume is set by every state load.
   configuration: s_hle. */
extern "C" {
PsxSchedLoop g_sched_loop;
}

namespace {
int s_hle = -1; /* -1 unread, 0 fibers, 1 HLE */
}  // namespace

extern "C" void psx_scheduler_escape(u32 kind, u32 target_tcb, u32 resume) {
  g_sched_loop.escape = PsxSchedEscape{kind, target_tcb, resume};
  longjmp(g_sched_loop.landing, 1);
}

extern "C" void psx_scheduler_top_level_resume_clear(void) {
  g_sched_loop.top_level_resume = 0;
}

extern "C" int psx_hle_scheduler_enabled(void) {
  if (s_hle < 0) s_hle = psx_run_options()->hle_scheduler ? 1 : 0;
  return s_hle;
}

extern "C" void psx_sched_escape_reset(void) {
  s_hle = -1;
  g_sched_loop.top_level_resume = 0;
}
