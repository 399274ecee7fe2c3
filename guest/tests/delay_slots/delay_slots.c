/* Branch and load delay slots, worked out from the R3000A pipeline rules. */
#include "psx.h"

u32 ld_next_sees_old(volatile u32 *p);
u32 ld_second_sees_new(volatile u32 *p);
u32 ld_slot_write_wins(volatile u32 *p);
u32 ld_branch_sees_old(volatile u32 *p);
u32 br_taken_runs_slot(void);
u32 br_not_taken_runs_slot(void);
u32 br_cond_before_slot(void);
u32 bltzal_links_untaken(void);
u32 jalr_links_rd(void);
u32 jal_slot_before_callee(u32 a);

/* Differs from the 7 and 9 expected below, so a result tells the loaded word from another register
   value. */
static volatile u32 s_word = 0x1234u;

int main(void) {
  check_eq("load_delay_next_sees_old", ld_next_sees_old(&s_word), 7u);
  check_eq("load_delay_second_sees_new", ld_second_sees_new(&s_word), 0x1234u);
  /* A delay-slot write to the load's target register cancels the load, so 0x1234 must not appear. */
  check_eq("load_delay_slot_write_wins", ld_slot_write_wins(&s_word), 9u);
  check_eq("load_delay_branch_sees_old", ld_branch_sees_old(&s_word), 1u);
  check_eq("branch_taken_runs_delay_slot", br_taken_runs_slot(), 1u);
  check_eq("branch_untaken_runs_delay_slot", br_not_taken_runs_slot(), 11u);
  /* The branch compares registers before its slot runs, so a slot write cannot change the
     direction. */
  check_eq("branch_condition_before_slot", br_cond_before_slot(), 6u);
  /* The link register is written whether or not the branch is taken. */
  check_eq("bltzal_links_when_untaken", bltzal_links_untaken(), 1u);
  check_eq("jalr_links_rd", jalr_links_rd(), 1u);
  check_eq("jal_delay_slot_before_callee", jal_slot_before_callee(20), 42u);
  return test_failures();
}
