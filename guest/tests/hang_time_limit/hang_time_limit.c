/* A program that never ends (here: waiting for a pad buffer that nothing
   fills) is stopped at the time limit, and the run is a failure. */
#include "psx.h"

static volatile u8 s_pad[34] = {0xFF};

int main(void) {
  bios_puts("hang: waiting\n");
  while (s_pad[0] == 0xFF) {
  }
  check_true("never_here", 0);
  return test_failures();
}
