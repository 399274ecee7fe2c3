/* Waiting without doing anything: spinning on a RAM word the VBlank handler
   bumps, and a delay loop that counts a register down across VBlanks. With
   the idle-loop skip on, the machine must end exactly as without it. */
#include "psx.h"

u32 countdown(u32 passes);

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

  for (u32 i = 0; i < 20; i++) {
    const u32 before = s_vblanks;
    while (s_vblanks == before) {
    }
  }
  check_true("twenty_vblanks_waited", s_vblanks >= 20u);

  /* 3,000,000 passes of at least two cycles span several frames. */
  const u32 before = s_vblanks;
  check_eq("countdown_ends_at_zero", countdown(3000000u), 0u);
  check_true("vblanks_during_countdown", s_vblanks - before >= 5u);
  return test_failures();
}
