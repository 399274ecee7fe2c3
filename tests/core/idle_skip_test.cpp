// The idle-loop skip observed at one check PC: the first observation starts
// the candidate, the second takes the snapshot, the next four build the
// streak, and the sixth may skip whole passes up to the VBlank.
#include "core/device_events.h"
#include "core/interrupts.h"
#include "core/psx_cycles.h"
#include "core/psx_generated.h"
#include "core/psx_idle_skip.h"
#include "core/psx_idle_skip_diag.h"
#include "core_fixture.h"
#include "tests/core/machine/run_options_scope.h"

namespace {
constexpr u32 kPc = 0x80010100u;
constexpr int kCounter = 8;

struct IdleSkip : CoreMachine {
  void SetUp() override {
    CoreMachine::SetUp();
    interrupts_write_i_mask(0);
    psx_idle_skip_set_enabled(1);
    psx_idle_skip_resync();
    g_idle_skip_diag.count = 0;
    g_idle_skip_diag.cycles = 0;
  }
  void TearDown() override {
    psx_idle_skip_set_enabled(0);
    CoreMachine::TearDown();
  }
  /* Runs the machine until the VBlank is `left` cycles away. */
  void place_vblank(u32 left) {
    psx_devices_service_to_now();
    u32 now = interrupts_cycles_to_vblank();
    if (now <= left) {
      psx_cyc_commit(now + 1);
      psx_devices_service_to_now();
      now = interrupts_cycles_to_vblank();
    }
    ASSERT_GT(now, left);
    psx_cyc_commit(now - left);
    psx_devices_service_to_now();
    ASSERT_EQ(interrupts_cycles_to_vblank(), left);
  }
};

struct Case {
  const char *name;
  u32 period;
  u32 counter_at_sixth;  // 0: a pure spin (no register changes)
  u32 vblank_after_sixth;
  bool store_before_sixth;
  u64 skipped;
  u32 counter_after;
};

/* From the hardware-independent rules: k = ceil(L / q) passes, a countdown
   never reaching 0 (at most counter - 1 passes), nothing when q >= L. */
const Case kCases[] = {
    {"countdown_12_cycles_vblank_100", 12, 1000, 100, false, 108, 991},
    {"countdown_at_1_is_never_skipped", 12, 1, 100, false, 0, 1},
    {"countdown_stops_before_0", 12, 5, 1000, false, 48, 1},
    {"spin_12_cycles_vblank_100", 12, 0, 100, false, 108, 0},
    {"period_above_the_horizon", 40, 0, 30, false, 0, 0},
    {"store_breaks_the_candidate", 12, 0, 100, true, 0, 0},
};

TEST_F(IdleSkip, SixthObservationSkipsToTheVBlank) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    place_vblank(c.vblank_after_sixth + 5 * c.period);
    cpu.gpr[kCounter] = c.counter_at_sixth ? c.counter_at_sixth + 5 : 0;
    for (int obs = 1; obs <= 6; obs++) {
      if (obs > 1) {
        psx_cyc_commit(c.period);
        if (c.counter_at_sixth) cpu.gpr[kCounter]--;
      }
      if (obs == 6 && c.store_before_sixth) psx_write_word(0x80001000u, 1);
      const u64 before = psx_get_cycle_count();
      psx_idle_note_check(&cpu, kPc);
      const u64 skipped = psx_get_cycle_count() - before;
      EXPECT_EQ(skipped, obs == 6 ? c.skipped : 0u) << "observation " << obs;
    }
    EXPECT_EQ(g_idle_skip_diag.cycles, c.skipped);
    EXPECT_EQ(g_idle_skip_diag.count, c.skipped ? 1u : 0u);
    EXPECT_EQ(cpu.gpr[kCounter], c.counter_after);
    TearDown();
  }
}

/* Devices answer from where they were last advanced; the horizon counts from
   the counter, so a lag of cycles not yet given to the devices is no skip
   past the VBlank. */
TEST_F(IdleSkip, HorizonCountsFromTheCounterNotTheLastDeviceStep) {
  place_vblank(500);
  g_psx_cyc.batch += 120;  // charged, not yet committed
  EXPECT_EQ(psx_idle_cycles_to_next_observable_event(), 380u);
  psx_cyc_batch_flush();
}

/* The switch is the run option idle_skip, taken anew at every reset of the
   interrupt controller; a reset also forgets the statistics. */
TEST_F(IdleSkip, AResetTakesTheOptionInForce) {
  ScopedRunOptions run;
  g_idle_skip_diag.count = 3;
  run.options.idle_skip = 1;
  run.apply();
  interrupts_init();
  EXPECT_EQ(psx_idle_skip_is_enabled(), 1);
  EXPECT_EQ(g_idle_skip_diag.count, 0u);
  run.options.idle_skip = 0;
  run.apply();
  EXPECT_EQ(psx_idle_skip_is_enabled(), 1);  // latched until the reset
  interrupts_init();
  EXPECT_EQ(psx_idle_skip_is_enabled(), 0);
}
}  // namespace
