/* The interrupt-context ring: one record per delivery of the interrupt
   check, its entry state and what the handler left. Diagnostics only,
   outside the machine state. */
#ifndef MORV_CORE_PSX_IRQ_CTX_H
#define MORV_CORE_PSX_IRQ_CTX_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_IRQCTX_RING 4096u
/* The game word recorded with each delivery (physical RAM address). */
#define PSX_IRQCTX_PROBE_ADDR 0x00079D44u

typedef struct PsxIrqCtxRecord {
  u64 seq, cycle;
  u32 frame, istat, imask, sr, probe, cd_dma, vblank;
  s32 dma_depth;
  u32 resume_pc, epc, exit_pc, reason, same_thr, restored;
  u32 v0_exit, v0_saved, v1_exit, v1_saved, ra_exit, ra_saved;
  u32 restore_reentries, sp, dirty_site, spare;
} PsxIrqCtxRecord;

/* Record seq sits in slot seq % PSX_IRQCTX_RING; seq counts them. */
typedef struct PsxIrqCtxLog {
  PsxIrqCtxRecord ring[PSX_IRQCTX_RING];
  u64 seq;
} PsxIrqCtxLog;

const PsxIrqCtxLog *psx_irqctx_log(void);

/* A delivery's entry: ctx before the SR push (sr given), the resume PC and
   the EPC written. Its sequence number. */
u64 psx_irqctx_enter(const CPUState *ctx, u32 sr, u32 resume_pc, u32 epc);
/* The same delivery after its handler: ctx's registers as the handler left
   them (before any restore), the pc it ended at, the escape reason, the
   thread and restore verdicts, the registers saved at entry and the
   handler's restarts. */
void psx_irqctx_exit(u64 seq, const CPUState *ctx, u32 exit_pc, u32 reason, u32 same_thread, u32 restored,
                     const u32 *saved_gpr, u32 restarts);

#ifdef __cplusplus
}
#endif

#endif
