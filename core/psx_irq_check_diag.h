/* Interrupt-check diagnostics: delivery and escape counters and the freeze
   report, outside the machine state. */
#ifndef MORV_CORE_PSX_IRQ_CHECK_DIAG_H
#define MORV_CORE_PSX_IRQ_CHECK_DIAG_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxIrqCheckDiag {
  u64 irq_deliver;          /* interrupts delivered */
  u64 vblank_deliver;       /* of them with VBlank pending */
  u64 cdrom_deliver;        /* of them with the CD-ROM pending */
  u64 sentinel_reach_traps; /* exception-return sentinel dispatched outside a handler */
  u64 async_rfe_fire;       /* returns resumed at an async RFE pc */
} PsxIrqCheckDiag;
extern PsxIrqCheckDiag g_irq_check_diag;

u64 psx_interrupt_total_checks(void);
void psx_get_freeze_diag(u64 *total_checks, u32 *dispatch_count, u32 *in_exception, u64 *cooldown_left,
                         u64 *exception_entries, u64 *reentry_blocks);

#ifdef __cplusplus
}
#endif

#endif
