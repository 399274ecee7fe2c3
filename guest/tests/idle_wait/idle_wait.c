/* Waiting without doing anything: spinning on a RAM word the VBlank handler
   bumps, and a delay loop that counts a register down across VBlanks. With
   the idle-loop skip on, the machine must end exactly as without it. */
#include "psx.h"
#include "vblank.h"

u32 countdown(u32 passes);

int main(void) {
  vblank_count_start();
  vblank_wait(20);
  check_true("twenty_vblanks_waited", vblank_count() >= 20u);

  /* 3,000,000 passes of at least two cycles span several frames. */
  const u32 before = vblank_count();
  check_eq("countdown_ends_at_zero", countdown(3000000u), 0u);
  check_true("vblanks_during_countdown", vblank_count() - before >= 5u);
  return test_failures();
}
