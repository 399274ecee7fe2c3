// Precise shadows through integer arithmetic: moves always, additions,
// 16-bit shifts and packing with OR only in CPU mode, and every other
// operation leaving the plain integer shadow.
#include <gtest/gtest.h>

#include "devices/gte_precision.h"
#include "devices/pgxp.h"

namespace {

// Coordinates are 16.16 fixed point, so kOne is one pixel: 10.25 is 10 * 65536 + 16384 = 671744.
constexpr s32 kOne = 65536;
constexpr u32 kSeed = 0x80003000u;
constexpr u16 kXY = PGXP_X_VALID | PGXP_Y_VALID;

// Register-form encoding with a zero opcode field. Shifts by a constant take their source from rt,
// so they are built with rs 0 and the amount in sa.
u32 special(int rd, int rs, int rt, u32 fn, int sa = 0) {
  return u32(rs) << 21 | u32(rt) << 16 | u32(rd) << 11 | u32(sa) << 6 | fn;
}
u32 imm_op(u32 op, int rt, int rs, u16 imm) {
  return op << 26 | u32(rs) << 21 | u32(rt) << 16 | imm;
}

// The shadows and both switches live outside the fixture, so SetUp clears the shadows and TearDown
// turns the switches off for the tests that follow.
struct PgxpAlu : ::testing::Test {
  CPUState cpu{};
  void SetUp() override {
    pgxp_set_enabled(1);
    pgxp_invalidate_all();
  }
  void TearDown() override {
    pgxp_set_enabled(0);
    pgxp_set_cpu_mode(0);
  }
  // Register reg holds value with the precise position (x, y), as after an
  // LW of a word the GTE stored.
  void seed(int reg, u32 value, s32 x, s32 y) {
    // The three calls hand the shadow on and must run in this order: into GTE register 14, from
    // there to the word at kSeed, then into reg through an LW with base register 0.
    pgxp_gte_push_sxy(x, y, 0, value);
    pgxp_store_gte_reg(kSeed, 14);
    psx_pgxp_load(&cpu, 0x8C000000u | u32(reg) << 16, kSeed, value);
  }
  static PGXPValue reg(int r) {
    PGXPValue v{};
    pgxp_test_gpr(r, &v);
    return v;
  }
};

}  // namespace

TEST_F(PgxpAlu, MovesCopyTheShadowInAnyMode) {
  seed(8, 102u << 16 | 187u, 187 * kOne + kOne / 4, 102 * kOne + kOne / 2);
  const u32 v = 102u << 16 | 187u;
  // Four ways to write a move from register 8 to 10: ADDU and OR with register 0, then ADDIU and
  // ORI with immediate 0.
  const u32 moves[] = {special(10, 8, 0, 0x21), special(10, 0, 8, 0x25), imm_op(0x09, 10, 8, 0),
                       imm_op(0x0D, 10, 8, 0)};
  for (u32 insn : moves) {
    // Clears the shadow the previous move left in register 10, which would otherwise let an
    // instruction that copies nothing pass.
    pgxp_invalidate_all();
    seed(8, v, 187 * kOne + kOne / 4, 102 * kOne + kOne / 2);
    psx_pgxp_alu(&cpu, insn, v, v, 0);
    const PGXPValue r = reg(10);
    EXPECT_EQ(r.flags & kXY, kXY) << std::hex << insn;
    EXPECT_EQ(r.x, 187 * kOne + kOne / 4) << std::hex << insn;
    EXPECT_EQ(r.y, 102 * kOne + kOne / 2) << std::hex << insn;
  }
}

