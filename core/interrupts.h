/* Interrupt controller: I_STAT (0x1F801070) and I_MASK (0x1F801074) with the
   CAUSE.IP2 mirror. Lines: 0 VBlank, 1 GPU, 2 CD-ROM, 3 DMA, 4-6 root counters,
   7 SIO0, 8 SIO1, 9 SPU, 10 PIO. */
#ifndef MORV_CORE_INTERRUPTS_H
#define MORV_CORE_INTERRUPTS_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  PSX_IRQ_VBLANK = 0,
  PSX_IRQ_GPU = 1,
  PSX_IRQ_CDROM = 2,
  PSX_IRQ_DMA = 3,
  PSX_IRQ_TIMER0 = 4,
  PSX_IRQ_TIMER1 = 5,
  PSX_IRQ_TIMER2 = 6,
  PSX_IRQ_SIO0 = 7,
  PSX_IRQ_SIO1 = 8,
  PSX_IRQ_SPU = 9,
  PSX_IRQ_PIO = 10,
};

void interrupts_init(void);
/* Sets I_STAT bit `line` (lines above 10 set nothing) and refreshes IP2. */
void psx_irq_raise(u32 line, u32 source);
void psx_irq_refresh_cause_ip2(void);
void psx_irq_set_cause_ptr(u32 *cause);

u32 interrupts_get_i_stat(void);
u32 interrupts_get_i_mask(void);
/* Guest writes: I_STAT acknowledges the bits written as 0; I_MASK replaces bits 0..10. */
void interrupts_write_i_stat(u32 value);
void interrupts_write_i_mask(u32 value);

#ifdef __cplusplus
}
#endif

#endif
