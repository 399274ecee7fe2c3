// DMA registers: reset values, channel blocks, DPCR enables, the DICR write
// rule with its computed master flag and interrupt edge, byte stores, and the
// scheduler queries. Expected values follow the public DMA register layout.
#include "devices/dma_hooks.h"
#include "dma_fixture.h"

using namespace dmatest;

namespace {

TEST_F(DmaMachine, ResetValuesAndDisabledStart) {
  EXPECT_EQ(dma_read(kDpcr), 0x07654321u);
  EXPECT_EQ(dma_read(kDicr), 0u);
  // No enable bit 4n+3 is set at reset: a start only stores CHCR.
  poke(0x1000, 0x11111111);
  start(6, 0x1000, 1, 0x11000002);
  EXPECT_EQ(ram(0x1000), 0x11111111u);
  EXPECT_EQ(dma_read(chcr(6)), 0x11000002u);
  // Enabling the channel later starts it; enabling it again starts nothing.
  enable(6);
  EXPECT_EQ(ram(0x1000), 0x00FFFFFFu);
  EXPECT_FALSE(busy(6));
  poke(0x1000, 0x11111111);
  enable(6);
  EXPECT_EQ(ram(0x1000), 0x11111111u);
}

// MADR keeps bits 0-23, BCR all 32, CHCR bits 0-1, 8-10, 16-18, 20-22, 24
// and 28-30; channel 6's CHCR only 24, 28 and 30, with bit 1 reading 1.
TEST_F(DmaMachine, ChannelRegistersKeepTheConsolesBitsAndTheFourthWordReadsZero) {
  for (u32 n = 0; n < 7; n++) {
    dma_write(madr(n), 0xFF801FF0u | n);
    dma_write(bcr(n), 0xABCD0000u | n);
    dma_write(chcr(n), 0xEEFEF7F4u | n);  // bit 24 clear: stored, cancels nothing
    dma_write(madr(n) + 0xC, 0x12345678u);
  }
  for (u32 n = 0; n < 7; n++) {
    EXPECT_EQ(dma_read(madr(n)), 0x00801FF0u | n) << n;
    EXPECT_EQ(dma_read(bcr(n)), 0xABCD0000u | n) << n;
    EXPECT_EQ(dma_read(chcr(n)), n == 6 ? 0x40000002u : (0x60760700u | (n & 3u))) << n;
    EXPECT_EQ(dma_read(madr(n) + 0xC), 0u) << n;
  }
}

TEST_F(DmaMachine, UnmappedAddressesAreOpenBus) {
  const u64 reads = g_io_openbus_reads, writes = g_io_openbus_writes;
  dma_write(0x1F8010F8u, 0xFFFFFFFFu);
  EXPECT_EQ(dma_read(0x1F8010F8u), 0u);
  EXPECT_EQ(dma_read(0x1F8010FCu), 0u);
  EXPECT_EQ(dma_read(0x1F801082u), 0u);  // not a multiple of 4
  EXPECT_EQ(g_io_openbus_reads - reads, 3u);
  EXPECT_EQ(g_io_openbus_writes - writes, 1u);
  // The per-channel zero word is no open-bus access.
  EXPECT_EQ(dma_read(0x1F80108Cu), 0u);
  EXPECT_EQ(g_io_openbus_reads - reads, 3u);
}

// Bit 31 = b15 | (b23 & any of b24-30); enables 16-22 are not in the formula.
struct DicrCase {
  const char *name;
  u32 before;        // written first (with I_STAT acknowledged afterwards)
  u32 write;         // then this
  u32 expect;        // DICR read back
  bool raises_irq3;  // by the second write
};

const DicrCase kDicrCases[] = {
    {"bits 7-14 are not writable", 0, 0x00007FFFu, 0x0000007Fu, false},
    {"force bit raises at once", 0, 0x00008000u, 0x80008000u, true},
    {"enables alone keep the master flag low", 0, 0x007F0000u, 0x007F0000u, false},
    {"master enable without flags is low", 0, 0x00FF0000u, 0x00FF0000u, false},
    {"bit 31 is not writable", 0, 0x80000000u, 0, false},
    {"writing 0 to flags keeps nothing pending", 0x00800000u, 0x00800000u, 0x00800000u, false},
    {"clearing force drops the master flag", 0x00008000u, 0, 0, false},
    {"re-writing force while high raises nothing", 0x00008000u, 0x00008000u, 0x80008000u, false},
};

TEST_F(DmaMachine, DicrWriteRule) {
  for (const DicrCase &c : kDicrCases) {
    dma_init();
    interrupts_init();
    dma_write(kDicr, c.before);
    ack_irq3();
    dma_write(kDicr, c.write);
    EXPECT_EQ(dma_read(kDicr), c.expect) << c.name;
    EXPECT_EQ(irq3(), c.raises_irq3) << c.name;
  }
}

// OTC of one word completes inside the store: a cheap way to raise a flag.
void complete_otc() {
  poke(0x100, 0);
  start(6, 0x100, 1, 0x11000002);
}

TEST_F(DmaMachine, CompletionFlagsAndInterruptEdge) {
  enable(6);
  enable(5);
  // Enable bit clear: silent completion.
  dma_write(kDicr, 1u << 23);
  complete_otc();
  EXPECT_EQ(dma_read(kDicr), 0x00800000u);
  EXPECT_FALSE(irq3());

  // Master enable clear: no flag either.
  dma_write(kDicr, 1u << 22);
  complete_otc();
  EXPECT_EQ(dma_read(kDicr), 0x00400000u);
  EXPECT_FALSE(irq3());

  // Both set: flag 30, master flag, interrupt 3.
  irq_enable((1u << 6) | (1u << 5));
  complete_otc();
  EXPECT_EQ(dma_read(kDicr), 0xC0E00000u);
  EXPECT_TRUE(irq3());
  ack_irq3();

  // A second completion while the master flag is high sets its flag only.
  start(5, 0x200, 1, 0x01000001);
  EXPECT_EQ(dma_read(kDicr), 0xE0E00000u);
  EXPECT_FALSE(irq3());

  // Acknowledging one flag keeps the other; acknowledging never interrupts.
  dma_write(kDicr, 0x40E00000u);
  EXPECT_EQ(dma_read(kDicr), 0xA0E00000u);
  dma_write(kDicr, 0x20E00000u);
  EXPECT_EQ(dma_read(kDicr), 0x00E00000u);
  EXPECT_FALSE(irq3());

  // With flags pending, turning the master enable on raises the interrupt.
  dma_write(kDicr, 0x00600000u);
  complete_otc();  // master enable off: no flag at all
  EXPECT_EQ(dma_read(kDicr), 0x00600000u);
}

TEST_F(DmaMachine, MasterEnableWithPendingFlagRaises) {
  enable(6);
  irq_enable(1u << 6);
  complete_otc();
  ack_irq3();
  // Turn the master enable off (flag 30 stays), then on again.
  dma_write(kDicr, 0x00400000u);
  EXPECT_EQ(dma_read(kDicr), 0x40400000u);
  EXPECT_FALSE(irq3());
  dma_write(kDicr, 0x00C00000u);
  EXPECT_EQ(dma_read(kDicr), 0xC0C00000u);
  EXPECT_TRUE(irq3());
}

TEST_F(DmaMachine, ByteStoresThroughTheBus) {
  enable(6);
  poke(0x400, 0x5555AAAAu);
  dma_write(madr(6), 0x400);
  dma_write(bcr(6), 1);
  // A byte store to CHCR bits 0-7 only stores them.
  psx_write_byte(0x1F8010E8u, 0x02);
  EXPECT_EQ(dma_read(chcr(6)), 0x00000002u);
  EXPECT_EQ(ram(0x400), 0x5555AAAAu);
  // The top byte holds bit 24: that store starts the channel.
  psx_write_byte(0x1F8010EBu, 0x11);
  EXPECT_EQ(ram(0x400), 0x00FFFFFFu);
  EXPECT_EQ(dma_read(chcr(6)), 0x00000002u);
  // A halfword store to MADR keeps the other half.
  psx_write_half(0x1F8010E2u, 0x0012);
  EXPECT_EQ(dma_read(madr(6)), 0x00120400u);
}

TEST_F(DmaMachine, MaskedDicrClearsOnlyFlagsInsideTheMask) {
  enable(6);
  enable(5);
  irq_enable((1u << 6) | (1u << 5));
  complete_otc();
  start(5, 0x200, 1, 0x01000001);
  ASSERT_EQ(dma_read(kDicr), 0xE0E00000u);
  // A halfword store to the low half writes bits 0-15 only: flags stay.
  dma_write_masked(kDicr, 0x00000003u, 0x0000FFFFu);
  EXPECT_EQ(dma_read(kDicr), 0xE0E00003u);
  // A byte store to the top byte clears flag 29 only.
  dma_write_masked(kDicr, 0x20000000u, 0xFF000000u);
  EXPECT_EQ(dma_read(kDicr), 0xC0E00003u);
}

TEST_F(DmaMachine, SchedulerQueries) {
  EXPECT_EQ(dma_cycles_to_irq(0xFFFFFFFFu), 0xFFFFFFFFu);
  EXPECT_EQ(dma_cycles_to_internal_event(), 0xFFFFFFFFu);
  enable(2);
  for (u32 i = 0; i < 16; i++) poke(0x3000 + 4 * i, 0);
  start(2, 0x3000, 16, 0x01000001);  // burst of 16 NOPs to GP0
  EXPECT_EQ(dma_cycles_to_irq(1u << 3), 16u);
  EXPECT_EQ(dma_cycles_to_irq(~(1u << 3)), 0xFFFFFFFFu);
  EXPECT_EQ(dma_cycles_to_internal_event(), 16u);
  // Not deliverable until both the channel enable and the master enable are set.
  EXPECT_EQ(dma_cycles_to_deliverable_irq(0xFFFFFFFFu), 0xFFFFFFFFu);
  dma_write(kDicr, 1u << 18);
  EXPECT_EQ(dma_cycles_to_deliverable_irq(0xFFFFFFFFu), 0xFFFFFFFFu);
  irq_enable(1u << 2);
  EXPECT_EQ(dma_cycles_to_deliverable_irq(0xFFFFFFFFu), 16u);
  dma_advance(10);
  EXPECT_EQ(dma_cycles_to_internal_event(), 6u);
}

}  // namespace

