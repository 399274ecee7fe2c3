/* The guest run loop and the BIOS-thread scheduler: ChangeThread either as
   an HLE switch that restarts the incoming thread from its TCB (one native
   stack) or with one host fiber per guest thread. */
#ifndef MORV_CORE_PSX_SCHEDULER_H
#define MORV_CORE_PSX_SCHEDULER_H

#include <stddef.h>

#include "core/cpu_state.h"
#include "core/psx_sched_escape.h"
#include "core/psx_tcb.h"
#include "core/psx_tcb_context.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_FIBER_SLOTS 32

/* Why the last guest step left pc 0: 1 ChangeThread to the running thread,
   2 back on a fiber after a switch, 3 a critical-section call, 4 an
   unresolved dispatch, 0 since the last start or resume. */
u32 psx_pc0_reason(void);
void psx_pc0_reason_set(u32 reason);

void psx_scheduler_run(CPUState *ctx);
__attribute__((noreturn)) void psx_scheduler_resume_at(u32 pc);
void psx_request_return_to_lobby(void);
int psx_return_to_lobby_requested(void);
void psx_clear_return_to_lobby(void);
/* The exit PC of the last run (pc of the CPU record when the guest ended). */
u32 psx_scheduler_exit_pc(void);

int psx_is_dispatchable(u32 pc);

/* Drops the BIOS-thread fibers and the latched options (hle_scheduler,
   fiber_stack_kb): the next use takes them from the run options. */
void psx_scheduler_reset(void);
/* Stack size of a BIOS-thread fiber (run option fiber_stack_kb, latched). */
size_t psx_fiber_stack_bytes(void);

/* ChangeThread (SYSCALL a0 = 3); the result is psx_syscall's. */
int psx_change_thread(CPUState *ctx, u32 target_tcb);
/* Resumes the current thread from its TCB (or from EPC with none). */
int psx_sched_resume_current(CPUState *ctx);

#ifdef __cplusplus
}
#endif

#endif
