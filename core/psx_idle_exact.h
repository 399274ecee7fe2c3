/* The exact wait skip of re-simulated frames: while a rollback re-simulates,
   a wait loop (back at the same check PC with nothing stored, no device
   register touched, no device serviced, the same instruction cache and a CPU
   record equal but for at most one register counting down by one) has whole
   passes skipped up to the last one that ends before the next device service
   point. Nothing can change what such a pass observes before that point, so
   the machine then stands exactly where running the passes would have left
   it: no state of its own goes into images or digests. Checks at other PCs
   inside a pass (a loop of several blocks) are allowed. */
#ifndef MORV_CORE_PSX_IDLE_EXACT_H
#define MORV_CORE_PSX_IDLE_EXACT_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 1 while the frames run are re-simulated (the netplay hook). */
int psx_idle_exact_wanted(void);
/* An interrupt check at `pc` that found nothing pending. */
void psx_idle_exact_note_check(CPUState *ctx, u32 pc);
/* Drops the candidate (boot, state loads). */
void psx_idle_exact_forget(void);
/* Whole passes skipped since boot (diagnostics). */
u64 psx_idle_exact_skipped_passes(void);

#ifdef __cplusplus
}
#endif

#endif
