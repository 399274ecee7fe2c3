/* Monochrome MDEC decodes of blocks whose samples expected.h holds, worked
   out by make_expected.py from the public decode description: a DC-only
   block, single AC coefficients at zig-zag positions 1 to 4, 20 and 63 (the
   last without an end marker), a block of quant scale 3 with a negative AC,
   blocks without a quant scale (levels doubled and stored in raster order),
   and the letter A coded both ways. The quantisation table holds a different
   value at almost every position, so a wrong position or scale shows. All
   blocks go in one decode command, as a movie frame does; the output is
   8-bit signed, one byte a sample in row order. */
#include "mdec_feed.h"

int main(void) {
  mdec_setup();
  mdec_decode_blocks(0x2C000000u); /* 8-bit, signed */

  for (u32 b = 0; b < BLOCK_COUNT; ++b) {
    u32 bad = 0, shape = 0;
    for (int i = 0; i < 16; ++i) {
      const u32 w = mdec_take();
      for (int k = 0; k < 4; ++k) {
        const int p = 4 * i + k;
        const s8 got = (s8)(w >> (8 * k));
        if (got != kBlocks[b].samples[p]) ++bad;
        if ((got > 0) != (kLetter[p] != 0)) ++shape;
      }
    }
    check_eq(kBlocks[b].name, bad, 0);
    if (kBlocks[b].shape) check_eq(kBlocks[b].shape, shape, 0);
  }
  check_eq("output_ends", MMIO32(MDEC_CTRL) >> 31, 1);
  return test_failures();
}
