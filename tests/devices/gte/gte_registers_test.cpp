// Register file and transfer rules of the GTE, values from the public
// coprocessor documentation.
#include <gtest/gtest.h>

#include <cstring>

#include "devices/gte.h"

using namespace Morvathen::GTE;

namespace {

// The record is zeroed before each test, and the helpers go through the register moves under test.
// Tests that use cpu.gte_data or cpu.gte_ctrl directly bypass those moves, which is how they check
// the stored word or plant a non-canonical one.
struct Gte : ::testing::Test {
  CPUState cpu;
  void SetUp() override { std::memset(&cpu, 0, sizeof cpu); }
  u32 rd(u32 r) { return gte_read_data(&cpu, r); }
  u32 rc(u32 r) { return gte_read_ctrl(&cpu, r); }
  void wd(u32 r, u32 v) { gte_write_data(&cpu, r, v); }
  void wc(u32 r, u32 v) { gte_write_ctrl(&cpu, r, v); }
};

// Only the low half of the written word counts: 0x0001FFFF becomes 0xFFFFFFFF in the signed group,
// and 0xABCD9876 becomes 0x9876 in the unsigned one. The stored word is checked too, because the
// extension happens on the write and not just on the read.
TEST_F(Gte, NarrowDataRegistersSignOrZeroExtend) {
  for (u32 r : {1u, 3u, 5u, 8u, 9u, 10u, 11u}) {
    wd(r, 0x0001FFFF);
    EXPECT_EQ(rd(r), 0xFFFFFFFFu) << "data " << r;
    EXPECT_EQ(cpu.gte_data[r], 0xFFFFFFFFu) << "stored word of data " << r;
  }
  for (u32 r : {7u, 16u, 17u, 18u, 19u}) {
    wd(r, 0xABCD9876);
    EXPECT_EQ(rd(r), 0x9876u) << "data " << r;
    EXPECT_EQ(cpu.gte_data[r], 0x9876u);
  }
  wd(9, 0x12008900);
  EXPECT_EQ(rd(9), 0xFFFF8900u);
  EXPECT_EQ(rc(31), 0u);  // a register write never sets FLAG
}

TEST_F(Gte, NarrowControlRegistersSignExtend) {
  for (u32 r : {4u, 12u, 20u, 26u, 27u, 29u, 30u}) {
    wc(r, 0x0001FFFF);
    EXPECT_EQ(rc(r), 0xFFFFFFFFu) << "ctrl " << r;
  }
  // Control 5 is a full 32-bit register, so bit 16 survives here.
  wc(5, 0x0001FFFF);
  EXPECT_EQ(rc(5), 0x0001FFFFu);
}

// The same bits have two readings: a register read gives 0xFFFF8000, while the unpacked state used
// for projection holds 0x8000, a positive 32768.
TEST_F(Gte, HReadsBackSignExtendedButProjectsUnsigned) {
  wc(26, 0x00008000);
  EXPECT_EQ(rc(26), 0xFFFF8000u);
  GTEState s;
  unpack(&cpu, s);
  EXPECT_EQ(s.H, 0x8000u);
}

TEST_F(Gte, ScreenFifoPushesOnlyThroughSxyp) {
  wd(12, 0x11111111);
  wd(13, 0x22222222);
  wd(14, 0x33333333);
  EXPECT_EQ(rd(15), 0x33333333u);
  // Each write to 15 moves 13 into 12 and 14 into 13 and puts the new value in 14, so three pushes
  // replace all three earlier entries.
  wd(15, 0xA);
  wd(15, 0xB);
  wd(15, 0xC);
  EXPECT_EQ(rd(12), 0xAu);
  EXPECT_EQ(rd(13), 0xBu);
  EXPECT_EQ(rd(14), 0xCu);
  EXPECT_EQ(rd(15), 0xCu);
  wd(14, 0x00050006);  // SXY2 write: SXYP follows, no push
  EXPECT_EQ(rd(12), 0xAu);
  EXPECT_EQ(rd(13), 0xBu);
  EXPECT_EQ(rd(15), 0x00050006u);
  EXPECT_EQ(cpu.gte_data[15], 0x00050006u);
}

TEST_F(Gte, IrgbExpandsAndOrgbCollapses) {
  wd(28, 0x7FFF);
  EXPECT_EQ(rd(9), 0x0F80u);
  EXPECT_EQ(rd(10), 0x0F80u);
  EXPECT_EQ(rd(11), 0x0F80u);
  EXPECT_EQ(rd(28), 0x7FFFu);
  EXPECT_EQ(rd(29), 0x7FFFu);
  wd(28, 0xFFFFFFFF);
  EXPECT_EQ(rd(9), 0x0F80u);
  EXPECT_EQ(cpu.gte_data[28], 0x7FFFu);
  EXPECT_EQ(cpu.gte_data[29], 0x7FFFu);
  // Each five-bit field is multiplied by 0x80: 0x1234 holds 20, 17 and 4 from the low end, giving
  // 0xA00, 0x880 and 0x200.
  wd(28, 0x1234);
  EXPECT_EQ(rd(9), 0xA00u);
  EXPECT_EQ(rd(10), 0x880u);
  EXPECT_EQ(rd(11), 0x200u);
  // IR = (-1, 0x1000, 0x0A00): negative -> 0, 0x1000 -> limited to 31
  wd(9, 0xFFFFFFFF);
  wd(10, 0x1000);
  wd(11, 0x0A00);
  // Fields 0, 31 and 20 pack as 31 << 5 | 20 << 10 = 0x53E0.
  EXPECT_EQ(rd(29), 0x53E0u);
  EXPECT_EQ(cpu.gte_data[29], 0x53E0u);
  wd(29, 0x1234);  // read-only
  EXPECT_EQ(rd(29), 0x53E0u);
  EXPECT_EQ(rd(28), 0x53E0u);
}

// Counts the leading bits equal to the sign bit, so ones count for negative input: 0xFFF80000
// gives 13. Zero and all ones both give 32.
TEST_F(Gte, LeadingCount) {
  const struct {
    u32 in, out;
  } cases[] = {{0, 32}, {0xFFFFFFFF, 32}, {1, 31}, {0x80000000, 1}, {0x7FFFFFFF, 1},
               {0xFFFF0000, 16}, {0x00012345, 15}, {0xFFF80000, 13}};
  for (auto c : cases) {
    wd(30, c.in);
    EXPECT_EQ(rd(31), c.out) << std::hex << c.in;
    EXPECT_EQ(cpu.gte_data[31], c.out);
    wd(31, 99);  // read-only
    EXPECT_EQ(rd(31), c.out);
  }
}

// Bits 0 to 11 are dropped. Bit 31 is derived from the error bits: bit 13 raises it, while bits 12
// and 22 alone do not.
TEST_F(Gte, FlagWriteKeepsBits12To30AndRecomputesSummary) {
  wc(31, 0xFFFFFFFF);
  EXPECT_EQ(rc(31), 0xFFFFF000u);
  wc(31, 0x00001000);
  EXPECT_EQ(rc(31), 0x00001000u);
  wc(31, 0x00002000);
  EXPECT_EQ(rc(31), 0x80002000u);
  wc(31, 0x00400000);  // IR3 flag does not count toward the summary
  EXPECT_EQ(rc(31), 0x00400000u);
}

TEST_F(Gte, RegistersAbove31ReadZeroAndIgnoreWrites) {
  CPUState before = cpu;
  cpu.gte_data[15] = 0x1234;  // non-canonical word must stay: no canonicalization either
  // Taken again after the direct store, so the comparison also proves that the odd word in 15 is
  // untouched.
  before = cpu;
  wd(32, 0xFFFFFFFF);
  wc(40, 0xFFFFFFFF);
  EXPECT_EQ(std::memcmp(&before, &cpu, sizeof cpu), 0);
  EXPECT_EQ(rd(32), 0u);
  EXPECT_EQ(rc(255), 0u);
}

TEST_F(Gte, CanonicalizeFixesRestoredWords) {
  cpu.gte_data[1] = 0x0000FFFF;
  cpu.gte_data[7] = 0xFFFF0001;
  cpu.gte_data[14] = 0x00070008;
  cpu.gte_data[15] = 0xDEADBEEF;
  // 0x800 >> 7 = 16 in the lowest field, with 10 and 11 zero, so both 28 and 29 must be rebuilt as
  // 0x10.
  cpu.gte_data[9] = 0x00000800;
  cpu.gte_data[28] = 0;
  cpu.gte_data[30] = 0x00012345;
  cpu.gte_data[31] = 0;
  cpu.gte_ctrl[26] = 0x00008000;
  gte_canonicalize_cpu_state(&cpu);
  EXPECT_EQ(cpu.gte_data[1], 0xFFFFFFFFu);
  EXPECT_EQ(cpu.gte_data[7], 1u);
  EXPECT_EQ(cpu.gte_data[15], 0x00070008u);
  EXPECT_EQ(cpu.gte_data[28], 0x10u);
  EXPECT_EQ(cpu.gte_data[29], 0x10u);
  EXPECT_EQ(cpu.gte_data[31], 15u);
  EXPECT_EQ(cpu.gte_ctrl[26], 0xFFFF8000u);
  // Once canonical, every stored word equals what a register read returns.
  for (u32 r = 0; r < 32; ++r) EXPECT_EQ(rd(r), cpu.gte_data[r]) << "data " << r;
  for (u32 r = 0; r < 32; ++r) EXPECT_EQ(rc(r), cpu.gte_ctrl[r]) << "ctrl " << r;
}

// The unpacked moves follow the same per-register rules as the CPU-record ones.
TEST_F(Gte, StateMovesMatchRecordMoves) {
  GTEState s;
  unpack(&cpu, s);
  u32 x = 0x9E3779B9;
  for (int round = 0; round < 4; ++round) {
    // Both sides must take the writes in the same order, since some change other registers: 15
    // shifts the screen FIFO and 28 replaces 9 to 11.
    for (u32 r = 0; r < 32; ++r) {
      x = x * 1664525u + 1013904223u;
      wd(r, x);
      gte_mtc2(s, r, x);
      x = x * 1664525u + 1013904223u;
      wc(r, x);
      gte_ctc2(s, r, x);
    }
    for (u32 r = 0; r < 32; ++r) {
      EXPECT_EQ(gte_mfc2(s, r), rd(r)) << "data " << r;
      EXPECT_EQ(gte_cfc2(s, r), rc(r)) << "ctrl " << r;
    }
  }
  EXPECT_EQ(gte_mfc2(s, 32), 0u);
  EXPECT_EQ(gte_cfc2(s, 32), 0u);
}

TEST(GteDivide, SeedTableMatchesPublishedValues) {
  EXPECT_EQ(div_table_entry(0), 0xFF);
  EXPECT_EQ(div_table_entry(0x11), 0xDF);
  EXPECT_EQ(div_table_entry(0x40), 0x99);
  EXPECT_EQ(div_table_entry(0x80), 0x54);
  EXPECT_EQ(div_table_entry(0xA1), 0x39);
  EXPECT_EQ(div_table_entry(0xC0), 0x24);
  EXPECT_EQ(div_table_entry(0xF4), 0x05);
  EXPECT_EQ(div_table_entry(0xFB), 0x02);
  EXPECT_EQ(div_table_entry(0xFD), 0x01);
  EXPECT_EQ(div_table_entry(0xFE), 0);
  EXPECT_EQ(div_table_entry(0x100), 0);
  // The sum over all 257 entries covers those not checked by name above.
  u32 sum = 0;
  for (u32 i = 0; i < 257; ++i) sum += div_table_entry(i);
  EXPECT_EQ(sum, 0x6262u);
}

// The quotient has 16 fraction bits: 0x3E8 / 0x7D0 is one half, 0x8000. Overflow starts where h
// reaches twice sz3, so 0x100 over 0x80 overflows but 0x100 over 0x81 does not; a zero divisor
// falls under the same rule.
TEST(GteDivide, UnsignedNewtonRaphsonResults) {
  const struct {
    u16 h, sz3;
    u32 q;
    bool overflow;
  } cases[] = {
      {0x03E8, 0x07D0, 0x08000, false}, {0x01A0, 0x088A, 0x030B8, false}, {0x0080, 0x0100, 0x08000, false},
      {0x3C5F, 0x7ED5, 0x079DA, false}, {0xE623, 0x78E6, 0x1E750, false}, {0x0B6D, 0x0684, 0x1C0EB, false},
      {0xFFFF, 0xFFFF, 0x0FFFF, false}, {0xD6B5, 0x787C, 0x1C835, false}, {0xFE3F, 0x7F20, 0x1FFFF, false},
      {0x0001, 0x0001, 0x10000, false}, {0x0000, 0x0001, 0x00000, false}, {0x0100, 0x0081, 0x1FC08, false},
      {0x0100, 0x0080, 0x1FFFF, true},  {0x1234, 0x0000, 0x1FFFF, true},
  };
  for (auto c : cases) {
    // A fresh state per case means bit 17 can only come from this division. The flag needs its own
    // check because 0xFE3F / 0x7F20 reaches 0x1FFFF without overflowing.
    GTEState s{};
    EXPECT_EQ(divide(s, c.h, c.sz3), c.q) << std::hex << c.h << "/" << c.sz3;
    EXPECT_EQ((s.FLAG >> 17) & 1, c.overflow ? 1u : 0u) << std::hex << c.h << "/" << c.sz3;
  }
}

}  // namespace
