/* A 320 x 480 interlaced 15-bit picture whose vertical range starts 8 lines
   above the first visible line (NTSC: lines 8 to 264 against 16 to 256). By
   the GPU documentation the lines before line 16 are not shown, so the
   screen begins 8 lines of each field, 16 VRAM lines, into the frame buffer
   and shows 480 lines of it: VRAM rows 16-495. The frame buffer holds red
   rows 0-15 and white rows 496-511, which must not show, and green rows
   16-255 above blue rows 256-495 (display.png from make_refs.py). */
#include "gpu_io.h"

int main(void) {
  gp1(0x00000000u);
  gpu_fill(0x0000FFu, 0, 0, 320, 16);   /* red: hidden above */
  gpu_fill(0x00FF00u, 0, 16, 320, 240); /* green */
  gpu_fill(0xFF0000u, 0, 256, 320, 240); /* blue */
  gpu_fill(0xFFFFFFu, 0, 496, 320, 16); /* white: hidden below */
  gp1(0x05000000u);                          /* display start (0,0) */
  gp1(0x06000000u | 0xC60u << 12 | 0x260u);  /* 320 pixels */
  gp1(0x07000000u | 0x108u << 10 | 0x008u);  /* lines 8 to 264 */
  gp1(0x08000025u);                          /* 320 x 480, NTSC, interlaced, 15-bit */
  gp1(0x03000000u);                          /* display on */
  check_true("picture_set_up", 1);
  return test_failures();
}
