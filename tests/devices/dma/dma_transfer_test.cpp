// Channel engines: ordering-table clear word by word, GPU block and burst
// transfers with their busy time, SPU and MDEC transfers through the real
// devices, the expansion channel, cancels and the start-length limit.
#include <vector>

#include "dma_fixture.h"

using namespace dmatest;

namespace {

// One start of channel 6 with the RAM it must leave behind. The test pre-fills the addresses in
// words, starts the channel with madr, count and control, then compares RAM with the listed
// values.
struct OtcCase {
  const char *name;
  u32 madr;
  u32 count;
  u32 control;
  // Rows list the start address first and the end marker last, because the test takes the last
  // entry as the lowest word and looks for overruns 4 bytes under it.
  std::vector<std::pair<u32, u32>> words;  // address, value
};

// Each entry links to the one 4 bytes below it; the lowest holds 0xFFFFFF.
const OtcCase kOtcCases[] = {
    {"single entry", 0x1000, 1, 0x11000002, {{0x1000, 0x00FFFFFF}}},
    {"three entries", 0x1000, 3, 0x11000002, {{0x1000, 0x000FFC}, {0xFFC, 0x000FF8}, {0xFF8, 0x00FFFFFF}}},
    {"KSEG0 address, four entries",
     0x8012300C,
     4,
     0x11000002,
     {{0x12300C, 0x123008}, {0x123008, 0x123004}, {0x123004, 0x123000}, {0x123000, 0x00FFFFFF}}},
    {"direction, mode and step bits ignored", 0x2008, 2, 0x01000601, {{0x2008, 0x2004}, {0x2004, 0x00FFFFFF}}},
    {"wraps below address 0", 0x4, 3, 0x11000002, {{0x4, 0x0}, {0x0, 0xFFFFFC}, {0x1FFFFC, 0x00FFFFFF}}},
};

TEST_F(DmaMachine, OrderingTableClearWordByWord) {
  enable(6);
  for (const OtcCase &c : kOtcCases) {
    // Stale fill makes a skipped word show up, since no row expects 0xDEADBEEF.
    for (const auto &[a, v] : c.words) poke(a, 0xDEADBEEF);
    // For the wrapping row the last entry is 0x1FFFFC, so the guard word goes to 0x1FFFF8.
    const u32 below = c.words.back().first - 4;
    poke(below, 0x12345678);
    start(6, c.madr, c.count, c.control);
    for (const auto &[a, v] : c.words) EXPECT_EQ(ram(a), v) << c.name << " at " << std::hex << a;
    // A table ending at address 0 has no word under it: the subtraction would wrap to 0xFFFFFFFC.
    if (c.words.back().first != 0) {
      EXPECT_EQ(ram(below), 0x12345678u) << c.name;
    }
    // The clear leaves the address register at its start value, cut to 24 bits: 0x8012300C reads
    // back as 0x12300C.
    EXPECT_EQ(dma_read(madr(6)), c.madr & 0xFFFFFFu) << c.name;
    EXPECT_FALSE(busy(6)) << c.name;
  }
}

// A count of 0 stands for 0x10000 entries. From 0x0FFFFC the lowest entry is 0xFFFF * 4 = 0x3FFFC
// bytes down, at 0xC0000; checking both ends and the word under the table pins the exact length.
TEST_F(DmaMachine, OrderingTableClearOfZeroCountWrites64KWords) {
  enable(6);
  const u32 top = 0x0FFFFC, bottom = top - 0xFFFF * 4;
  poke(bottom - 4, 0x12345678);
  start(6, top, 0, 0x11000002);
  EXPECT_EQ(ram(top), top - 4);
  EXPECT_EQ(ram(bottom + 4), bottom);
  EXPECT_EQ(ram(bottom), 0x00FFFFFFu);
  EXPECT_EQ(ram(bottom - 4), 0x12345678u);
}

// GP0(02h) fill: colour 24-bit, position and size; x in steps of 16 pixels.
void put_fill(u32 a, u32 bgr, u32 x, u32 y, u32 w, u32 h) {
  // The three words are consecutive so that a 3-word transfer from a sends one whole command.
  // Position (32, 16) packs to 0x00100020.
  poke(a, 0x02000000u | bgr);
  poke(a + 4, (y << 16) | x);
  poke(a + 8, (h << 16) | w);
}

// Data and time are separate for this channel: the start call moves the words and steps the
// address, while the busy bit stays set until one cycle per word has been advanced.
TEST_F(DmaMachine, GpuBurstReachesGp0AndStaysBusyOneCyclePerWord) {
  enable(2);
  put_fill(0x3000, 0x0000FF, 32, 16, 16, 2);  // red
  start(2, 0x3000, 3, 0x01000001);
  // Words moved at the start: the fill is in VRAM already.
  EXPECT_EQ(gpu_vram_peek(32, 16), 0x001Fu);
  // The last filled pixel is (32 + 16 - 1, 16 + 2 - 1), and x = 48 is the first one outside the
  // fill.
  EXPECT_EQ(gpu_vram_peek(47, 17), 0x001Fu);
  EXPECT_EQ(gpu_vram_peek(48, 16), 0u);
  EXPECT_EQ(dma_read(madr(2)), 0x300Cu);
  dma_advance(2);
  EXPECT_TRUE(busy(2));
  dma_advance(1);
  EXPECT_FALSE(busy(2));
}

// The interrupt belongs to the end of the busy time, not to the moment the words move, so it must
// still be absent after 15 of the 16 cycles.
TEST_F(DmaMachine, GpuBurstOfSixteenWordsIsBusySixteenCycles) {
  enable(2);
  irq_enable(1u << 2);
  start(2, 0x3000, 16, 0x01000001);
  dma_advance(15);
  EXPECT_TRUE(busy(2));
  EXPECT_FALSE(irq3());
  dma_advance(1);
  EXPECT_FALSE(busy(2));
  EXPECT_TRUE(irq3());
  // Bits 31 and 23 are the master flag and master enable; bits 26 and 18 are the flag and enable
  // of channel 2 (24 + 2 and 16 + 2).
  EXPECT_EQ(dma_read(kDicr), 0x84840000u);
}

// In burst mode a count of 0 means 0x10000 words, so the address moves on by 0x40000 bytes and the
// next event is 0x10000 cycles away.
TEST_F(DmaMachine, BurstCountZeroMoves64KWords) {
  enable(2);
  const u64 before = gpu_get_gp0_count();
  start(2, 0x10000, 0, 0x01000001);
  EXPECT_EQ(gpu_get_gp0_count() - before, 0x10000u);
  EXPECT_EQ(dma_read(madr(2)), 0x50000u);
  EXPECT_EQ(dma_cycles_to_internal_event(), 0x10000u);
}

// Block mode multiplies the two halves of the count register, so 0 * 5 is no words at all, unlike
// a burst count of 0. The address still reads back without its segment and low two bits:
// 0x80003002 becomes 0x3000.
TEST_F(DmaMachine, GpuBlockWithZeroProductCompletesAtOnce) {
  enable(2);
  const u64 before = gpu_get_gp0_count();
  start(2, 0x80003002, 5u << 16, 0x01000201);  // lo 0, hi 5
  EXPECT_EQ(gpu_get_gp0_count(), before);
  EXPECT_FALSE(busy(2));
  EXPECT_EQ(dma_read(madr(2)), 0x3000u);
}

TEST_F(DmaMachine, GpuTowardsRamOutsideBlockModeCompletesWithoutMoving) {
  enable(2);
  // The marker would be overwritten if the channel stored even one word.
  poke(0x3000, 0xCAFEF00D);
  start(2, 0x3000, 4, 0x01000000);  // burst, GPU to RAM
  EXPECT_FALSE(busy(2));
  EXPECT_EQ(ram(0x3000), 0xCAFEF00Du);
  EXPECT_EQ(dma_read(madr(2)), 0x3000u);
}

// Sends eight 16-bit pixels as four words and reads them back. The low half of a word is the left
// pixel, so 0x7FFF0001 puts 0x0001 at x = 100 and 0x7FFF at x = 101.
TEST_F(DmaMachine, VramRoundTripThroughBlockTransfers) {
  enable(2);
  // CPU-to-VRAM copy of a 4 x 2 rectangle at (100, 50): command by GP0, pixels by DMA.
  const u32 pixels[4] = {0x7FFF0001, 0x03E07C00, 0x00010002, 0x12345678};
  for (u32 i = 0; i < 4; i++) poke(0x5000 + 4 * i, pixels[i]);
  gpu_write_gp0(0xA0000000);
  gpu_write_gp0((50u << 16) | 100u);
  gpu_write_gp0((2u << 16) | 4u);
  start(2, 0x5000, (2u << 16) | 2u, 0x01000201);  // 2 blocks of 2 words
  // Four words need four cycles; the channel has to be idle before it is started again for the
  // read.
  dma_advance(4);
  EXPECT_EQ(gpu_vram_peek(100, 50), 0x0001u);
  EXPECT_EQ(gpu_vram_peek(101, 50), 0x7FFFu);
  EXPECT_EQ(gpu_vram_peek(103, 51), 0x1234u);
  // VRAM-to-CPU copy read back with a block transfer towards RAM.
  gpu_write_gp0(0xC0000000);
  gpu_write_gp0((50u << 16) | 100u);
  gpu_write_gp0((2u << 16) | 4u);
  // One block of 4 words carries the same total as the 2 by 2 upload. Control bit 0 is clear,
  // which turns the direction towards RAM.
  start(2, 0x6000, (1u << 16) | 4u, 0x01000200);
  for (u32 i = 0; i < 4; i++) EXPECT_EQ(ram(0x6000 + 4 * i), pixels[i]) << i;
  EXPECT_EQ(dma_read(madr(2)), 0x6010u);
}

constexpr u32 kSpuTransferAddress = 0x1F801DA6u;

TEST_F(DmaMachine, SpuUploadAndReadBack) {
  enable(4);
  // Every byte of a word depends on i, so a swapped, repeated or missing word is noticed.
  for (u32 i = 0; i < 16; i++) poke(0x7000 + 4 * i, 0x01010101u * i + 0x80000000u);
  // The SPU address register counts in units of 8 bytes, so byte address 0x1000 is written as
  // 0x200.
  spu_write(kSpuTransferAddress, 0x1000 / 8);
  start(4, 0x7000, (1u << 16) | 16u, 0x01000201);
  u8 back[64];
  // Read before any cycle is advanced: the words reach SPU RAM at the start, and only the busy bit
  // waits.
  ASSERT_EQ(spu_ram_peek(0x1000, back, 64), 64u);
  for (u32 i = 0; i < 16; i++) {
    u32 w;
    memcpy(&w, back + 4 * i, 4);
    EXPECT_EQ(w, 0x01010101u * i + 0x80000000u) << i;
  }
  EXPECT_EQ(dma_read(madr(4)), 0x7040u);
  // 48 cycles per word.
  dma_advance(16 * 48 - 1);
  EXPECT_TRUE(busy(4));
  dma_advance(1);
  EXPECT_FALSE(busy(4));

  // The address is set again so that the read begins where the upload began.
  spu_write(kSpuTransferAddress, 0x1000 / 8);
  start(4, 0x8000, (1u << 16) | 16u, 0x01000200);
  for (u32 i = 0; i < 16; i++) EXPECT_EQ(ram(0x8000 + 4 * i), 0x01010101u * i + 0x80000000u) << i;
}

// 4096 blocks of 16 words are 65536 words, and 65536 * 48 = 3145728 cycles, reported as one event
// at the end.
TEST_F(DmaMachine, SpuTransferOf64KWordsIsBusy3145728Cycles) {
  enable(4);
  start(4, 0x10000, (4096u << 16) | 16u, 0x01000201);
  EXPECT_EQ(dma_cycles_to_internal_event(), 3145728u);
  dma_advance(3145727);
  EXPECT_TRUE(busy(4));
  dma_advance(1);
  EXPECT_FALSE(busy(4));
}

/* MDEC set up as a game does: quantisation (all 8) and the standard IDCT table. */
void mdec_setup() {
  static const u16 kStdIdct[64] = {
      0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x5A82, 0x7D8A, 0x6A6D, 0x471C, 0x18F8, 0xE707,
      0xB8E3, 0x9592, 0x8275, 0x7641, 0x30FB, 0xCF04, 0x89BE, 0x89BE, 0xCF04, 0x30FB, 0x7641, 0x6A6D, 0xE707,
      0x8275, 0xB8E3, 0x471C, 0x7D8A, 0x18F8, 0x9592, 0x5A82, 0xA57D, 0xA57D, 0x5A82, 0x5A82, 0xA57D, 0xA57D,
      0x5A82, 0x471C, 0x8275, 0x18F8, 0x6A6D, 0x9592, 0xE707, 0x7D8A, 0xB8E3, 0x30FB, 0x89BE, 0x7641, 0xCF04,
      0xCF04, 0x7641, 0x89BE, 0x30FB, 0x18F8, 0xB8E3, 0x6A6D, 0x8275, 0x7D8A, 0x9592, 0x471C, 0xE707};
  mdec_write(0x1F801824, 0x80000000);
  mdec_write(0x1F801824, 0x60000000);  // data-in and data-out requests on
  // Starts the quantisation table load; the 16 words after it supply 64 bytes, each 8.
  mdec_write(0x1F801820, 0x40000000);
  for (int i = 0; i < 16; i++) mdec_write(0x1F801820, 0x08080808);
  mdec_write(0x1F801820, 0x60000000);
  // The entry with the lower index goes in the low half, so i = 4 sends 0x6A6D7D8A. The cast keeps
  // the shift unsigned, as a u16 would be promoted to int and could reach its sign bit.
  for (int i = 0; i < 32; i++) mdec_write(0x1F801820, kStdIdct[2 * i] | u32(kStdIdct[2 * i + 1]) << 16);
}

// An 8-bit monochrome block with only DC 100 (quant scale 1, so 800 with
// Q[0] = 8) decodes to 100 everywhere: 0xE4 per unsigned byte (100 XOR 0x80).
void queue_mono_dc_block(u32 a) {
  // Decode command for 8-bit output with one data word to follow.
  poke(a, 0x28000001);
  // The low half 0x0464 is scale 1 in the upper 6 bits and DC 0x64 = 100 in the lower 10; the high
  // half 0xFE00 ends the block.
  poke(a + 4, 0xFE000464);
}

// The MDEC channels move words as time passes, so the next event is the next word, 1 cycle away
// going in and 14 coming out.
TEST_F(DmaMachine, MdecInOneCyclePerWordAndOutFourteen) {
  enable(0);
  enable(1);
  irq_enable(3);
  mdec_setup();
  queue_mono_dc_block(0x9000);
  start(0, 0x9000, (1u << 16) | 2u, 0x01000201);
  EXPECT_EQ(dma_cycles_to_internal_event(), 1u);
  dma_advance(1);
  EXPECT_TRUE(busy(0));
  dma_advance(1);
  EXPECT_FALSE(busy(0));
  EXPECT_EQ(dma_read(madr(0)), 0x9008u);
  EXPECT_TRUE(irq3());

  for (u32 i = 0; i < 16; i++) poke(0xA000 + 4 * i, 0);
  start(1, 0xA000, (1u << 16) | 16u, 0x01000200);
  EXPECT_EQ(dma_cycles_to_internal_event(), 14u);
  // 223 cycles pay for 15 words (210) with 13 left over, so index 14 is written and index 15 still
  // holds the zero stored earlier.
  dma_advance(16 * 14 - 1);
  EXPECT_TRUE(busy(1));
  EXPECT_EQ(ram(0xA000 + 4 * 14), 0xE4E4E4E4u);
  EXPECT_EQ(ram(0xA000 + 4 * 15), 0u);
  dma_advance(1);
  EXPECT_FALSE(busy(1));
  for (u32 i = 0; i < 16; i++) EXPECT_EQ(ram(0xA000 + 4 * i), 0xE4E4E4E4u) << i;
  EXPECT_EQ(dma_read(madr(1)), 0xA040u);
  // Flags 24 and 25 are both set because channel 0 was not acknowledged in between.
  EXPECT_EQ(dma_read(kDicr), 0x83830000u);
}

TEST_F(DmaMachine, MdecOutCreditOfHundredCyclesMovesSevenWords) {
  enable(0);
  enable(1);
  mdec_setup();
  queue_mono_dc_block(0x9000);
  start(0, 0x9000, (1u << 16) | 2u, 0x01000201);
  // Both input words must have gone in before the output channel has a block to fetch.
  dma_advance(2);
  start(1, 0xA000, (1u << 16) | 16u, 0x01000200);
  dma_advance(100);
  DmaDebugState st;
  dma_debug_get_state(&st);
  EXPECT_EQ(st.ch[1].active, 1u);
  // 100 = 7 * 14 + 2: seven of the 16 words moved, nine remain, and the 2 spare cycles are kept
  // towards the next word.
  EXPECT_EQ(st.ch[1].remaining_words, 9u);
  EXPECT_EQ(st.ch[1].cycles_accum, 2u);
  EXPECT_EQ(dma_read(madr(1)), 0xA000u + 7 * 4);
}

// The start itself is accepted and the channel shows busy; the first advance then ends it with
// flag and interrupt, leaving the address where it was.
TEST_F(DmaMachine, MdecWrongDirectionCompletesAtFirstAdvance) {
  enable(0);
  enable(1);
  irq_enable(3);
  mdec_setup();
  start(0, 0x9000, 2, 0x01000000);  // channel 0 towards RAM
  EXPECT_TRUE(busy(0));
  EXPECT_EQ(dma_cycles_to_internal_event(), 1u);
  dma_advance(1);
  EXPECT_FALSE(busy(0));
  EXPECT_EQ(dma_read(madr(0)), 0x9000u);
  EXPECT_TRUE(irq3());
  start(1, 0x9000, 2, 0x01000001);  // channel 1 towards the MDEC
  dma_advance(1);
  EXPECT_FALSE(busy(1));
  EXPECT_EQ(dma_read(kDicr) & 0x7F000000u, 0x03000000u);
}

TEST_F(DmaMachine, CancelStopsSilentlyAndKeepsMovedWords) {
  enable(0);
  enable(1);
  irq_enable(3);
  mdec_setup();
  queue_mono_dc_block(0x9000);
  start(0, 0x9000, (1u << 16) | 2u, 0x01000201);
  dma_advance(2);
  // The interrupt and flag of channel 0 are cleared first, so that anything seen later could only
  // come from the cancelled channel.
  ack_irq3();
  dma_write(kDicr, dma_read(kDicr));  // acknowledge flag 24
  for (u32 i = 0; i < 16; i++) poke(0xA000 + 4 * i, 0);
  start(1, 0xA000, (1u << 16) | 16u, 0x01000200);
  dma_advance(14 * 3);
  // Writing the control register without bit 24 cancels after three words, so offset 8 is filled
  // and offset 12 is not.
  dma_write(chcr(1), 0x00000200);
  // Longer than the 13 * 14 = 182 cycles the rest would have needed, so a transfer still running
  // would be caught.
  dma_advance(14 * 20);
  EXPECT_EQ(ram(0xA000 + 8), 0xE4E4E4E4u);
  EXPECT_EQ(ram(0xA000 + 12), 0u);
  EXPECT_EQ(dma_read(kDicr) & 0xFF000000u, 0u);
  EXPECT_FALSE(irq3());
  // This value means that no channel has an event pending.
  EXPECT_EQ(dma_cycles_to_internal_event(), 0xFFFFFFFFu);
}

// 0x1000 * 0x100 words are 4 MiB. The start moves nothing and keeps its address, yet still
// completes with an interrupt.
TEST_F(DmaMachine, BlockStartAboveTwoMebibytesMovesNothing) {
  enable(2);
  irq_enable(1u << 2);
  const u64 before = gpu_get_gp0_count();
  start(2, 0x1000, (0x1000u << 16) | 0x100u, 0x01000201);  // 0x100000 words
  EXPECT_EQ(gpu_get_gp0_count(), before);
  EXPECT_EQ(dma_read(madr(2)), 0x1000u);
  EXPECT_FALSE(busy(2));
  EXPECT_TRUE(irq3());
}

// Reads from the port give 0. Stepping down from 0xB004 for two words ends at 0xAFFC, and stepping
// up from 0xB000 for one ends at 0xB004.
TEST_F(DmaMachine, ExpansionChannel) {
  enable(5);
  poke(0xB000, 0x11111111);
  poke(0xB004, 0x22222222);
  start(5, 0xB004, 2, 0x01000002);  // port to RAM, stepping down
  EXPECT_EQ(ram(0xB004), 0u);
  EXPECT_EQ(ram(0xB000), 0u);
  EXPECT_EQ(dma_read(madr(5)), 0xAFFCu);
  poke(0xB000, 0x33333333);
  start(5, 0xB000, 1, 0x01000001);  // RAM to port: read and dropped
  EXPECT_EQ(ram(0xB000), 0x33333333u);
  EXPECT_EQ(dma_read(madr(5)), 0xB004u);
  EXPECT_FALSE(busy(5));
}

TEST_F(DmaMachine, CdromTowardsTheDriveStopsWithoutCompletion) {
  enable(3);
  irq_enable(1u << 3);
  start(3, 0xC000, 4, 0x11000001);
  // Bits 24 and 28 are cleared and the direction bit stays, but no completion flag or interrupt
  // follows.
  EXPECT_EQ(dma_read(chcr(3)), 0x00000001u);
  EXPECT_EQ(dma_read(kDicr) & 0x7F000000u, 0u);
  EXPECT_FALSE(irq3());
}

}  // namespace
