/* ADD with signed overflow stops the run with the overflow note naming the
   faulting instruction; the non-trapping forms wrap silently. */
#include "psx.h"

u32 wrap_no_trap(void);
u32 do_overflow(void);

int main(void) {
  /* ADDU: 0xFFFFFFFE, ADDIU: 0x80000000, SUBU: 0x7FFFFFFF; then -2 + 0x7FFFFFFF and
     0x7FFFFFFD + (-2^31) do not overflow: 0xFFFFFFFD */
  check_eq("addu_addiu_subu_wrap", wrap_no_trap(), 0xFFFFFFFDu);
  tty_puts("trap_overflow: raising\n");
  do_overflow();
  check_true("overflow_stopped_the_run", 0);
  return test_failures();
}
