// Straight runs charged in closed form against the instruction-by-instruction
// load-shadow rules: absorb, end the shadows of the named registers, retire
// the pending load, charge 1 when nothing absorbed the instruction.
#include <cstring>
#include <vector>

#include "core/psx_cyc_run.h"
#include "core/psx_generated.h"
#include "tests/core/core_fixture.h"
#include "tests/core/cyc_run/cyc_test_state.h"

namespace {

using Cycles = CoreMachine;


// The rules written out for one instruction; returns the cycles charged.
u32 rule_step(CPUState &c, u32 mask) {
  u32 cost = 1;
  if (c.read_absorb[c.read_absorb_which] > 0) {
    c.read_absorb[c.read_absorb_which]--;
    cost = 0;
  }
  for (u32 r = 1; r < 32; r++)
    if (mask & (1u << r)) c.read_absorb[r] = 0;
  // With no load pending the step leaves slot 32 alone (nothing consumes it).
  if (c.ld_which != PSX_LD_NONE) c.read_absorb[c.ld_which] = (u8)c.ld_absorb;
  c.read_fudge = c.ld_which;
  c.read_absorb_which = (u8)(c.read_absorb_which | (c.ld_which & 31));
  c.ld_which = PSX_LD_NONE;
  return cost;
}

// The constants generated code passes for masks[0..n-1].
struct RunConsts {
  u32 named = 0;
  u8 ends[32];
};

RunConsts consts_of(const u32 *masks, u32 n) {
  RunConsts k;
  for (u32 r = 0; r < 32; r++) k.ends[r] = (u8)n;
  for (u32 i = n; i-- > 0;)
    for (u32 r = 1; r < 32; r++)
      if (masks[i] & (1u << r)) k.ends[r] = (u8)(i + 1);
  for (u32 i = 0; i < n; i++) k.named |= masks[i] & ~1u;
  return k;
}

void expect_same(const CPUState &want, const CPUState &got, int round) {
  ASSERT_EQ(std::memcmp(want.read_absorb, got.read_absorb, sizeof want.read_absorb), 0) << "round " << round;
  ASSERT_EQ(want.read_absorb_which, got.read_absorb_which) << "round " << round;
  ASSERT_EQ(want.read_fudge, got.read_fudge) << "round " << round;
  ASSERT_EQ(want.ld_which, got.ld_which) << "round " << round;
}

struct RandomRun {
  CPUState state{};
  std::vector<u32> masks;
};

RandomRun random_run(u32 &seed, bool pending_load) {
  auto rnd = [&seed]() { return seed = seed * 1664525u + 1013904223u; };
  RandomRun r;
  r.state = random_shadow_state(seed, pending_load);
  const u32 n = 2 + rnd() % 24;
  // Few distinct registers, so runs often name the shadowed one.
  for (u32 i = 0; i < n; i++)
    r.masks.push_back((1u << (rnd() % 8)) | ((rnd() & 1) ? 1u << (rnd() % 32) : 0) | ((rnd() & 3) ? 0 : 1u));
  return r;
}

// A RAM address for a load of `width` (0 word, 1 half, 2 byte), aligned for
// it, whose word is filled with random bits.
u32 random_load_address(u32 &seed, u32 width) {
  auto rnd = [&seed]() { return seed = seed * 1664525u + 1013904223u; };
  const u32 address = 0x80000000u + ((rnd() % 0x1FFFF0u) & ~3u) + (width == 1 ? 2u : width == 2 ? rnd() % 4 : 0);
  const u32 word = rnd();
  std::memcpy(g_psx_mem.ram + (address & 0x1FFFFCu), &word, 4);
  return address;
}

// The general RAM load of `width` into rt, its address from rs.
u32 general_load(CPUState *s, u32 width, u32 address, u32 rt, u32 rs) {
  return width == 0   ? psx_cyc_load_word(s, address, rt, 1u << rs)
         : width == 1 ? psx_cyc_load_half(s, address, rt, 1u << rs)
                      : psx_cyc_load_byte(s, address, rt, 1u << rs);
}

TEST_F(Cycles, WholeRunEqualsTheRulesStepByStep) {
  u32 seed = 2024;
  for (int round = 0; round < 5000; round++) {
    RandomRun r = random_run(seed, true);
    const u32 n = (u32)r.masks.size();
    CPUState want = r.state, got = r.state;
    u32 charged = 0;
    for (u32 m : r.masks) charged += rule_step(want, m);
    const RunConsts k = consts_of(r.masks.data() + 1, n - 1);
    psx_cycles_reset_for_boot();
    open_block(1);
    psx_cyc_run(&got, n, r.masks.data(), k.named, k.ends);
    ASSERT_EQ(g_psx_cyc.batch, charged) << "round " << round;
    expect_same(want, got, round);
    CPUState single = r.state;
    psx_cycles_reset_for_boot();
    open_block(1);
    for (u32 m : r.masks) psx_cyc_step(&single, m);
    ASSERT_EQ(g_psx_cyc.batch, charged) << "round " << round;
    expect_same(single, got, round);
  }
  open_block(0);
}

TEST_F(Cycles, RestOfARunEqualsTheRulesStepByStep) {
  u32 seed = 99;
  for (int round = 0; round < 5000; round++) {
    RandomRun r = random_run(seed, false);
    const u32 n = (u32)r.masks.size();
    CPUState want = r.state, got = r.state;
    u32 charged = 0;
    for (u32 m : r.masks) charged += rule_step(want, m);
    const RunConsts k = consts_of(r.masks.data(), n);
    psx_cycles_reset_for_boot();
    open_block(1);
    psx_cyc_run_rest(&got, n, r.masks.data(), k.named, k.ends);
    ASSERT_EQ(g_psx_cyc.batch, charged) << "round " << round;
    expect_same(want, got, round);
  }
  open_block(0);
}

// After a load: the state a RAM load leaves (half the rounds) or any other,
// with the shadow share the generated code computes from the constants.
TEST_F(Cycles, RunAfterALoadEqualsTheRulesStepByStep) {
  u32 seed = 4242;
  auto rnd = [&seed]() { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 5000; round++) {
    RandomRun r = random_run(seed, true);
    const u32 rt = rnd() % 8, n = (u32)r.masks.size();
    if (rnd() & 1) {
      r.state.read_absorb_which = 0;
      r.state.ld_which = (u8)rt;
      r.state.ld_absorb = (rnd() & 3) ? 5 : rnd() % 8;
    }
    CPUState want = r.state, got = r.state;
    u32 charged = 0;
    for (u32 m : r.masks) charged += rule_step(want, m);
    const RunConsts k = consts_of(r.masks.data() + 1, n - 1);
    psx_cycles_reset_for_boot();
    open_block(1);
    psx_cyc_run_loaded(&got, n, r.masks.data(), k.named, k.ends, rt, k.ends[rt] < 5 ? k.ends[rt] : 5);
    ASSERT_EQ(g_psx_cyc.batch, charged) << "round " << round;
    expect_same(want, got, round);
  }
  open_block(0);
}

// A load that generated code knows took the plain RAM path, and the run after
// it charged without testing the load's state: the same value, charges and
// state as the general load and run.
TEST_F(Cycles, PlainLoadAndItsRunEqualTheGeneralPath) {
  ASSERT_EQ(psx_load_delay_enabled(), 1);
  u32 seed = 777;
  auto rnd = [&seed]() { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 3000; round++) {
    RandomRun r = random_run(seed, true);
    const u32 rt = 1 + rnd() % 8, rs = rnd() % 8, n = (u32)r.masks.size(), width = rnd() % 3;
    const u32 address = random_load_address(seed, width);
    const RunConsts k = consts_of(r.masks.data() + 1, n - 1);
    const u32 rest_free = k.ends[rt] < 5 ? k.ends[rt] : 5;
    CPUState want = r.state, got = r.state;
    psx_cycles_reset_for_boot();
    open_block(1);
    const u32 v_want = general_load(&want, width, address, rt, rs);
    psx_cyc_run_loaded(&want, n, r.masks.data(), k.named, k.ends, rt, rest_free);
    const u32 batch_want = g_psx_cyc.batch;
    psx_cycles_reset_for_boot();
    open_block(1);
    ASSERT_TRUE(width == 2 ? psx_cyc_load_byte_plain_ok(address) : psx_cyc_load_plain_ok(address));
    const u32 v_got = width == 0   ? psx_cyc_load_word_plain(&got, address, rt, 1u << rs)
                      : width == 1 ? psx_cyc_load_half_plain(&got, address, rt, 1u << rs)
                                   : psx_cyc_load_byte_plain(&got, address, rt, 1u << rs);
    psx_cyc_run_loaded_known(&got, n, r.masks.data(), k.named, k.ends, rt, rest_free, 1);
    ASSERT_EQ(v_got, v_want) << "round " << round;
    ASSERT_EQ(g_psx_cyc.batch, batch_want) << "round " << round;
    expect_same(want, got, round);
    ASSERT_EQ(want.ld_absorb, got.ld_absorb) << "round " << round;
  }
  open_block(0);
}

// A plain load right after an instruction's step (no load pending) keeps the
// general path's value, charge and shadow state.
TEST_F(Cycles, IdlePlainLoadEqualsTheGeneralPathWithNoLoadPending) {
  ASSERT_EQ(psx_load_delay_enabled(), 1);
  u32 seed = 4242;
  auto rnd = [&seed]() { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 3000; round++) {
    RandomRun r = random_run(seed, false);
    ASSERT_EQ(r.state.ld_which, PSX_LD_NONE);
    const u32 rt = 1 + rnd() % 8, rs = rnd() % 8, width = rnd() % 3;
    const u32 address = random_load_address(seed, width);
    CPUState want = r.state, got = r.state;
    psx_cycles_reset_for_boot();
    open_block(1);
    const u32 v_want = general_load(&want, width, address, rt, rs);
    const u32 batch_want = g_psx_cyc.batch;
    psx_cycles_reset_for_boot();
    open_block(1);
    const u32 v_got = width == 0   ? psx_cyc_load_word_plain_idle(&got, address, rt, 1u << rs)
                      : width == 1 ? psx_cyc_load_half_plain_idle(&got, address, rt, 1u << rs)
                                   : psx_cyc_load_byte_plain_idle(&got, address, rt, 1u << rs);
    ASSERT_EQ(v_got, v_want) << "round " << round;
    ASSERT_EQ(g_psx_cyc.batch, batch_want) << "round " << round;
    expect_same(want, got, round);
    ASSERT_EQ(want.ld_which, got.ld_which) << "round " << round;
    ASSERT_EQ(want.ld_absorb, got.ld_absorb) << "round " << round;
  }
  open_block(0);
}

// The plain path is refused wherever the general one does more than a RAM
// load's bookkeeping.
TEST_F(Cycles, PlainLoadOnlyInsideABlockInNormalModeFromRam) {
  ASSERT_EQ(psx_load_delay_enabled(), 1);
  psx_cycles_reset_for_boot();
  open_block(1);
  EXPECT_TRUE(psx_cyc_load_plain_ok(0x80001000u));
  EXPECT_TRUE(psx_cyc_load_byte_plain_ok(0xA0001001u));
  EXPECT_FALSE(psx_cyc_load_plain_ok(0x1F800010u));        // scratchpad
  EXPECT_FALSE(psx_cyc_load_plain_ok(0xBFC00000u));        // BIOS ROM
  EXPECT_FALSE(psx_cyc_load_byte_plain_ok(0xC0000000u));   // KSEG2
  g_psx_cyc.poll_proof = 3;
  psx_cyc_mode_refresh();
  EXPECT_FALSE(psx_cyc_load_plain_ok(0x80001000u));
  g_psx_cyc.poll_proof = 0;
  g_ds.recording = 1;  // a recorder hook
  psx_cyc_mode_refresh();
  EXPECT_FALSE(psx_cyc_load_plain_ok(0x80001000u));
  EXPECT_FALSE(psx_cyc_ram_fast_ok(0x80001000u));
  g_ds.recording = 0;
  g_psx_cyc.ls_mode = 2;  // a lockstep hook
  psx_cyc_mode_refresh();
  EXPECT_FALSE(psx_cyc_load_byte_plain_ok(0x80001000u));
  g_psx_cyc.ls_mode = 0;
  psx_cyc_mode_refresh();
  EXPECT_TRUE(psx_cyc_ram_fast_ok(0x80001000u));
  g_dma_cur.exec_depth = 1;
  EXPECT_TRUE(psx_cyc_load_plain_ok(0x80001000u));
  EXPECT_FALSE(psx_cyc_load_byte_plain_ok(0x80001000u));
  g_dma_cur.exec_depth = 0;
  g_psx_cyc.event_step_conservative = 1;
  psx_cyc_mode_refresh();
  EXPECT_FALSE(psx_cyc_load_plain_ok(0x80001000u));
  g_psx_cyc.event_step_conservative = 0;
  psx_cyc_mode_refresh();
  open_block(0);
  EXPECT_FALSE(psx_cyc_load_plain_ok(0x80001000u));
}

// A RAM load of r2 (5 cycles to hide) retired by the run's first instruction,
// worked by hand: a later instruction that reads r2 ends the shadow.
TEST_F(Cycles, LoadShadowHiddenByARun) {
  struct Case {
    std::vector<u32> masks;
    u32 charged, left, hidden;  // cycles charged; shadow of r2 afterwards; instructions after the first it hid
  } cases[] = {
      {{0x10u, 0x20u, 0x40u, 0x80u}, 1, 2, 3},                       // first charged, three hidden
      {{0x10u, 0x20u, 0x40u, 0x80u, 0x10u, 0x20u, 0x40u}, 2, 0, 5},  // five hidden, the last charged
      {{0x10u, 0x24u, 0x40u}, 2, 0, 1},  // the second reads r2: it is hidden, the third is not
      {{0x04u, 0x10u}, 1, 4, 1},         // naming r2 before the load retires ends nothing
  };
  for (const Case &c : cases) {
    CPUState s{};
    s.ld_which = 2;
    s.ld_absorb = 5;
    s.read_absorb_which = 0;
    s.read_fudge = PSX_LD_NONE;
    const u32 n = (u32)c.masks.size();
    const RunConsts k = consts_of(c.masks.data() + 1, n - 1);
    psx_cycles_reset_for_boot();
    open_block(1);
    CPUState loaded = s;
    psx_cyc_run(&s, n, c.masks.data(), k.named, k.ends);
    EXPECT_EQ(g_psx_cyc.batch, c.charged) << n;
    EXPECT_EQ(s.read_absorb[2], c.left) << n;
    EXPECT_EQ(s.read_absorb_which, 2u);
    EXPECT_EQ(s.ld_which, PSX_LD_NONE);
    EXPECT_EQ(s.read_fudge, PSX_LD_NONE);
    psx_cycles_reset_for_boot();
    open_block(1);
    psx_cyc_run_loaded(&loaded, n, c.masks.data(), k.named, k.ends, 2, c.hidden);
    EXPECT_EQ(g_psx_cyc.batch, c.charged) << n;
    EXPECT_EQ(std::memcmp(loaded.read_absorb, s.read_absorb, sizeof s.read_absorb), 0) << n;
  }
  open_block(0);
}

// Outside a generated block each instruction goes through the charge rules:
// the run commits its cycles like the single steps do.
TEST_F(Cycles, RunOutsideABlockCommitsLikeSingleSteps) {
  const u32 masks[] = {0x10u, 0x20u, 0x40u};
  const RunConsts k = consts_of(masks + 1, 2);
  CPUState s{};
  s.ld_which = PSX_LD_NONE;
  s.read_fudge = PSX_LD_NONE;
  psx_cycles_reset_for_boot();
  open_block(0);
  psx_cyc_run(&s, 3, masks, k.named, k.ends);
  psx_cyc_batch_flush();
  EXPECT_EQ(psx_get_cycle_count(), 3u);
}

}  // namespace
