/* Unsigned monochrome MDEC output of the hand-worked blocks of mdec_blocks
   (their signed samples in ../mdec_blocks/expected.h, worked out by its
   make_expected.py from the public decode description): the 8-bit output is
   each signed sample plus 128, pixel for pixel, and the 4-bit output that
   byte's top nibble, two pixels a byte, the first in the low nibble. All
   blocks go in one decode command each. */
#include "psx.h"

#include "../mdec_blocks/expected.h"

#define MDEC_DATA 0x1F801820u
#define MDEC_CTRL 0x1F801824u
#define BLOCK_COUNT (sizeof kBlocks / sizeof kBlocks[0])

static void send(u32 w) { MMIO32(MDEC_DATA) = w; }
static u32 take(void) { return MMIO32(MDEC_DATA); }

static void setup(void) {
  MMIO32(MDEC_CTRL) = 0x80000000u;
  send(0x40000000u);
  for (int i = 0; i < 16; ++i)
    send(kQuant[4 * i] | (u32)kQuant[4 * i + 1] << 8 | (u32)kQuant[4 * i + 2] << 16 | (u32)kQuant[4 * i + 3] << 24);
  send(0x60000000u);
  for (int i = 0; i < 32; ++i) send(kIdct[2 * i] | (u32)kIdct[2 * i + 1] << 16);
}

static u32 halfword(u32 n) {
  for (u32 b = 0; b < BLOCK_COUNT; ++b) {
    if (n < kBlocks[b].halfwords) return kBlocks[b].rl[n];
    n -= kBlocks[b].halfwords;
  }
  return 0xFE00u;
}

/* Decode command of depth `depth` (0 4-bit, 1 8-bit), unsigned, every block. */
static void decode(u32 depth) {
  u32 total = 0;
  for (u32 b = 0; b < BLOCK_COUNT; ++b) total += kBlocks[b].halfwords;
  const u32 words = (total + 1) / 2;
  send(0x20000000u | depth << 27 | words);
  for (u32 i = 0; i < words; ++i) send(halfword(2 * i) | halfword(2 * i + 1) << 16);
}

static u32 unsigned_byte(const Block *b, int p) { return (u32)(b->samples[p] + 128); }

int main(void) {
  setup();
  decode(1);
  u32 bad8 = 0;
  for (u32 b = 0; b < BLOCK_COUNT; ++b) {
    u32 bad = 0;
    for (int i = 0; i < 16; ++i) {
      const u32 w = take();
      for (int k = 0; k < 4; ++k)
        if (((w >> (8 * k)) & 0xFFu) != unsigned_byte(&kBlocks[b], 4 * i + k)) ++bad;
    }
    if (bad) bios_printf("8-bit %s: %d pixels differ\n", kBlocks[b].name, (int)bad);
    bad8 += bad;
  }
  check_eq("unsigned_8bit_is_signed_plus_128", bad8, 0);
  check_eq("output_ends_8bit", MMIO32(MDEC_CTRL) >> 31, 1);

  decode(0);
  u32 bad4 = 0;
  for (u32 b = 0; b < BLOCK_COUNT; ++b)
    for (int i = 0; i < 8; ++i) {
      const u32 w = take();
      for (int k = 0; k < 8; ++k)
        if (((w >> (4 * k)) & 0xFu) != unsigned_byte(&kBlocks[b], 8 * i + k) >> 4) ++bad4;
    }
  check_eq("unsigned_4bit_is_the_top_nibble", bad4, 0);
  check_eq("output_ends_4bit", MMIO32(MDEC_CTRL) >> 31, 1);
  return test_failures();
}
