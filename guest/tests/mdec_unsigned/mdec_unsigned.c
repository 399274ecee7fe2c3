/* Unsigned monochrome MDEC output of the hand-worked blocks of mdec_blocks
   (their signed samples in ../mdec_blocks/expected.h, worked out by its
   make_expected.py from the public decode description): the 8-bit output is
   each signed sample plus 128, pixel for pixel, and the 4-bit output that
   byte's top nibble, two pixels a byte, the first in the low nibble. All
   blocks go in one decode command each. */
#include "../mdec_blocks/mdec_feed.h"

static u32 unsigned_byte(const Block *b, int p) { return (u32)(b->samples[p] + 128); }

int main(void) {
  mdec_setup();
  mdec_decode_blocks(0x28000000u); /* 8-bit, unsigned */
  u32 bad8 = 0;
  for (u32 b = 0; b < BLOCK_COUNT; ++b) {
    u32 bad = 0;
    for (int i = 0; i < 16; ++i) {
      const u32 w = mdec_take();
      for (int k = 0; k < 4; ++k)
        if (((w >> (8 * k)) & 0xFFu) != unsigned_byte(&kBlocks[b], 4 * i + k)) ++bad;
    }
    if (bad) bios_printf("8-bit %s: %d pixels differ\n", kBlocks[b].name, (int)bad);
    bad8 += bad;
  }
  check_eq("unsigned_8bit_is_signed_plus_128", bad8, 0);
  check_eq("output_ends_8bit", MMIO32(MDEC_CTRL) >> 31, 1);

  mdec_decode_blocks(0x20000000u); /* 4-bit, unsigned */
  u32 bad4 = 0;
  for (u32 b = 0; b < BLOCK_COUNT; ++b)
    for (int i = 0; i < 8; ++i) {
      const u32 w = mdec_take();
      for (int k = 0; k < 8; ++k)
        if (((w >> (4 * k)) & 0xFu) != unsigned_byte(&kBlocks[b], 8 * i + k) >> 4) ++bad4;
    }
  check_eq("unsigned_4bit_is_the_top_nibble", bad4, 0);
  check_eq("output_ends_4bit", MMIO32(MDEC_CTRL) >> 31, 1);
  return test_failures();
}
