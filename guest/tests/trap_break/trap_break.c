/* BREAK stops the run with the break note: its address and its code field. */
#include "psx.h"

void do_break(void);

int main(void) {
  check_eq("before_break", 1u, 1u);
  do_break();
  check_true("break_stopped_the_run", 0);
  return test_failures();
}
