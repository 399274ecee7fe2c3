/* A guest that does nothing but wait: 1200 VBlanks, each awaited by spinning
   on a RAM word its VBlank handler bumps. */
#include "psx.h"

#define FRAMES 1200u

static volatile u32 s_vblanks;

static void on_vblank(void) {
  s_vblanks++;
}

int main(void) {
  bios_enter_critical_section();
  const u32 ev = bios_open_event(0xF2000003u, 0x0002u, 0x1000u, on_vblank);
  bios_enable_event(ev);
  MMIO32(I_STAT) = 0;
  MMIO32(I_MASK) = 1u;
  bios_exit_critical_section();
  for (u32 i = 0; i < FRAMES; i++) {
    const u32 before = s_vblanks;
    while (s_vblanks == before) {
    }
  }
  check_true("bench_waited", s_vblanks >= FRAMES);
  return test_failures();
}
