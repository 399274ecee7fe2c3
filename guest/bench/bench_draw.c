/* Speed program, drawing: clears the screen and draws a fan of flat and
   shaded triangles that turns a little every pass, for ever. */
#include "bench_gpu.h"

int main(void) {
  gpu_setup();
  for (u32 pass = 0;; pass++) {
    fill(0, 0, 320, 240, 0x00202020u);
    for (int i = 0; i < 24; i++) {
      const int a = (int)((pass + (u32)i * 13u) % 160u);
      const int x = 16 + a, y = 20 + (i * 8) % 200;
      triangle(0x000000FFu + ((u32)i << 11), x, y, x + 24, y + 6, x + 8, y + 20);
      shaded(0x00FF0000u, 300 - a, y, 0x0000FF00u, 290 - a, y + 18, 0x000000FFu, 310 - a, y + 12);
    }
  }
}
