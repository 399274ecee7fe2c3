/* Interrupt checks and exception delivery: at block edges the pending,
   enabled interrupt enters the guest's own exception handler as the R3000A
   would (EPC, CAUSE, SR), run as a nested dispatch under a set-jump buffer. */
#ifndef MORV_CORE_PSX_IRQ_CHECK_H
#define MORV_CORE_PSX_IRQ_CHECK_H

#include "core/cpu_exception.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_EXC_SENTINEL 0x80000048u

/* The resume addresses the interrupt check shares with the dispatchers:
   where interrupted interpreted code resumes while a dispatcher or a precise
   slice checks interrupts (0: none), the site of that check (dispatcher
   sites 1-6, a precise slice 7). */
typedef struct PsxIrqResume {
  u32 dirty_safe_pc;
  u32 pump_site;
} PsxIrqResume;
extern PsxIrqResume g_irq_resume;

void psx_check_interrupts(CPUState *ctx);
void psx_check_interrupts_at(CPUState *ctx, u32 resume_pc);
void psx_check_interrupts_dispatch_entry(CPUState *ctx, u32 pc);
int psx_interrupts_checked_at_current_cycle(u32 pc);
int psx_interrupt_delivery_needed(CPUState *ctx);

u32 psx_rfe_mark_escape(void);
void psx_rfe_escape_check(CPUState *ctx);
__attribute__((noreturn)) void psx_exception_longjmp(void);
void psx_restore_state_escape(void);
/* A syscall inside a handler resumed a thread: escape reason 2, RFE cleared. */
__attribute__((noreturn)) void psx_irq_escape_thread_switch(void);
/* The escape status waiting for the fiber that entered the handler, taken
   (0 when none or another fiber owns it). */
u32 psx_irq_take_pending_longjmp_for_current(void);
__attribute__((noreturn)) void psx_irq_exception_longjmp_now(u32 status);

u32 psx_last_irq_check_pc(void);
u32 psx_compiled_irq_resume_pc(void);
u64 psx_last_irq_check_cycle(void);
u64 psx_exception_setjmp_epoch(void);
void psx_irq_clear_resume_latches(void);
void psx_irq_arm_compiled_resume_pc(u32 pc);

/* Recomputes when the inline check must call the runtime (idle skip switch). */
void psx_irq_check_sync_slow(void);
/* Links the delivery to the interrupt controller (before interrupts_init),
   whose init and resync then run the reset and the resync here. */
void psx_irq_check_link(void);
void psx_irq_check_reset(void);
void psx_irq_check_resync(void);
void psx_irq_reset_frame_dispatch_count(void);

#ifdef __cplusplus
}
#endif

#endif
