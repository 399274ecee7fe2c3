/* A call to an address where no code was ever generated and that is no RAM
   the interpreter could run (expansion region 1, nothing mapped there)
   reaches the unknown-dispatch path, which stops the run. Zero-filled RAM
   above the program is no such address: it is interpreted as code. */
#include "psx.h"

int main(void) {
  check_eq("before_unknown_dispatch", 1u, 1u);
  void (*nowhere)(void) = (void (*)(void))0x1F700000u;
  nowhere();
  check_true("unknown_dispatch_stopped_the_run", 0);
  return test_failures();
}
