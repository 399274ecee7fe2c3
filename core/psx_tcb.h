/* The guest kernel's thread control blocks as they lie in RAM: the TCB
   table (its base at 0x110, its size at 0x114) and the process control
   block (at 0x108) whose first word names the running thread's TCB. */
#ifndef MORV_CORE_PSX_TCB_H
#define MORV_CORE_PSX_TCB_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_TCB_SIZE 192u
#define PSX_TCB_IN_USE 0x4000u
#define PSX_TCB_FREE 0x1000u

/* 1 when tcb is the start of an entry of the TCB table. */
int psx_sched_tcb_valid(CPUState *ctx, u32 tcb);
/* The running thread's TCB (0 without a process control block). */
u32 psx_sched_current_tcb(CPUState *ctx);
void psx_sched_set_current_tcb(CPUState *ctx, u32 tcb);

#ifdef __cplusplus
}
#endif

#endif
