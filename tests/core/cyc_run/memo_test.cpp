// The block memo against the block's own path: a recorded entry gives the
// same state and charge as the steps and plain loads it stands for, a hit
// left midway replays exactly the steps it skipped, and the memo stays off
// wherever the usual path is not the one that was recorded.
#include <cstring>
#include <vector>

#include "core/psx_cyc_memo.h"
#include "tests/core/core_fixture.h"
#include "tests/core/cyc_run/cyc_test_state.h"

namespace {

using Memo = CoreMachine;


// An empty memo as generated code declares it (ld_absorb 0xFFFFFFFF).
PsxCycMemo empty_memo() {
  PsxCycMemo m{};
  for (PsxCycMemoEntry &e : m.e) std::memset(e.in + 36, 0xFF, 4);
  return m;
}

// One instruction of a block: a cycle step, or a plain RAM load into rt.
struct Event {
  u32 mask;
  u32 load_rt;  // 0: a step
  u64 encoded() const { return (u64)(load_rt ? load_rt + 1 : 0) << 32 | mask; }
};

struct Block {
  CPUState entry{};
  std::vector<Event> ev;
};

Block random_block(u32 &seed) {
  auto rnd = [&seed]() { return seed = seed * 1664525u + 1013904223u; };
  Block b;
  b.entry = random_shadow_state(seed, true);
  const u32 n = 1 + rnd() % 16;
  for (u32 i = 0; i < n; i++) {
    const u32 mask = (1u << (rnd() % 8)) | ((rnd() & 1) ? 1u << (rnd() % 32) : 0);
    b.ev.push_back(Event{mask, (rnd() % 3) ? 0u : 1 + rnd() % 8});
  }
  return b;
}

// The block's steps and loads one by one, from event `from` on.
void run_events(CPUState *c, const Block &b, size_t from = 0) {
  for (size_t i = from; i < b.ev.size(); i++) {
    if (b.ev[i].load_rt)
      g_psx_cyc.batch += psx_cyc_ram_load_shadow(c, b.ev[i].load_rt, b.ev[i].mask);
    else
      psx_cyc_step(c, b.ev[i].mask);
  }
}

void expect_same_shadow(const CPUState &want, const CPUState &got, int round) {
  ASSERT_TRUE(psx_cyc_shadow_equal(want.read_absorb, got.read_absorb)) << "round " << round;
}

constexpr u64 kSites = 0x6;  // the block's bits of the known-cached set

TEST_F(Memo, AHitAndAHitLeftMidwayEqualTheBlocksOwnSteps) {
  ASSERT_EQ(psx_load_delay_enabled(), 1);
  u32 seed = 31337;
  for (int round = 0; round < 3000; round++) {
    const Block b = random_block(seed);
    PsxCycMemo m = empty_memo();
    const PsxCycMemoEntry *hit = nullptr;
    PsxCycMemoRec rec{};
    // First pass: recorded while the block runs its own steps.
    CPUState want = b.entry;
    psx_cycles_reset_for_boot();
    open_block(1);
    g_psx_cyc.batch = 3;  // whatever the block found in the batch
    u32 cm = psx_cyc_memo_open(&want, &m, 0xF, kSites, &hit, &rec);
    ASSERT_EQ(cm, (u32)PSX_CYC_MEMO_RECORD) << "round " << round;
    run_events(&want, b);
    psx_cyc_memo_close(&want, &m, cm, hit, &rec);
    const u32 charged = g_psx_cyc.batch - 3;
    // Second pass: a hit applies the record.
    CPUState got = b.entry;
    g_psx_cyc.batch = 0;
    cm = psx_cyc_memo_open(&got, &m, 0xF, kSites, &hit, &rec);
    ASSERT_EQ(cm, (u32)PSX_CYC_MEMO_HIT) << "round " << round;
    psx_cyc_memo_close(&got, &m, cm, hit, &rec);
    ASSERT_EQ(g_psx_cyc.batch, charged) << "round " << round;
    expect_same_shadow(want, got, round);
    ASSERT_EQ(hit->fixed != 0, psx_cyc_shadow_equal(b.entry.read_absorb, want.read_absorb)) << "round " << round;
    // Third pass: the hit leaves the usual path before event k.
    const size_t k = seed % (b.ev.size() + 1);
    std::vector<u64> skipped;
    for (size_t i = 0; i < k; i++) skipped.push_back(b.ev[i].encoded());
    CPUState left = b.entry;
    g_psx_cyc.batch = 0;
    cm = psx_cyc_memo_open(&left, &m, 0xF, kSites, &hit, &rec);
    ASSERT_EQ(cm, (u32)PSX_CYC_MEMO_HIT);
    psx_cyc_memo_replay(&left, skipped.data(), (u32)skipped.size());
    run_events(&left, b, k);
    ASSERT_EQ(g_psx_cyc.batch, charged) << "round " << round << " left at " << k;
    expect_same_shadow(want, left, round);
  }
  open_block(0);
}

TEST_F(Memo, HitsOnlyTheRecordedStatesAndKeepsTheNewestTwo) {
  ASSERT_EQ(psx_load_delay_enabled(), 1);
  u32 seed = 5;
  const Block a = random_block(seed), b = random_block(seed), c = random_block(seed);
  psx_cycles_reset_for_boot();
  open_block(1);
  PsxCycMemo m = empty_memo();
  const PsxCycMemoEntry *hit = nullptr;
  PsxCycMemoRec rec{};
  auto pass = [&](const Block &blk) {
    CPUState s = blk.entry;
    const u32 cm = psx_cyc_memo_open(&s, &m, kSites, kSites, &hit, &rec);
    if (cm == PSX_CYC_MEMO_RECORD) run_events(&s, blk);
    psx_cyc_memo_close(&s, &m, cm, hit, &rec);
    return cm;
  };
  // An empty memo matches no state, the all-zero one included.
  CPUState zero{};
  EXPECT_EQ(psx_cyc_memo_open(&zero, &m, kSites, kSites, &hit, &rec), (u32)PSX_CYC_MEMO_RECORD);
  EXPECT_EQ(pass(a), (u32)PSX_CYC_MEMO_RECORD);
  EXPECT_EQ(pass(b), (u32)PSX_CYC_MEMO_RECORD);
  EXPECT_EQ(pass(a), (u32)PSX_CYC_MEMO_HIT);
  EXPECT_EQ(pass(b), (u32)PSX_CYC_MEMO_HIT);
  // One byte apart is another state.
  Block a2 = a;
  a2.entry.read_absorb[17] ^= 1;
  EXPECT_EQ(pass(a2), (u32)PSX_CYC_MEMO_RECORD);  // replaces a
  EXPECT_EQ(pass(b), (u32)PSX_CYC_MEMO_HIT);
  EXPECT_EQ(pass(a2), (u32)PSX_CYC_MEMO_HIT);
  EXPECT_EQ(pass(c), (u32)PSX_CYC_MEMO_RECORD);  // replaces b
  EXPECT_EQ(pass(a2), (u32)PSX_CYC_MEMO_HIT);
  EXPECT_EQ(pass(b), (u32)PSX_CYC_MEMO_RECORD);
  open_block(0);
}

TEST_F(Memo, StaysOffOutsideTheRecordedPath) {
  ASSERT_EQ(psx_load_delay_enabled(), 1);
  psx_cycles_reset_for_boot();
  PsxCycMemo m = empty_memo();
  const PsxCycMemoEntry *hit = nullptr;
  PsxCycMemoRec rec{};
  CPUState s{};
  // No generated block open: the plain paths are off.
  open_block(0);
  EXPECT_EQ(psx_cyc_memo_open(&s, &m, kSites, kSites, &hit, &rec), (u32)PSX_CYC_MEMO_OFF);
  open_block(1);
  // A fetch of the block not known cached may miss and charge.
  EXPECT_EQ(psx_cyc_memo_open(&s, &m, kSites & ~2ull, kSites, &hit, &rec), (u32)PSX_CYC_MEMO_OFF);
  EXPECT_EQ(psx_cyc_memo_open(&s, &m, kSites, kSites, &hit, &rec), (u32)PSX_CYC_MEMO_RECORD);
  open_block(0);
}

TEST_F(Memo, TheBackEdgeSkipsTheHeadOnlyAfterAnUnchangedHit) {
  ASSERT_EQ(psx_load_delay_enabled(), 1);
  psx_cycles_reset_for_boot();
  open_block(1);
  PsxCycMemoEntry fixed{}, moved{};
  fixed.fixed = 1;
  struct Case {
    u32 cm;
    const PsxCycMemoEntry *hit;
    u64 ic;
    s32 precise;
    int again;
  } cases[] = {
      {PSX_CYC_MEMO_HIT, &fixed, kSites, 0, 1},     {PSX_CYC_MEMO_HIT, &fixed, ~0ull, 0, 1},
      {PSX_CYC_MEMO_HIT, &moved, kSites, 0, 0},     {PSX_CYC_MEMO_RECORD, &fixed, kSites, 0, 0},
      {PSX_CYC_MEMO_OFF, &fixed, kSites, 0, 0},     {PSX_CYC_MEMO_HIT, &fixed, 0, 0, 0},
      {PSX_CYC_MEMO_HIT, &fixed, kSites & 2, 0, 0}, {PSX_CYC_MEMO_HIT, &fixed, kSites, 1, 0},
  };
  for (const Case &c : cases) {
    g_psx_dispatch.precise_slice = c.precise;
    EXPECT_EQ(psx_cyc_memo_again(c.cm, c.hit, c.ic, kSites), c.again) << c.cm << " " << c.ic << " " << c.precise;
  }
  g_psx_dispatch.precise_slice = 0;
  open_block(0);
  EXPECT_EQ(psx_cyc_memo_again(PSX_CYC_MEMO_HIT, &fixed, kSites, kSites), 0);
}

}  // namespace
