/* A call to an address where no code was ever generated (zero-filled RAM far
   from the program) reaches the unknown-dispatch path, which stops the run. */
#include "psx.h"

int main(void) {
  check_eq("before_unknown_dispatch", 1u, 1u);
  void (*nowhere)(void) = (void (*)(void))0x80070000u;
  nowhere();
  check_true("unknown_dispatch_stopped_the_run", 0);
  return test_failures();
}
