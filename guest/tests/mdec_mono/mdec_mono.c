/* Monochrome MDEC decodes read back through the data port. Expected values
   are worked out by the decode algorithm of the MDEC documentation: quant 8
   everywhere and the standard IDCT table; a block of DC 100 and AC 40 at
   zigzag position 1 (horizontal) decodes to the rows 107 106 104 101 99 96 94
   93, the same AC at position 2 (vertical) to those values down the columns.
   Unsigned output adds 128. 8-bit output is one byte a pixel in row order;
   4-bit output keeps each byte's top nibble, two pixels a byte, the first in
   the low nibble. FE00h padding after the last block starts no block. */
#include "psx.h"

#define MDEC_DATA 0x1F801820u
#define MDEC_CTRL 0x1F801824u

static const u16 kIdct[64] = {
    0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x7D8A, 0x6A6D, 0x471C, 0x18F8, 0xE707,
    0xB8E3, 0x9592, 0x8275, 0x7641, 0x30FB, 0xCF04, 0x89BE, 0x89BE, 0xCF04, 0x30FB, 0x7641, 0x6A6D, 0xE707,
    0x8275, 0xB8E3, 0x471C, 0x7D8A, 0x18F8, 0x9592, 0x5A82, 0xA57D, 0xA57D, 0x5A82, 0x5A82, 0xA57D, 0xA57D,
    0x5A82, 0x471C, 0x8275, 0x18F8, 0x6A6D, 0x9592, 0xE707, 0x7D8A, 0xB8E3, 0x30FB, 0x89BE, 0x7641, 0xCF04,
    0xCF04, 0x7641, 0x89BE, 0x30FB, 0x18F8, 0xB8E3, 0x6A6D, 0x8275, 0x7D8A, 0x9592, 0x471C, 0xE707};
/* Block 1: DC 100 (scale 1), AC 40 run 0, end. Block 2: DC 100, AC 40 run 1, end, padding. */
static const u32 kBlocks[4] = {0x00280464u, 0xFE000000u, 0x04280464u, 0xFE00FE00u};
static const u8 kRow[8] = {107, 106, 104, 101, 99, 96, 94, 93};

static void send(u32 w) { MMIO32(MDEC_DATA) = w; }
static u32 take(void) { return MMIO32(MDEC_DATA); }

static void setup(void) {
  MMIO32(MDEC_CTRL) = 0x80000000u;
  send(0x40000000u);
  for (int i = 0; i < 16; ++i) send(0x08080808u);
  send(0x60000000u);
  for (int i = 0; i < 32; ++i) send(kIdct[2 * i] | (u32)kIdct[2 * i + 1] << 16);
}

static void decode(u32 depth) {
  send(0x20000000u | depth << 27 | 4u);
  for (int i = 0; i < 4; ++i) send(kBlocks[i]);
}

/* Unsigned sample of block b (0 horizontal, 1 vertical) at (x, y). */
static u32 sample(int b, int x, int y) { return 128u + kRow[b ? y : x]; }

static void check_8bit(void) {
  decode(1);
  u32 bad = 0;
  for (int b = 0; b < 2; ++b)
    for (int i = 0; i < 16; ++i) {
      const u32 w = take();
      for (int k = 0; k < 4; ++k) {
        const int p = 4 * i + k;
        if (((w >> (8 * k)) & 255) != sample(b, p % 8, p / 8)) ++bad;
      }
    }
  check_eq("mono8_blocks_decoded", bad, 0);
  check_eq("mono8_output_ends", MMIO32(MDEC_CTRL) >> 31, 1);
}

static void check_4bit(void) {
  decode(0);
  u32 bad = 0;
  for (int b = 0; b < 2; ++b)
    for (int i = 0; i < 8; ++i) {
      const u32 w = take();
      for (int k = 0; k < 8; ++k) {
        const int p = 8 * i + k;
        if (((w >> (4 * k)) & 15) != sample(b, p % 8, p / 8) >> 4) ++bad;
      }
    }
  check_eq("mono4_blocks_decoded", bad, 0);
  check_eq("mono4_output_ends", MMIO32(MDEC_CTRL) >> 31, 1);
}

int main(void) {
  setup();
  check_8bit();
  check_4bit();
  return test_failures();
}
