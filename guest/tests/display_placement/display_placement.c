/* A 24-bit PAL picture of the console's full-screen size: 320 pixels
   (624 to 3184, 2560 clocks at 8 a pixel) by 264 lines (31 to 295, the 132
   lines either side of line 163). The screen shows those 264 lines and
   nothing else: VRAM rows 0-131 red, 132-263 green, and not the white rows
   264-287 below them. Filled in 15-bit, each 24-bit pixel takes its bytes
   from the halfwords of the band's colour (display.png from make_refs.py). */
#include "gpu_io.h"

int main(void) {
  gp1(0x00000000u);
  gpu_fill(0x0000FFu, 0, 0, 480, 132);   /* red */
  gpu_fill(0x00FF00u, 0, 132, 480, 132); /* green */
  gpu_fill(0xFFFFFFu, 0, 264, 480, 24);  /* white: below the picture */
  gp1(0x05000000u);                          /* display start (0,0) */
  gp1(0x06000000u | 3184u << 12 | 624u);     /* 320 pixels */
  gp1(0x07000000u | 0x127u << 10 | 0x01Fu);  /* lines 31 to 295 */
  gp1(0x08000019u);                          /* 320 x 264, PAL, 24-bit */
  gp1(0x03000000u);                          /* display on */
  check_true("picture_set_up", 1);
  return test_failures();
}
