/* A misaligned LW stops the run with the address-error note: BadVaddr is the
   faulting address, the PC the load. LWL/LWR never trap. */
#include "psx.h"

u32 do_misaligned_load(void);
u32 unaligned_ok(void);

int main(void) {
  MMIO32(0x80100000u) = 0x33221100u;
  MMIO32(0x80100004u) = 0x77665544u;
  check_eq("lwr_lwl_pair_at_odd_address", unaligned_ok(), 0x55443322u);
  tty_puts("trap_misaligned: raising\n");
  do_misaligned_load();
  check_true("misaligned_stopped_the_run", 0);
  return test_failures();
}
