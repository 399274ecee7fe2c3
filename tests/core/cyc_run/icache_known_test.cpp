// The set of fetch words generated code knows cached, against the cache's
// cost model: a miss at word w of a line refills it from w to its end for
// 7 - w cycles; a word the set holds is not looked at again until something
// may have changed the tags.
#include "core/psx_generated.h"
#include "tests/core/core_fixture.h"

namespace {

using IcacheKnown = CoreMachine;

TEST_F(IcacheKnown, KnownWordsCostNothingAndARefillEmptiesTheSet) {
  ASSERT_EQ(psx_icache_enabled(), 1);
  g_psx_cyc.bb_defer = 1;
  u64 ic = 0;
  struct Step {
    u32 pc;
    u64 bit;
    u32 cycles;  // charged by this fetch
    u64 set;     // the set afterwards
  } steps[] = {
      {0x80001000u, 0x1, 7, 0x1},  // miss at word 0: the whole line
      {0x80001000u, 0x1, 0, 0x1},  // known
      {0x80001008u, 0x2, 0, 0x3},  // word 2 of the same line hits
      {0x00001004u, 0x0, 0, 0x3},  // the same line through KUSEG hits; bit 0 keeps nothing
      {0x80002008u, 0x4, 5, 0x4},  // a line 4 KiB on takes the slot from word 2
      {0x80001008u, 0x2, 5, 0x2},  // so word 2 of the first line misses again
      {0x80001000u, 0x1, 7, 0x1},  // and word 0 was left invalid by the partial fill
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.pc);
    const u64 before = psx_cycle_count + g_psx_cyc.batch;  // a miss commits the batch
    psx_icache_fetch_known(&cpu, s.pc, &ic, s.bit);
    EXPECT_EQ(psx_cycle_count + g_psx_cyc.batch - before, s.cycles);
    EXPECT_EQ(ic, s.set);
  }
  EXPECT_EQ(psx_icache_hits_known(0x80001004u, &ic, 0x8), 1);
  EXPECT_EQ(ic, 0x9u);
  EXPECT_EQ(psx_icache_hits_known(0x80002000u, &ic, 0x10), 0);  // word 0 of the line before it
  EXPECT_EQ(ic, 0x9u);
  g_psx_cyc.bb_defer = 0;
}

TEST_F(IcacheKnown, ModelOffKnowsEveryWord) {
  g_psx_icache.enabled = 0;
  u64 ic = 0;
  EXPECT_EQ(psx_icache_hits_known(0x80003000u, &ic, 0x2), 1);
  EXPECT_EQ(ic, 0x2u);
  g_psx_icache.enabled = 1;
}

TEST_F(IcacheKnown, InterruptCheckThatCallsTheRuntimeEmptiesTheSet) {
  u64 ic = 0x5;
  psx_check_interrupts(&cpu);  // arms the inline check with nothing pending
  psx_check_interrupts_known(&cpu, 0x80001000u, &ic);
  EXPECT_EQ(ic, 0x5u);
  cpu.cop0[PSX_COP0_SR] = 0;  // interrupts off: the runtime looks, delivers nothing
  interrupts_write_i_mask(1);
  psx_irq_raise(PSX_IRQ_VBLANK, 0);
  psx_check_interrupts_known(&cpu, 0x80001000u, &ic);
  EXPECT_EQ(ic, 0u);
}

}  // namespace
