// Straight runs of ALU instructions, which the interpreter executes in one
// loop and charges in closed form: they end where the machine differs
// (the next page, a changed word, an instruction of another kind, a
// fetch that misses the instruction cache) and leave exactly the state of
// the single-step executor running the same words one at a time.
#include <cstring>
#include <vector>

#include "../core_fixture.h"
#include "core/dirty_ram.h"
#include "core/dirty_ram_engine.h"
#include "core/interp_cache.h"
#include "core/interpreter.h"
#include "devices/dma.h"

namespace {
constexpr u32 kCode = 0x800A0000u; /* above the overlay floor: interpreted RAM */

/* Encodings worked from the instruction formats. */
constexpr u32 kLuiT0 = 0x3C08800Au;      /* lui   t0, 0x800A */
constexpr u32 kLwT1 = 0x8D090100u;       /* lw    t1, 0x100(t0) */
constexpr u32 kV0Is1 = 0x24020001u;      /* addiu v0, zero, 1 */
constexpr u32 kV1Is2 = 0x24030002u;      /* addiu v1, zero, 2 */
constexpr u32 kA0V0V1 = 0x00432021u;     /* addu  a0, v0, v1 */
constexpr u32 kA1T1V0 = 0x01222821u;     /* addu  a1, t1, v0 */
constexpr u32 kA2A1Sll2 = 0x00053080u;   /* sll   a2, a1, 2 */
constexpr u32 kA3A2Xor = 0x00C43826u;    /* xor   a3, a2, a0 */
constexpr u32 kV0Inc = 0x24420001u;      /* addiu v0, v0, 1 */
constexpr u32 kT2Is3 = 0x240A0003u;      /* addiu t2, zero, 3 */
constexpr u32 kT2Dec = 0x254AFFFFu;      /* addiu t2, t2, -1 */
constexpr u32 kV1V0Sll1 = 0x00021840u;   /* sll   v1, v0, 1 */
constexpr u32 kMultV0V1 = 0x00430018u;   /* mult  v0, v1 */
constexpr u32 kMfloA0 = 0x00002012u;     /* mflo  a0 */
constexpr u32 kSwV0At104 = 0xAD020104u;  /* sw    v0, 0x104(t0) */
constexpr u32 kLwA1At104 = 0x8D050104u;  /* lw    a1, 0x104(t0) */

/* What a run leaves behind. */
struct Outcome {
  u64 cycles = 0, count = 0;
  u32 pc = 0;
  u32 gpr[32] = {};
  u32 hi = 0, lo = 0;
  u8 absorb[33] = {};
  u8 which = 0, fudge = 0, ld = 0;
};

bool operator==(const Outcome &a, const Outcome &b) {
  return a.cycles == b.cycles && a.count == b.count && a.pc == b.pc && !std::memcmp(a.gpr, b.gpr, sizeof a.gpr) &&
         a.hi == b.hi && a.lo == b.lo && !std::memcmp(a.absorb, b.absorb, sizeof a.absorb) && a.which == b.which &&
         a.fudge == b.fudge && a.ld == b.ld;
}

std::ostream &operator<<(std::ostream &os, const Outcome &o) {
  os << "cycles " << o.cycles << " count " << o.count << " pc " << std::hex << o.pc << std::dec << " regs";
  for (u32 r = 1; r < 32; r++)
    if (o.gpr[r]) os << " r" << r << "=" << std::hex << o.gpr[r] << std::dec;
  os << " shadows";
  for (u32 r = 0; r < 33; r++)
    if (o.absorb[r]) os << " r" << r << ":" << (int)o.absorb[r];
  return os << " which " << (int)o.which << " fudge " << (int)o.fudge << " ld " << (int)o.ld;
}

struct InterpRunTest : CoreMachine {
  void SetUp() override { fresh(); }
  void fresh() {
    CoreMachine::SetUp();
    dirty_ram_reset_for_boot();
    dirty_ram_ld_delay_discard();
    dma_init();
  }
  void code(u32 address, const std::vector<u32> &words) {
    for (u32 w : words) {
      psx_write_word(address, w);
      address += 4;
    }
  }
  Outcome outcome(u64 start, u64 count) {
    psx_cyc_batch_flush();
    Outcome o;
    o.cycles = now() - start;
    o.count = count;
    o.pc = cpu.pc;
    std::memcpy(o.gpr, cpu.gpr, sizeof o.gpr);
    o.hi = cpu.hi;
    o.lo = cpu.lo;
    std::memcpy(o.absorb, cpu.read_absorb, sizeof o.absorb);
    o.which = cpu.read_absorb_which;
    o.fudge = cpu.read_fudge;
    o.ld = cpu.ld_which;
    return o;
  }
  /* The run loop from pc until the sequential path reaches stop. */
  Outcome run(u32 pc, u32 stop) {
    const u64 start = now();
    InterpRun r{};
    r.pc = pc;
    r.stop_pc = stop;
    psx_interp_run(&cpu, &r);
    EXPECT_EQ(r.exit, PSX_INTERP_EXIT_SEQUENTIAL);
    cpu.pc = r.pc;
    return outcome(start, r.count);
  }
  /* The single-step executor over the same words, one at a time. */
  Outcome steps(u32 pc, u32 stop) {
    const u64 start = now();
    const u64 before = g_interp.insns_run;
    u64 issued = 0; /* each call; a transfer's delay slot counts in g_interp.insns_run */
    while (pc != stop) {
      u32 next = 0;
      pc = exec_one_fetched(&cpu, pc, psx_read_word(pc), &next) ? cpu.pc : next;
      issued++;
    }
    dirty_ram_ld_delay_flush(cpu.gpr);
    cpu.pc = pc;
    return outcome(start, issued + (g_interp.insns_run - before));
  }
};

struct Program {
  const char *name;
  u32 at; /* offset from kCode */
  std::vector<u32> words;
};

/* Each program runs from its first word to its end both ways. */
TEST_F(InterpRunTest, RunsLeaveTheStateOfSingleSteps) {
  const Program programs[] = {
      /* The run after the load consumes its shadow until addu names t1. */
      {"ALU run in a load's shadow", 0, {kLuiT0, kLwT1, kV0Is1, kV1Is2, kA0V0V1, kA1T1V0, kA2A1Sll2, kA3A2Xor}},
      /* The page ends inside the run: the check point splits it. */
      {"run across a page end", 0xFF0, {kLuiT0, kLwT1, kV0Is1, kV1Is2, kA0V0V1, kV0Inc, kV0Inc, kV0Inc, kA1T1V0}},
      /* Three passes of a loop (bne back to the decrement) with an ALU delay slot. */
      {"loop", 0x40, {kT2Is3, kV0Inc, kT2Dec, 0x1540FFFEu /* bne t2, zero, -2 */, kV1V0Sll1, kA0V0V1}},
      /* The multiply unit's wait and a store and load in the middle. */
      {"runs around mult, mflo, sw and lw",
       0x80,
       {kLuiT0, kV0Is1, kV1Is2, kMultV0V1, kV0Inc, kMfloA0, kA0V0V1, kSwV0At104, kV0Inc, kLwA1At104, kV0Inc,
        kA1T1V0}},
  };
  for (const Program &pr : programs) {
    const u32 pc = kCode + pr.at, stop = pc + 4u * (u32)pr.words.size();
    /* Twice: the cold pass misses the cache at every line, which ends the
       load shadows; the warm one keeps them. */
    Outcome by_run[2], by_step[2];
    fresh();
    code(pc, pr.words);
    psx_write_word(kCode + 0x100, 0x1234u);
    for (Outcome &o : by_run) o = run(pc, stop);
    fresh();
    code(pc, pr.words);
    psx_write_word(kCode + 0x100, 0x1234u);
    for (Outcome &o : by_step) o = steps(pc, stop);
    EXPECT_EQ(by_run[0], by_step[0]) << pr.name << ", cold";
    EXPECT_EQ(by_run[1], by_step[1]) << pr.name << ", warm";
  }
}

/* Eight ALU instructions with no load anywhere: one cycle each, plus the
   two cache lines' misses (7 cycles at a line's first word). */
TEST_F(InterpRunTest, PlainRunCostsOneCycleEach) {
  code(kCode, {kV0Is1, kV1Is2, kA0V0V1, kV0Inc, kV0Inc, kV1V0Sll1, kA0V0V1, kV0Inc});
  const Outcome o = run(kCode, kCode + 32);
  EXPECT_EQ(o.count, 8u);
  EXPECT_EQ(o.cycles, 8u + (psx_icache_enabled() ? 14u : 0u));
  EXPECT_EQ(o.gpr[2], 4u);
  EXPECT_EQ(o.gpr[3], 6u);
  EXPECT_EQ(o.gpr[4], 9u);
}

/* A word in the middle of a run that was decoded and run already changes:
   to another ALU instruction, then to a load. The next runs execute what
   RAM holds, and still agree with single steps. */
TEST_F(InterpRunTest, WordChangedInsideARunIsExecutedAsChanged) {
  const std::vector<u32> words = {kLuiT0, kV0Is1, kV1Is2, kA0V0V1, kV0Inc, kV0Inc, kA1T1V0};
  const u32 stop = kCode + 4u * (u32)words.size();
  code(kCode, words);
  psx_write_word(kCode + 0x100, 0x50u);
  run(kCode, stop);
  ASSERT_EQ(cpu.gpr[4], 3u);
  const u32 changed[] = {0x24040007u /* addiu a0, zero, 7 */, 0x8D040100u /* lw a0, 0x100(t0) */};
  for (u32 w : changed) {
    std::memcpy(memory_get_ram_ptr() + ((kCode + 12) & 0x1FFFFFu), &w, 4); /* nothing told */
    const Outcome by_run = run(kCode, stop);
    EXPECT_EQ(by_run.gpr[4], w == changed[0] ? 7u : 0x50u);
    fresh();
    code(kCode, words);
    psx_write_word(kCode + 0x100, 0x50u);
    psx_write_word(kCode + 12, w);
    const Outcome by_step = steps(kCode, stop);
    EXPECT_EQ(by_run.gpr[4], by_step.gpr[4]);
    EXPECT_EQ(by_run.count, by_step.count);
    fresh();
    code(kCode, words);
    psx_write_word(kCode + 0x100, 0x50u);
    run(kCode, stop);
  }
}

/* A store just before a run rewrites a word of it that earlier runs decoded
   and charged: the run executes the new word. The program builds an
   instruction in t1 and stores it at +0x1C, three words after the store:
   first "addiu v0, v0, 1" (the word already there), then, with the ORI
   changed, "addiu v0, v0, 16". */
TEST_F(InterpRunTest, StoreRewritesAWordOfTheRunThatFollows) {
  const u32 kLuiT1 = 0x3C092442u;    /* lui t1, 0x2442 */
  const u32 kOriT1Is1 = 0x35290001u; /* ori t1, t1, 1 */
  const u32 kOriT1Is16 = 0x35290010u; /* ori t1, t1, 16 */
  const u32 kSwT1At1C = 0xAD09001Cu; /* sw t1, 0x1C(t0) */
  const std::vector<u32> words = {kLuiT0, kLuiT1, kOriT1Is1, kV0Inc, kV0Inc, kV0Inc, kSwT1At1C, kV0Inc, kV0Inc, kV0Inc};
  const u32 stop = kCode + 4u * (u32)words.size();
  code(kCode, words);
  EXPECT_EQ(run(kCode, stop).gpr[2], 6u);
  psx_write_word(kCode + 8, kOriT1Is16);
  cpu.gpr[2] = 0;
  const Outcome by_run = run(kCode, stop);
  EXPECT_EQ(by_run.gpr[2], 3u + 16u + 2u);
  fresh();
  code(kCode, words);
  steps(kCode, stop);
  psx_write_word(kCode + 8, kOriT1Is16);
  cpu.gpr[2] = 0;
  EXPECT_EQ(by_run, steps(kCode, stop));
}

/* The cache misses at a line start inside a run: the run stops there and
   the fetch is charged where the single-step executor charges it. */
TEST_F(InterpRunTest, FetchMissInsideARunIsCharged) {
  if (!psx_icache_enabled()) GTEST_SKIP() << "instruction cache model off";
  const std::vector<u32> words = {kV0Is1, kV1Is2, kA0V0V1, kV0Inc, kV0Inc, kV1V0Sll1, kA0V0V1, kV0Inc};
  code(kCode, words);
  run(kCode, kCode + 32); /* both lines cached */
  psx_icache_reset();     /* the second line is gone again */
  run(kCode, kCode + 16);
  const Outcome by_run = run(kCode, kCode + 32);
  fresh();
  code(kCode, words);
  steps(kCode, kCode + 32);
  psx_icache_reset();
  steps(kCode, kCode + 16);
  const Outcome by_step = steps(kCode, kCode + 32);
  EXPECT_EQ(by_run, by_step);
  EXPECT_EQ(by_run.cycles, 8u + 7u); /* the second line's miss */
}
}  // namespace
