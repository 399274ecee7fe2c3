/* After a mode write the counter reads 0 for 2 cycles: the first cycle after
   the write does not count. Counter 2 on the system clock, its count read
   right after the write from cached code through the uncached window. The
   write restarts the counter in the store's memory stage; the read's own
   time then passes, an on-die register load after a non-load (its issue
   cycle, 3 wait cycles and 2 with no load pending: 6), less the held cycle:
   5. Each instruction between them adds a cycle (7 and 9 with 2 and 4).
   The second pass runs with the code in the cache. */
#include "psx.h"

u32 read_after_mode(u32 mode);
u32 read_after_mode_gap2(u32 mode);
u32 read_after_mode_gap4(u32 mode);

int main(void) {
  u32 v[3];
  for (int pass = 0; pass < 2; pass++) {
    v[0] = read_after_mode(0);
    v[1] = read_after_mode_gap2(0);
    v[2] = read_after_mode_gap4(0);
  }
  check_eq("read_right_after", v[0], 5u);
  check_eq("read_two_later", v[1], 7u);
  check_eq("read_four_later", v[2], 9u);
  return test_failures();
}
