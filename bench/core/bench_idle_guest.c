/* A guest that does nothing but wait: 1200 VBlanks, each awaited by spinning
   on a RAM word its VBlank handler bumps. */
#include "psx.h"
#include "vblank.h"

#define FRAMES 1200u

int main(void) {
  vblank_count_start();
  vblank_wait(FRAMES);
  check_true("bench_waited", vblank_count() >= FRAMES);
  return test_failures();
}
