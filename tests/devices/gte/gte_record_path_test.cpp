// The command engine on the CPU record compiles each command with only the
// register groups it reads and writes; the unpacked engine moves the whole
// register file. Both must agree on every word for any input.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "devices/gte.h"

using namespace Morvathen::GTE;

namespace {

const u32 kCommands[] = {0x01, 0x06, 0x0C, 0x10, 0x11, 0x12, 0x13, 0x14, 0x16, 0x1B, 0x1C,
                         0x1E, 0x20, 0x28, 0x29, 0x2A, 0x2D, 0x2E, 0x30, 0x3D, 0x3E, 0x3F};

// Words of every size class: full range, 16-bit, small, and around the
// saturation edges, so both the plain and the overflow paths run.
u32 random_word(std::mt19937 &rng) {
  switch (rng() % 5) {
    case 0: return rng();
    case 1: return rng() & 0xFFFF;
    case 2: return u32(s32(rng() % 2001) - 1000);
    case 3: return u32(s32(rng() % 0x10001) - 0x8000) << (rng() % 16);
    default: return 0x7FFF0000u * (rng() & 1) + (rng() & 0xFFF);
  }
}

void fill(std::mt19937 &rng, CPUState *cpu) {
  std::memset(cpu, 0, sizeof *cpu);
  for (u32 r = 0; r < 32; ++r) gte_write_ctrl(cpu, r, random_word(rng));
  for (u32 r = 0; r < 32; ++r) gte_write_data(cpu, r, random_word(rng));
}

TEST(GteRecordPath, EveryCommandMatchesTheUnpackedEngine) {
  std::mt19937 rng(20261219);
  for (int round = 0; round < 4000; ++round) {
    for (u32 num : kCommands) {
      CPUState record;
      fill(rng, &record);
      // sf, lm and the MVMVA selectors vary; the other bits are ignored.
      const u32 command = num | (rng() & 0x01FFFC00u);
      CPUState unpacked = record;

      gte_execute(&record, command);
      GTEState s;
      unpack(&unpacked, s);
      ASSERT_TRUE(run_command(s, command));
      pack(s, &unpacked);

      for (u32 i = 0; i < 32; ++i) {
        ASSERT_EQ(record.gte_data[i], unpacked.gte_data[i])
            << std::hex << "command 0x" << command << " data word " << std::dec << i << " round " << round;
        ASSERT_EQ(record.gte_ctrl[i], unpacked.gte_ctrl[i])
            << std::hex << "command 0x" << command << " ctrl word " << std::dec << i << " round " << round;
      }
    }
  }
}

}  // namespace
