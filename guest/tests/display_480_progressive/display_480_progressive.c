/* GP1(08h) with the 480-line bit (bit 2) but not the interlace bit (bit 5):
   the vertical resolution is 480 only with interlace, so this NTSC range of
   lines 16 to 256 shows 240 lines, VRAM rows 0-239, not 480. The frame
   buffer holds green rows 0-239 above blue rows 240-479, which must not show
   (display.png from make_refs.py). */
#include "gpu_io.h"

int main(void) {
  gp1(0x00000000u);
  gpu_fill(0x00FF00u, 0, 0, 320, 240);   /* green: the picture */
  gpu_fill(0xFF0000u, 0, 240, 320, 240); /* blue: rows 240-479 of a 480-line frame */
  gp1(0x05000000u);                          /* display start (0,0) */
  gp1(0x06000000u | 0xC60u << 12 | 0x260u);  /* 320 pixels */
  gp1(0x07000000u | 0x100u << 10 | 0x010u);  /* lines 16 to 256 */
  gp1(0x08000005u);                          /* 320, 480-line bit, NTSC, no interlace, 15-bit */
  gp1(0x03000000u);                          /* display on */
  check_true("picture_set_up", 1);
  return test_failures();
}
