/* Speed program, drawing: every frame clears the screen and draws a fan of
   flat and shaded triangles that turns a little, then waits for the next
   VBlank by polling the interrupt status, for ever. */
#include "bench_gpu.h"

int main(void) {
  gpu_setup();
  MMIO32(I_MASK) = 0;
  MMIO32(I_STAT) = 0;
  for (u32 frame = 0;; frame++) {
    fill(0, 0, 320, 240, 0x00202020u);
    for (int i = 0; i < 48; i++) {
      const int a = (int)((frame + (u32)i * 13u) % 160u);
      const int x = 16 + a, y = 20 + (i * 4) % 200;
      triangle(0x000000FFu + ((u32)i << 11), x, y, x + 24, y + 6, x + 8, y + 20);
      shaded(0x00FF0000u, 300 - a, y, 0x0000FF00u, 290 - a, y + 18, 0x000000FFu, 310 - a, y + 12);
    }
    while (!(MMIO32(I_STAT) & 1u)) {
    }
    MMIO32(I_STAT) = ~1u;
  }
}
