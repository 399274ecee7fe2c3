/* Guest side of the overlay benchmark. The host leaves a mailbox at
   0x801F0000: mode, overlay function address, count. Modes: 0 nothing,
   1 count calls of the game's bench_tiny, 2 count calls of the overlay's
   copy, 3 the game's bench_work(count), 4 the overlay's bench_work(count).
   The result goes back to the fourth word. */
#include "psx.h"

u32 bench_tiny(u32 x);
u32 bench_work(u32 n);

int main(void) {
  volatile u32 *box = (volatile u32 *)0x801F0000u;
  const u32 mode = box[0], n = box[2];
  u32 (*volatile fn)(u32) = (u32 (*)(u32))box[1];
  u32 (*volatile tiny)(u32) = bench_tiny;
  u32 r = 0;
  if (mode == 1)
    for (u32 i = 0; i < n; i++) r = tiny(r);
  else if (mode == 2)
    for (u32 i = 0; i < n; i++) r = fn(r);
  else if (mode == 3)
    r = bench_work(n);
  else if (mode == 4)
    r = fn(n);
  box[3] = r;
  return 0;
}
