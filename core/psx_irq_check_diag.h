/* Interrupt-check diagnostics: delivery and escape counters and the freeze
   report, outside the machine state. */
#ifndef MORV_CORE_PSX_IRQ_CHECK_DIAG_H
#define MORV_CORE_PSX_IRQ_CHECK_DIAG_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

extern u64 g_irq_deliver_count;
extern u64 g_vblank_deliver_count;
extern u64 g_cdrom_deliver_count;
extern u64 g_sentinel_reach_traps;
extern u32 g_sentinel_reach_async;
extern u64 g_async_rfe_fire_count;

u64 psx_interrupt_total_checks(void);
void psx_get_freeze_diag(u64 *total_checks, u32 *dispatch_count, u32 *in_exception, u64 *cooldown_left,
                         u64 *exception_entries, u64 *reentry_blocks);

#ifdef __cplusplus
}
#endif

#endif
