/* A thread's CPU context in its TCB: saved there as ChangeThread and the
   exception entry leave a thread, restored from it as they resume one, with
   a ring of the saves and restores for the diagnostics. */
#ifndef MORV_CORE_PSX_TCB_CONTEXT_H
#define MORV_CORE_PSX_TCB_CONTEXT_H

#include "core/psx_tcb.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Saves the registers, HI/LO, SR (its interrupt stack pushed) and CAUSE with
   the resume pc; a resume pc that is the exception sentinel stops the run. */
void psx_save_context_to_tcb(CPUState *ctx, u32 tcb, u32 resume_pc);
void psx_sched_save_context(CPUState *ctx, u32 tcb, u32 resume_pc);
/* The reverse; returns the resume pc (also left in k0). */
u32 psx_restore_context_from_tcb(CPUState *ctx, u32 tcb);
/* Clears the ring. */
void psx_tcb_context_reset(void);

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
