/* The MDEC set up for the blocks of expected.h and fed them through the data
   port: reset, the quantisation table (luma, copied to chroma) and the IDCT
   table, then one decode command over every block, FE00h-padded to whole
   words. Shared by the programs that decode those blocks. */
#ifndef GUEST_MDEC_FEED_H
#define GUEST_MDEC_FEED_H

#include "psx.h"

#include "expected.h"

#define MDEC_DATA 0x1F801820u
#define MDEC_CTRL 0x1F801824u
#define BLOCK_COUNT (sizeof kBlocks / sizeof kBlocks[0])

static inline void mdec_send(u32 w) { MMIO32(MDEC_DATA) = w; }
static inline u32 mdec_take(void) { return MMIO32(MDEC_DATA); }

static inline void mdec_setup(void) {
  MMIO32(MDEC_CTRL) = 0x80000000u;
  mdec_send(0x40000000u);
  for (int i = 0; i < 16; ++i)
    mdec_send(kQuant[4 * i] | (u32)kQuant[4 * i + 1] << 8 | (u32)kQuant[4 * i + 2] << 16 |
              (u32)kQuant[4 * i + 3] << 24);
  mdec_send(0x60000000u);
  for (int i = 0; i < 32; ++i) mdec_send(kIdct[2 * i] | (u32)kIdct[2 * i + 1] << 16);
}

/* Halfword n of the blocks one after another, FE00h padding past the end. */
static inline u32 mdec_block_halfword(u32 n) {
  for (u32 b = 0; b < BLOCK_COUNT; ++b) {
    if (n < kBlocks[b].halfwords) return kBlocks[b].rl[n];
    n -= kBlocks[b].halfwords;
  }
  return 0xFE00u;
}

/* The decode command `command` (its word count added) over all blocks. */
static inline void mdec_decode_blocks(u32 command) {
  u32 total = 0;
  for (u32 b = 0; b < BLOCK_COUNT; ++b) total += kBlocks[b].halfwords;
  const u32 words = (total + 1) / 2;
  mdec_send(command | words);
  for (u32 i = 0; i < words; ++i) mdec_send(mdec_block_halfword(2 * i) | mdec_block_halfword(2 * i + 1) << 16);
}

#endif
