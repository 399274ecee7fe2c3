// Register file, sound-RAM transfers and the SPU interrupt (line 9), which
// fires once when an access touches the 8-byte unit in the IRQ address
// register and stays quiet until SPUCNT bit 6 is written as 0.
#include <gtest/gtest.h>

#include "spu_test_util.h"

using namespace spu_test;

namespace {

// The tests that expect an interrupt set kIrqAddr and kXferAddr before they set SPUCNT bit 6,
// because that write itself compares the two addresses.
class SpuRegs : public ::testing::Test {
 protected:
  void SetUp() override { fresh_spu(); }
};

TEST_F(SpuRegs, SpustatMirrorsSpucnt) {
  // 0x803F should read back as 0xBF: the low six bits plus bit 7. With 0x801F bit 5 is clear, so
  // bit 7 clears too.
  spu_write(kSpucnt, 0x8000 | 0x3F);
  EXPECT_EQ(spu_read(kSpustat), 0x3Fu | 0x80u);  // bit 7 repeats SPUCNT bit 5
  spu_write(kSpucnt, 0x8000 | 0x1F);
  EXPECT_EQ(spu_read(kSpustat), 0x1Fu);
  EXPECT_EQ(spu_ctrl_read(), 0x801Fu);
}

TEST_F(SpuRegs, InterruptAtTheTransferAddressFiresOnceUntilAcknowledged) {
  spu_write(kXferAddr, 0x200);
  spu_write(kIrqAddr, 0x200);
  EXPECT_FALSE(irq9_pending());  // SPUCNT bit 6 clear: no check
  // Address registers count 8-byte units, so 0x200 means byte 0x1000, the value the event reports.
  // Enabling the check matches at once, with no data moved and no frame run.
  spu_write(kSpucnt, 0x8040);
  EXPECT_TRUE(irq9_pending());
  EXPECT_EQ(spu_read(kSpustat) & 0x40u, 0x40u);
  const auto irqs = events_of_kind(SPU_EVENT_IRQ);
  ASSERT_EQ(irqs.size(), 1u);
  EXPECT_EQ(irqs[0].value, 0x1000u);
  EXPECT_EQ(irqs[0].voice, 0xFF);
  ack_irq9();
  // ack_irq9() does not clear the SPU's own flag, so writing bit 6 as 1 again must stay quiet.
  // Only the 0 written next rearms the check.
  spu_write(kSpucnt, 0x8040);
  EXPECT_FALSE(irq9_pending());
  spu_write(kSpucnt, 0x8000);  // acknowledge
  EXPECT_EQ(spu_read(kSpustat) & 0x40u, 0u);
  spu_write(kSpucnt, 0x8040);
  EXPECT_TRUE(irq9_pending());
}

TEST_F(SpuRegs, TransferDataWritesMatchTheirUnit) {
  spu_write(kIrqAddr, 0x201);  // bytes 0x1008-0x100F
  // Byte 0x800 is away from the watched unit, so enabling the check does not match.
  spu_write(kXferAddr, 0x100);
  spu_write(kSpucnt, 0x8040);
  ASSERT_FALSE(irq9_pending());
  // Four halfwords advance the address by 8 bytes, so the fifth is the first one inside unit
  // 0x201.
  spu_write(kXferAddr, 0x200);
  for (int i = 0; i < 4; ++i) spu_write(kXferData, 0);  // 0x1000-0x1007
  EXPECT_FALSE(irq9_pending());
  spu_write(kXferData, 0);  // 0x1008
  EXPECT_TRUE(irq9_pending());
}

TEST_F(SpuRegs, VoiceBlockFetchRaisesTheInterrupt) {
  upload(0x1000, constant_block(0, 1, 0x07));
  setup_voice(5, 0x1000, 0x1000, 0x00FF, 0x1FC0);
  spu_write(kIrqAddr, 0x1008 / 8);  // inside the block: the 16-byte fetch covers it
  spu_write(kXferAddr, 0x100);
  spu_write(kSpucnt, 0x8040);
  key_on(5);
  // Key-on alone fetches nothing; the first frame reads the block.
  ASSERT_FALSE(irq9_pending());
  run(1);
  EXPECT_TRUE(irq9_pending());
  const auto irqs = events_of_kind(SPU_EVENT_IRQ);
  ASSERT_EQ(irqs.size(), 1u);
  EXPECT_EQ(irqs[0].value, 0x1008u);
}

TEST_F(SpuRegs, CaptureWriteRaisesTheInterruptOnItsFrame) {
  // Frame n writes capture offset 2 * (n - 1): frame 128 writes 0xFE, one unit too early, and
  // frame 129 writes 0x100.
  spu_write(kIrqAddr, 0x100 / 8);  // CD-left capture, sample 0x80
  spu_write(kXferAddr, 0x100);
  spu_write(kSpucnt, 0x8040);
  run(128);
  EXPECT_FALSE(irq9_pending());
  run(1);  // frame 129 writes capture position 0x100
  EXPECT_TRUE(irq9_pending());
}

TEST_F(SpuRegs, DmaWordsMoveThroughTheTransferAddressAndCheckTheInterrupt) {
  spu_write(kIrqAddr, 0x2000 / 8);
  spu_write(kXferAddr, 0x1FF8 / 8);
  spu_write(kSpucnt, 0x8040 | 0x20);
  EXPECT_EQ(spu_dma_ready(), 1);
  // Each word moves the address by 4, so the three words land at 0x1FF8, 0x1FFC and 0x2000, low
  // byte first. Only the third touches the watched unit.
  spu_dma_write(0x11223344u);
  spu_dma_write(0x55667788u);
  EXPECT_FALSE(irq9_pending());
  spu_dma_write(0x99AABBCCu);
  EXPECT_TRUE(irq9_pending());
  const u8 *ram = spu_get_ram_ptr();
  EXPECT_EQ(ram[0x1FF8], 0x44);
  EXPECT_EQ(ram[0x1FFB], 0x11);
  EXPECT_EQ(ram[0x2003], 0x99);
  // Reads advance the same address as writes, so it must be set back first.
  spu_write(kXferAddr, 0x1FF8 / 8);
  EXPECT_EQ(spu_dma_read(), 0x11223344u);
  EXPECT_EQ(spu_dma_read(), 0x55667788u);
  EXPECT_EQ(spu_dma_read(), 0x99AABBCCu);
}

TEST_F(SpuRegs, TransferAtTheLastHalfwordStoresItAndWrapsToZero) {
  spu_write(kXferAddr, 0xFFFF);  // 0x7FFF8
  for (int i = 0; i < 3; ++i) spu_write(kXferData, 0);
  spu_write(kXferData, 0xBEEF);  // 0x7FFFE
  spu_write(kXferData, 0xCAFE);  // wrapped to 0
  const u8 *ram = spu_get_ram_ptr();
  EXPECT_EQ(ram[0x7FFFE], 0xEF);
  EXPECT_EQ(ram[0x7FFFF], 0xBE);
  EXPECT_EQ(ram[0], 0xFE);
  EXPECT_EQ(ram[1], 0xCA);
}

TEST_F(SpuRegs, RamPeekCopiesWithinSoundRam) {
  upload(0x7FFF0, constant_block(0, 1, 0x00));
  u8 buf[32] = {};
  // Only 16 bytes remain before the end of sound RAM at 0x80000, so the count returned is clipped.
  EXPECT_EQ(spu_ram_peek(0x7FFF0, buf, 32), 16u);
  EXPECT_EQ(buf[1], 0x00);
  EXPECT_EQ(buf[2], 0x11);
  EXPECT_EQ(spu_ram_peek(0x80000, buf, 4), 0u);
  EXPECT_EQ(spu_ram_peek(0, nullptr, 4), 0u);
  EXPECT_EQ(spu_get_ram_bytes(), 0x80000u);
}

TEST_F(SpuRegs, AddressesOutsideTheRegisterFileReadZeroAndAreNotWritten) {
  spu_write(0x1F801BFE, 0x1234);
  // This address reads voice 0's current left volume, still 0 here, so reading 0 later shows that
  // the write had no effect.
  spu_write(0x1F801E00, 0x1234);
  EXPECT_EQ(spu_read(0x1F801BFE), 0u);
  EXPECT_EQ(spu_read(0x1F801E60), 0u);
  EXPECT_EQ(spu_read(0x1F801E00), 0u);
  spu_write(0xBF801D84, 0x4321);  // uncached view of the same register
  EXPECT_EQ(spu_read(0x1F801D84), 0x4321u);
  spu_write(0x1F801DC0, 0x0ABC);  // reverb configuration is stored as written
  EXPECT_EQ(spu_read(0x1F801DC0), 0x0ABCu);
}

TEST_F(SpuRegs, KeyOnAndEndxOfTheUpperVoices) {
  spu_write(kSpucnt, 0x8000);
  upload(0x1000, constant_block(0, 1, 0x03));
  setup_voice(17, 0x1000, 0x1000, 0x00FF, 0x1FC0);
  // Flags 0x03 end the block and repeat without marking a loop start, so the test supplies the
  // repeat address itself.
  spu_write(voice_reg(17, kRepeat), 0x1000 / 8);
  spu_write(kKonHi, 0x0102);  // bit 1 = voice 17; bit 8 names no voice
  SpuVoiceState s;
  spu_get_voice_state(17, &s);
  EXPECT_TRUE(s.active);
  SpuGlobalState g;
  spu_get_global_state(&g);
  EXPECT_EQ(g.active_mask, 1u << 17);
  EXPECT_EQ(g.kon_koff, 0x020000u);  // key-on latch 0x01020000, 24 bits kept
  run(1);
  EXPECT_EQ(spu_read(kEndxLo), 0u);
  EXPECT_EQ(spu_read(kEndxHi), 0x2u);
  SpuDebugInfo d;
  spu_debug_info(&d);
  EXPECT_EQ(d.key_on_count, 1);
  EXPECT_EQ(d.active_mask, 1 << 17);
}

TEST_F(SpuRegs, EnvelopeRegisterWritesAreStoredButTheLiveLevelReads) {
  spu_write(kSpucnt, 0x8000);
  upload(0x1000, constant_block(0, 1, 0x07));
  setup_voice(2, 0x1000, 0x1000, 0x00FF, 0x1FC0);
  key_on(2);
  run(2);
  // Two attack steps of 0x3800 give 0x7000, which the written value must not replace.
  spu_write(voice_reg(2, kEnv), 0x1234);
  EXPECT_EQ(spu_read(voice_reg(2, kEnv)), 0x7000u);
}

}  // namespace
