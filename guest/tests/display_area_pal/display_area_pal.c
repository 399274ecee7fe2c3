/* A 15-bit PAL picture of 320 x 264 pixels: 2560 clocks (624 to 3184) at 8
   clocks a pixel, (2560 / 8 + 2) rounded down to a multiple of 4, by the 264
   lines 31 to 295 (Y2 - Y1). The screen shows VRAM rows 0-131 red and
   132-263 green of columns 0-319, and neither the blue columns 320-399 right
   of them nor the white rows 264-287 below (display.png from make_refs.py). */
#include "gpu_io.h"

int main(void) {
  gp1(0x00000000u);
  gpu_fill(0x0000FFu, 0, 0, 320, 132);   /* red */
  gpu_fill(0x00FF00u, 0, 132, 320, 132); /* green */
  gpu_fill(0xFFFFFFu, 0, 264, 320, 24);  /* white: below the picture */
  gpu_fill(0xFF0000u, 320, 0, 80, 288);  /* blue: right of it */
  gp1(0x05000000u);                         /* display start (0,0) */
  gp1(0x06000000u | 3184u << 12 | 624u);    /* 320 pixels */
  gp1(0x07000000u | 0x127u << 10 | 0x01Fu); /* lines 31 to 295 */
  gp1(0x08000009u);                         /* 320 wide, PAL, 15-bit */
  gp1(0x03000000u);                         /* display on */
  check_true("picture_set_up", 1);
  return test_failures();
}
