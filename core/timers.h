/* Root counters: three 16-bit counters at 0x1F801100 + 16n with count, mode
   and target, raising interrupt lines 4, 5 and 6. */
#ifndef MORV_CORE_TIMERS_H
#define MORV_CORE_TIMERS_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

void timers_init(void);
u32 timers_read(u32 address);
void timers_write(u32 address, u32 value);
void timers_advance(u32 cycles);
/* Cycles to the earliest interrupt of the counters whose bit 4+n is in mask. */
u32 timers_cycles_to_irq(u32 irq_mask);
void timers_get_snapshot(u16 count[3], u32 mode[3], u16 target[3], u32 toggle[3], u32 frac[3]);
void timers_set_snapshot(const u16 count[3], const u32 mode[3], const u16 target[3], const u32 toggle[3],
                         const u32 frac[3]);

#ifdef __cplusplus
}
#endif

#endif
