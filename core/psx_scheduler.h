/* The guest run loop and the BIOS-thread scheduler: ChangeThread either as
   an HLE switch that restarts the incoming thread from its TCB (one native
   stack) or with one host fiber per guest thread. */
#ifndef MORV_CORE_PSX_SCHEDULER_H
#define MORV_CORE_PSX_SCHEDULER_H

#include <setjmp.h>
#include <stddef.h>

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_TCB_SIZE 192u
#define PSX_TCB_IN_USE 0x4000u
#define PSX_TCB_FREE 0x1000u
#define PSX_FIBER_SLOTS 32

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

extern jmp_buf g_scheduler_jmpbuf;
extern int g_in_scheduler_run;
extern PsxSchedEscape g_sched_escape;
extern u32 g_sched_return_tcb;
extern int g_sched_top_level_resume;
extern int g_return_to_lobby_req;
extern u32 g_pc0_reason;

void psx_scheduler_run(CPUState *ctx);
__attribute__((noreturn)) void psx_scheduler_escape(u32 kind, u32 target_tcb, u32 resume);
__attribute__((noreturn)) void psx_scheduler_resume_at(u32 pc);
int psx_scheduler_top_level_resume_active(void);
void psx_scheduler_top_level_resume_clear(void);
void psx_request_return_to_lobby(void);
int psx_return_to_lobby_requested(void);
void psx_clear_return_to_lobby(void);
/* The exit PC of the last run (pc of the CPU record when the guest ended). */
u32 psx_scheduler_exit_pc(void);

int psx_is_dispatchable(u32 pc);
int psx_sched_tcb_valid(CPUState *ctx, u32 tcb);
u32 psx_sched_current_tcb(CPUState *ctx);
void psx_sched_set_current_tcb(CPUState *ctx, u32 tcb);
void psx_save_context_to_tcb(CPUState *ctx, u32 tcb, u32 resume_pc);
void psx_sched_save_context(CPUState *ctx, u32 tcb, u32 resume_pc);
u32 psx_restore_context_from_tcb(CPUState *ctx, u32 tcb);

/* Drops the BIOS-thread fibers and the latched options (hle_scheduler,
   fiber_stack_kb): the next use takes them from the run options. */
void psx_scheduler_reset(void);
int psx_hle_scheduler_enabled(void);
/* Stack size of a BIOS-thread fiber (run option fiber_stack_kb, latched). */
size_t psx_fiber_stack_bytes(void);

/* ChangeThread (SYSCALL a0 = 3); the result is psx_syscall's. */
int psx_change_thread(CPUState *ctx, u32 target_tcb);
/* Resumes the current thread from its TCB (or from EPC with none). */
int psx_sched_resume_current(CPUState *ctx);

/* Thread-context ring of TCB saves and restores. */
typedef struct PsxThreadCtxEntry {
  u32 seq, frame, op, tcb, resume, sp, ra, sr, epc;
} PsxThreadCtxEntry;
u32 psx_thread_ctx_ring_seq(void);
const PsxThreadCtxEntry *psx_thread_ctx_ring_at(u32 seq);

#ifdef __cplusplus
}
#endif

#endif
