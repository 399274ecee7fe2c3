/* Monochrome MDEC decodes of blocks whose samples expected.h holds, worked
   out by make_expected.py from the public decode description: a DC-only
   block, single AC coefficients at zig-zag positions 1 to 4, 20 and 63 (the
   last without an end marker), a block of quant scale 3 with a negative AC,
   blocks without a quant scale (levels doubled and stored in raster order),
   and the letter A coded both ways. The quantisation table holds a different
   value at almost every position, so a wrong position or scale shows. All
   blocks go in one decode command, as a movie frame does; the output is
   8-bit signed, one byte a sample in row order. */
#include "psx.h"

#include "expected.h"

#define MDEC_DATA 0x1F801820u
#define MDEC_CTRL 0x1F801824u
#define BLOCK_COUNT (sizeof kBlocks / sizeof kBlocks[0])

static void send(u32 w) { MMIO32(MDEC_DATA) = w; }
static u32 take(void) { return MMIO32(MDEC_DATA); }

static void setup(void) {
  MMIO32(MDEC_CTRL) = 0x80000000u;
  send(0x40000000u); /* luma table, copied to chroma */
  for (int i = 0; i < 16; ++i)
    send(kQuant[4 * i] | (u32)kQuant[4 * i + 1] << 8 | (u32)kQuant[4 * i + 2] << 16 | (u32)kQuant[4 * i + 3] << 24);
  send(0x60000000u);
  for (int i = 0; i < 32; ++i) send(kIdct[2 * i] | (u32)kIdct[2 * i + 1] << 16);
}

/* Halfword n of the blocks one after another, FE00h padding past the end. */
static u32 halfword(u32 n) {
  for (u32 b = 0; b < BLOCK_COUNT; ++b) {
    if (n < kBlocks[b].halfwords) return kBlocks[b].rl[n];
    n -= kBlocks[b].halfwords;
  }
  return 0xFE00u;
}

int main(void) {
  setup();
  u32 total = 0;
  for (u32 b = 0; b < BLOCK_COUNT; ++b) total += kBlocks[b].halfwords;
  const u32 words = (total + 1) / 2;
  send(0x2C000000u | words); /* 8-bit, signed */
  for (u32 i = 0; i < words; ++i) send(halfword(2 * i) | halfword(2 * i + 1) << 16);

  for (u32 b = 0; b < BLOCK_COUNT; ++b) {
    u32 bad = 0, shape = 0;
    for (int i = 0; i < 16; ++i) {
      const u32 w = take();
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
