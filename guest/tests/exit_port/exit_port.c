/* The test exit port ends the run with the stored code, at the store: the
   break after it never runs. Lines ended by a lone carriage return are lines
   of their own on the TTY. */
#include "psx.h"

void exit_through_port(u32 code);

int main(void) {
  bios_puts("cr: first\rcr: second\r\ncr: third\r");
  check_eq("before_exit", 1u, 1u);
  exit_through_port(5);
  check_true("exit_stopped_the_run", 0);
  return test_failures();
}
