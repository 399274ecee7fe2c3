// The machine's inspection face: guest memory as its bus reads it in every
// segment, the BIOS checksum, the guest's video standard and the clocks.
#include <cstdio>
#include <string>

#include "core/psx_video_timing.h"
#include "machine/machine_control.h"
#include "machine/machine_inspect.h"
#include "tests/core/core_fixture.h"

using MachineInspect = CoreMachine;

// Each test changes guest state through the core or the machine, then reads it back through the
// psx_machine_* calls. That state sits behind free functions, not in the fixture, so the
// generation and cycle tests take a starting value and check differences from it. In this first
// test 0xA1B2C3D4 lies in RAM as D4 C3 B2 A1, which puts 0xA1B2 in the half at +2 and 0xA1 in the
// byte at +3.
TEST_F(MachineInspect, ReadsRamLittleEndianThroughEverySegment) {
  psx_write_word(0x00002000, 0xA1B2C3D4);
  struct Case {
    uint32_t address;
    uint32_t word, half, byte;
  };
  // KUSEG, KSEG0 and KSEG1 mirror the same physical RAM.
  const Case cases[] = {{0x00002000, 0xA1B2C3D4u, 0xC3D4u, 0xD4u},
                        {0x80002000, 0xA1B2C3D4u, 0xC3D4u, 0xD4u},
                        {0xA0002000, 0xA1B2C3D4u, 0xC3D4u, 0xD4u}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(psx_machine_read_word(c.address), c.word);
    // The mask keeps the low 16 bits, so the check holds whether or not 0xC3D4, whose top bit is
    // set, comes back sign-extended.
    EXPECT_EQ(psx_machine_read_half(c.address) & 0xFFFFu, c.half);
    EXPECT_EQ(psx_machine_read_half(c.address + 2) & 0xFFFFu, 0xA1B2u);
    EXPECT_EQ(psx_machine_read_byte(c.address) & 0xFFu, c.byte);
    EXPECT_EQ(psx_machine_read_byte(c.address + 3) & 0xFFu, 0xA1u);
  }
}

TEST_F(MachineInspect, BiosChecksumIsTheSumOfTheImagesWords) {
  const std::string path = std::string(MORV_BINARY_DIR) + "/tests/machine_inspect_bios.bin";
  std::FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  const uint32_t words = 512 * 1024 / 4;
  for (uint32_t i = 0; i < words; i++) {
    const uint32_t w = 3;
    std::fwrite(&w, 4, 1, f);
  }
  // Closing flushes the buffered words; a load before this could find a file shorter than 512 KiB.
  std::fclose(f);
  PsxError err{};
  ASSERT_EQ(memory_load_bios(path.c_str(), &err), 1) << err.text;
  // 131072 words of 3 add up to 393216, well inside 32 bits.
  EXPECT_EQ(psx_machine_bios_checksum(), 3u * words);
  EXPECT_EQ(psx_machine_read_word(0xBFC00000), 3u);
}

TEST_F(MachineInspect, VideoStandardAndItsGenerationFollowTheGuest) {
  psx_video_timing_set_pal(0);
  const uint32_t before = psx_machine_video_generation();
  EXPECT_EQ(psx_machine_video_pal(), 0);
  psx_video_timing_set_pal(1);
  EXPECT_EQ(psx_machine_video_pal(), 1);
  EXPECT_EQ(psx_machine_video_generation(), before + 1);
  // Setting the standard already in force must not count as a change.
  psx_video_timing_set_pal(1);
  EXPECT_EQ(psx_machine_video_generation(), before + 1);
  psx_video_timing_set_pal(0);
  EXPECT_EQ(psx_machine_video_pal(), 0);
  EXPECT_EQ(psx_machine_video_generation(), before + 2);
}

TEST_F(MachineInspect, TheClocksFollowTheCyclesTheMachineRuns) {
  psx_machine_set_cycles_since_vblank(1000);
  const uint64_t before = psx_machine_cycle_count();
  psx_advance_cycles_slow(200);
  EXPECT_EQ(psx_machine_cycle_count(), before + 200);
  EXPECT_EQ(psx_machine_cycles_since_vblank(), 1200u);
}
