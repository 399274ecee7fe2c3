/* Frame waits for programs that only wait: the kernel's VBlank event bumps a
   RAM counter, and a wait spins on that word (the polling loop the idle-loop
   skip recognises). Include it from one source file of a program. */
#ifndef GUEST_VBLANK_H
#define GUEST_VBLANK_H

#include "psx.h"

static volatile u32 s_vblanks;

static inline void vblank_count_tick(void) {
  s_vblanks++;
}

/* Counting on: the VBlank event opened and enabled, VBlank the only source
   the interrupt mask lets through. */
static inline void vblank_count_start(void) {
  bios_enter_critical_section();
  const u32 ev = bios_open_event(0xF2000003u, 0x0002u, 0x1000u, vblank_count_tick);
  bios_enable_event(ev);
  MMIO32(I_STAT) = 0;
  MMIO32(I_MASK) = 1u;
  bios_exit_critical_section();
}

static inline u32 vblank_count(void) {
  return s_vblanks;
}

/* Spins until the next VBlank, `frames` times. */
static inline void vblank_wait(u32 frames) {
  for (u32 i = 0; i < frames; i++) {
    const u32 before = s_vblanks;
    while (s_vblanks == before) {
    }
  }
}

#endif
