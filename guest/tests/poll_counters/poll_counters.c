/* Poll loops that give up: each polls a value that never comes (a RAM word
   left zero, an interrupt status bit no device raises) and ends by its
   counter, in the forms compilers give such loops. Skipped passes or not,
   each ends at exactly the pass its counter ends it. */
#include "psx.h"

u32 poll_down_beqz(u32 n, volatile u32 *p);
u32 poll_up_beq(u32 limit, volatile u32 *p);
u32 poll_down_bltz(u32 n, volatile u32 *p);
u32 poll_back_bgtz(u32 n, volatile u32 *p);
u32 poll_up_bltz(u32 start, volatile u32 *p);
u32 poll_back_bne(u32 limit, volatile u32 *p);

static volatile u32 s_never = 0;

int main(void) {
  volatile u32 *i_stat = (volatile u32 *)0x1F801070u;
  check_eq("down_to_zero_at_head", poll_down_beqz(100000u, &s_never), 0u);
  check_eq("up_by_four_to_limit", poll_up_beq(400000u, &s_never), 400000u);
  /* 99999 - 2 * 50000: the first value below zero. */
  check_eq("down_by_two_below_zero", poll_down_bltz(99999u, &s_never), 0xFFFFFFFFu);
  /* The branch sees 100000 - 3 * 33334 = -2, its delay slot subtracts 3 more. */
  check_eq("back_while_positive_by_three", poll_back_bgtz(100000u, &s_never), 0xFFFFFFFBu);
  /* 65536 passes up to the sign bit; nothing raises the PIO interrupt. */
  check_eq("up_past_the_sign_bit", poll_up_bltz(0x7FFF0000u, i_stat), 0x80000000u);
  check_eq("back_until_limit", poll_back_bne(100000u, &s_never), 100000u);
  return test_failures();
}
