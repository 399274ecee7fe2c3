/* How guest code leaves for the run loop (core/psx_scheduler.h): the kinds
   of escape and the long jump into the loop, the loop's resume mode after a
   state load, and the thread-switch mode latched from the run options. */
#ifndef MORV_CORE_PSX_SCHED_ESCAPE_H
#define MORV_CORE_PSX_SCHED_ESCAPE_H

#include <setjmp.h>

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  PSX_ESC_NONE = 0,
  PSX_ESC_SWITCH = 1,
  PSX_ESC_RESUME_AT = 2,
  PSX_ESC_ENDED = 3,
  PSX_ESC_LOBBY = 4,
  PSX_ESC_FATAL = 5,
};

typedef struct PsxSchedEscape {
  u32 kind;
  u32 target_tcb;
  u32 resume;
} PsxSchedEscape;

/* The run loop's side of an escape: where the jump lands, whether a loop
   runs, the escape taken, and whether the loop resumes at a restored pc. */
typedef struct PsxSchedLoop {
  jmp_buf landing;
  int in_run;
  PsxSchedEscape escape;
  int top_level_resume;
} PsxSchedLoop;
extern PsxSchedLoop g_sched_loop;

/* Records the escape and jumps into the run loop. */
__attribute__((noreturn)) void psx_scheduler_escape(u32 kind, u32 target_tcb, u32 resume);
static inline int psx_scheduler_in_run(void) {
  return g_sched_loop.in_run;
}
static inline int psx_scheduler_top_level_resume_active(void) {
  return g_sched_loop.top_level_resume;
}
void psx_scheduler_top_level_resume_clear(void);

/* 1: ChangeThread restarts the incoming thread from its TCB on one native
   stack; 0: one host fiber per guest thread (run option hle_scheduler,
   latched at its first use after psx_sched_escape_reset). */
int psx_hle_scheduler_enabled(void);
/* Drops the latched mode and ends the top-level resume. */
void psx_sched_escape_reset(void);

#ifdef __cplusplus
}
#endif

#endif
