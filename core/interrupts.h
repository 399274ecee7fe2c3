/* Interrupt controller: I_STAT (0x1F801070) and I_MASK (0x1F801074) with the
   CAUSE.IP2 mirror, and the two clocks that are no device of their own: the
   VBlank clock (one VBlank per frame length) and the SPU sample clock (one
   boundary per 768 cycles while SPUCNT bit 6 is set, driving the machine's SPU
   clock).
   Lines: 0 VBlank, 1 GPU, 2 CD-ROM, 3 DMA, 4-6 root counters, 7 SIO0, 8 SIO1,
   9 SPU, 10 PIO. */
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

#define PSX_SPU_SAMPLE_CYCLES 768u

/* I_STAT AND I_MASK (bits 0..10), kept with every change of either register. */
extern u32 g_psx_irq_pending;

/* The CPU's exception delivery as the controller reaches it; the machine
   links it (psx_irq_check_link) before the controller's init. Reset with the
   controller's init and resynced with its resync after a load; told when the
   pending set changes (or another switch its inline check reads), asked
   whether a handler runs, told at each VBlank raise. */
typedef struct PsxIrqCpuLink {
  void (*reset)(void);
  void (*resync)(void);
  void (*pending_changed)(void);
  int (*in_exception)(void);
  void (*vblank_raised)(void);
} PsxIrqCpuLink;
void interrupts_link_cpu(const PsxIrqCpuLink *link);
/* 1 while the linked CPU runs an exception handler (0 with none linked). */
int interrupts_cpu_in_exception(void);
/* Tells the linked CPU that a switch its inline interrupt check reads has
   changed, so it recomputes when that check must call the runtime. */
void interrupts_cpu_sync_slow(void);

void interrupts_init(void);
void interrupts_resync_after_restore(void);
/* Sets I_STAT bit `line` (lines above 10 set nothing) and refreshes IP2. */
void psx_irq_raise(u32 line, u32 source);
void psx_irq_refresh_cause_ip2(void);
void psx_irq_set_cause_ptr(u32 *cause);
/* The SPU clock run at every sample boundary and after every VBlank (the
   machine registers its own; NULL: none). */
void psx_set_midframe_audio_pump(void (*pump)(void));

u32 interrupts_get_i_stat(void);
u32 interrupts_get_i_mask(void);
/* Guest writes: I_STAT acknowledges the bits written as 0; I_MASK replaces bits 0..10. */
void interrupts_write_i_stat(u32 value);
void interrupts_write_i_mask(u32 value);

/* VBlank clock */
u32 interrupts_cycles_to_vblank(void);
u32 interrupts_get_cycles_since_vblank(void);
void interrupts_set_cycles_since_vblank(u32 cycles);
void interrupts_advance_cycles(u32 n);
void interrupts_service_scheduled_events(void);
void interrupts_note_sio_progress(void);

/* SPU sample clock */
u32 psx_spu_sample_event_cycles_to_next(void);
void psx_spu_sample_event_service(void);

/* Cycles to the nearest event that can raise an enabled interrupt. */
u32 cycles_to_next_event(void);

#ifdef __cplusplus
}
#endif

#endif