namespace {

TEST_F(DmaMachine, TraceRingRecordsStartsCompletionsAndDicrWrites) {
  const DmaTraceEntry *ring = nullptr;
  EXPECT_EQ(dma_debug_get_trace(&ring), 0u);
  ASSERT_NE(ring, nullptr);
  enable(6);
  irq_enable(1u << 6);
  start(6, 0x100, 3, 0x11000002);
  dma_write_masked(kDicr, 0x40000000u, 0xFF000000u);
  ASSERT_EQ(dma_debug_get_trace(nullptr), 4u);
  EXPECT_EQ(ring[0].kind, (u32)DMA_TRACE_DICR_WRITE);
  EXPECT_EQ(ring[0].ch, 0xFFFFFFFFu);
  EXPECT_EQ(ring[0].dicr_after, 0x00C00000u);
  EXPECT_EQ(ring[1].kind, (u32)DMA_TRACE_START);
  EXPECT_EQ(ring[1].ch, 6u);
  EXPECT_EQ(ring[1].words, 3u);
  EXPECT_EQ(ring[1].chcr, 0x01000002u);  // trigger bit already cleared
  EXPECT_EQ(ring[2].kind, (u32)DMA_TRACE_COMPLETE);
  EXPECT_EQ(ring[2].dicr_before, 0x00C00000u);
  EXPECT_EQ(ring[2].dicr_after, 0xC0C00000u);
  EXPECT_EQ(ring[2].i_stat_after & (1u << 3), 1u << 3);
  EXPECT_EQ(ring[3].seq, 3u);
  EXPECT_EQ(ring[3].reg, 0x1F8010F4u);
  EXPECT_EQ(ring[3].value, 0x40000000u);
  EXPECT_EQ(ring[3].mask, 0xFF000000u);
  EXPECT_EQ(ring[3].dicr_after, 0x00C00000u);
  dma_debug_clear_trace();
  EXPECT_EQ(dma_debug_get_trace(nullptr), 0u);
}

TEST_F(DmaMachine, DebugStateShowsPendingWork) {
  enable(4);
  start(4, 0x1000, 4, 0x01000001);
  DmaDebugState st;
  EXPECT_EQ(dma_debug_get_state(nullptr), nullptr);
  dma_debug_get_state(&st);
  EXPECT_EQ(st.dpcr, 0x07654321u | (1u << 19));
  EXPECT_EQ(st.ch[4].active, 1u);
  EXPECT_EQ(st.ch[4].remaining_words, 4u);
  EXPECT_EQ(st.ch[4].cycles_accum, 4u * 48u);
  EXPECT_EQ(st.ch[4].madr, 0x1010u);
  EXPECT_EQ(st.ch[0].active, 0u);
}

}  // namespace