TEST_F(PgxpAlu, CpuModeArithmetic) {
  pgxp_set_cpu_mode(1);
  // A shift by 16 carries one coordinate into the other half. SLL turns x 3.5 into y 3.5 with x 0;
  // SRA turns y -2.75 into x, and y becomes -1.0, the sign extension 0xFFFF.
  struct Case {
    const char *name;
    u32 seed_value;
    s32 seed_x, seed_y;
    u32 insn, result, a, b;
    u16 flags;
    s32 x, y;
  } cases[] = {
      {"ADDIU 4 at 10.25", 10, 10 * kOne + kOne / 4, 0, imm_op(0x09, 10, 8, 4), 14, 10, 4, kXY,
       14 * kOne + kOne / 4, 0},
      {"ADDIU 4 carrying out of the low half", 0xFFFE, 0x7FFE * kOne, 0, imm_op(0x09, 10, 8, 4), 0x10002, 0xFFFE, 4,
       0, 0, 0},
      {"SLL 16 of x 3.5", 3, 3 * kOne + kOne / 2, 0, special(10, 0, 8, 0x00, 16), 3u << 16, 3, 0, kXY, 0,
       3 * kOne + kOne / 2},
      {"SRA 16 of y -2.75", 0xFFFD0000u, 0, -2 * kOne - 3 * kOne / 4, special(10, 0, 8, 0x03, 16), 0xFFFFFFFDu,
       0xFFFD0000u, 0, kXY, -2 * kOne - 3 * kOne / 4, s32(0xFFFF0000u)},
      {"SLL 8: plain", 3, 3 * kOne + kOne / 2, 0, special(10, 0, 8, 0x00, 8), 3u << 8, 3, 0, 0, 0, 0},
      {"AND: plain", 3, 3 * kOne + kOne / 2, 0, special(10, 8, 8, 0x24), 3, 3, 3, 0, 0, 0},
      {"SLT: plain", 3, 3 * kOne + kOne / 2, 0, special(10, 8, 8, 0x2A), 0, 3, 3, 0, 0, 0},
  };
  for (const Case &c : cases) {
    pgxp_invalidate_all();
    seed(8, c.seed_value, c.seed_x, c.seed_y);
    psx_pgxp_alu(&cpu, c.insn, c.result, c.a, c.b);
    const PGXPValue r = reg(10);
    EXPECT_EQ(r.value, c.result) << c.name;
    EXPECT_EQ(r.flags & kXY, c.flags) << c.name;
    // Coordinates are compared only where the row expects a valid flag; plain rows check just the
    // integer value and the cleared flags.
    if (c.flags & PGXP_X_VALID) {
      EXPECT_EQ(r.x, c.x) << c.name;
    }
    if (c.flags & PGXP_Y_VALID) {
      EXPECT_EQ(r.y, c.y) << c.name;
    }
  }
}

TEST_F(PgxpAlu, OrPacksTwoDisjointCoordinates) {
  pgxp_set_cpu_mode(1);
  seed(8, 3, 3 * kOne + kOne / 2, 0);
  psx_pgxp_alu(&cpu, special(8, 0, 8, 0x00, 16), 3u << 16, 3, 0);  // sll t0, t0, 16: y 3.5
  seed(9, 7, 7 * kOne + kOne / 4, 0);                              // x 7.25
  psx_pgxp_alu(&cpu, special(10, 8, 9, 0x25), 3u << 16 | 7u, 3u << 16, 7);
  PGXPValue r = reg(10);
  EXPECT_EQ(r.flags & kXY, kXY);
  EXPECT_EQ(r.x, 7 * kOne + kOne / 4);
  EXPECT_EQ(r.y, 3 * kOne + kOne / 2);
  // A negative x fills the high half too: the operands overlap.
  seed(9, 0xFFFFFFF9u, -7 * kOne, s32(0xFFFF0000u));
  // 0x00030000 & 0xFFFFFFF9 is 0x00030000, not zero, so the halves cannot be told apart and the
  // result is plain.
  psx_pgxp_alu(&cpu, special(10, 8, 9, 0x25), 0xFFFFFFF9u, 3u << 16, 0xFFFFFFF9u);
  r = reg(10);
  EXPECT_EQ(r.flags & kXY, 0);
}

TEST_F(PgxpAlu, SubOutsideCpuModeIsPlain) {
  seed(8, 10, 10 * kOne + kOne / 4, 0);
  seed(9, 4, 4 * kOne, 0);
  psx_pgxp_alu(&cpu, special(10, 8, 9, 0x23), 6, 10, 4);
  EXPECT_EQ(reg(10).flags & kXY, 0);
  pgxp_set_cpu_mode(1);
  // The same SUBU runs again on the same seeds, so only the mode differs: 10.25 - 4 = 6.25.
  psx_pgxp_alu(&cpu, special(10, 8, 9, 0x23), 6, 10, 4);
  EXPECT_EQ(reg(10).flags & kXY, kXY);
  EXPECT_EQ(reg(10).x, 6 * kOne + kOne / 4);
}
