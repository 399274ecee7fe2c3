// Cycle batching, the device scheduler's service points, the load-stall
// shadow and the access costs of timed loads.
#include <cstdlib>
#include <cstring>

#include "core/device_events.h"
#include "core/psx_generated.h"
#include "core/psx_pipeline.h"
#include "core/psx_video_timing.h"
#include "core/state_cpu.h"
#include "core_fixture.h"
#include "devices/sio.h"
#include "tests/core/machine/run_options_scope.h"

using Cycles = CoreMachine;

constexpr u32 I_STAT_ADDR = 0x1F801070u;

TEST_F(Cycles, ServicePointIsAtMostHorizonAheadWithNoNearEvent) {
  psx_devices_service_to_now();
  EXPECT_EQ(psx_next_service_cycle, psx_cycle_count + PSX_SERVICE_HORIZON);
}

TEST_F(Cycles, BatchOpenedTenCyclesBeforeServiceCommitsAfterTenInstructions) {
  psx_devices_service_to_now();
  psx_advance_cycles(PSX_SERVICE_HORIZON - 10);
  const u64 base = psx_cycle_count;
  for (int i = 0; i < 9; i++) psx_cyc_charge(1);
  EXPECT_EQ(psx_cycle_count, base);
  EXPECT_EQ(g_psx_cyc.batch, 9u);
  psx_cyc_charge(1);
  EXPECT_EQ(psx_cycle_count, base + 10);
  EXPECT_EQ(g_psx_cyc.batch, 0u);
  EXPECT_EQ(psx_next_service_cycle, psx_cycle_count + PSX_SERVICE_HORIZON);
}

TEST_F(Cycles, BatchOpenedAtTheServicePointHasLimitOne) {
  ASSERT_EQ(psx_next_service_cycle, 0u);
  psx_cyc_charge(1);
  EXPECT_EQ(psx_cycle_count, 1u);
  EXPECT_EQ(g_psx_cyc.batch, 0u);
  EXPECT_EQ(psx_next_service_cycle, 1u + PSX_SERVICE_HORIZON);
}

TEST_F(Cycles, BlockDeferKeepsTheWholeBlockInOneBatch) {
  psx_devices_service_to_now();
  g_psx_cyc.bb_defer = 1;
  for (int i = 0; i < 200; i++) psx_cyc_step(&cpu, 0);
  EXPECT_EQ(psx_cycle_count, 0u);
  EXPECT_EQ(g_psx_cyc.batch, 200u);
  EXPECT_EQ(now(), 200u);
  psx_cyc_bb_defer_end();
  EXPECT_EQ(g_psx_cyc.bb_defer, 0);
  EXPECT_EQ(psx_cycle_count, 200u);
  EXPECT_EQ(g_psx_cyc.batch, 0u);
}

TEST_F(Cycles, CatchUpStopsOnEveryTimerEvent) {
  // Counter 2, system clock, target 5, reset at target, repeat: one IRQ per 5
  // cycles, the first a cycle late as the mode write holds the count at 0 for
  // two cycles.
  timers_write(0x1F801128, 5);
  timers_write(0x1F801124, 0x0058);
  psx_devices_service_to_now();
  EXPECT_EQ(psx_next_service_cycle, psx_cycle_count + 6);
  g_psx_cyc.bb_defer = 1;
  psx_cyc_charge(100);
  psx_cyc_bb_defer_end();
  EXPECT_EQ(psx_cycle_count, 100u);
  EXPECT_EQ(timers_read(0x1F801120), 4u);  // 99 counted cycles since the write
  EXPECT_TRUE(interrupts_get_i_stat() & (1u << PSX_IRQ_TIMER2));
  EXPECT_EQ(psx_devices_synced_cycle(), 100u);
}

// The interrupt registers change only at device events: reading them between
// service points steps no device, while any other device access does.
TEST_F(Cycles, InterruptStatusReadBeforeTheServicePointStepsNoDevice) {
  psx_devices_service_to_now();
  psx_read_word(I_STAT_ADDR);
  psx_cycle_count += 100;
  EXPECT_EQ(psx_read_word(I_STAT_ADDR), 0u);
  EXPECT_EQ(psx_devices_synced_cycle(), 0u);
  psx_read_word(0x1F801120);
  EXPECT_EQ(psx_devices_synced_cycle(), 100u);
}

// Registers that change only at device events (interrupts, DMA, serial
// status, GPU status, a quiet CD-ROM's interrupt flag) are read without
// stepping the devices to now; every other device read steps them.
TEST_F(Cycles, OnlyReadsOfClockDrivenRegistersStepTheDevices) {
  const struct {
    u32 address;
    int width;
    bool steps;
  } cases[] = {
      {I_STAT_ADDR, 4, false}, {0x1F801074u, 4, false}, {0x1F8010A8u, 4, false}, {0x1F8010F0u, 4, false},
      {0x1F801044u, 2, false}, {0x1F801814u, 4, false}, {0x1F801120u, 4, true},  {0x1F801DAEu, 2, true},
      {0x1F801800u, 1, true},  {0x1F801810u, 4, true},  {0x1F801040u, 1, true},  {0x1F801824u, 4, true},
      {0x1F801803u, 1, false}, {0x1F801801u, 1, true},  {0x1F801802u, 1, true},
  };
  for (const auto &c : cases) {
    psx_devices_service_to_now();
    psx_read_word(I_STAT_ADDR);  // nothing stale any more
    const u64 before = psx_devices_synced_cycle();
    psx_cycle_count += 100;
    ASSERT_LT(psx_cycle_count, psx_next_service_cycle);
    if (c.width == 4) psx_read_word(c.address);
    if (c.width == 2) psx_read_half(c.address);
    if (c.width == 1) psx_read_byte(c.address);
    EXPECT_EQ(psx_devices_synced_cycle(), c.steps ? psx_cycle_count : before) << std::hex << c.address;
  }
}

// The CD-ROM's index register only picks what its other ports show: its
// write steps no device and leaves the service point; a write to any other
// CD-ROM port steps them all to now.
TEST_F(Cycles, OnlyTheCdromIndexWriteLeavesTheDevicesBehind) {
  const struct {
    u32 address;
    u32 value;
    bool steps;
  } cases[] = {{0x1F801800u, 1, false}, {0x1F801800u, 0, false}, {0x1F801803u, 0x1F, true}, {0x1F801802u, 0x1F, true}};
  for (const auto &c : cases) {
    psx_devices_service_to_now();
    psx_read_word(I_STAT_ADDR);
    const u64 before = psx_devices_synced_cycle(), service = psx_next_service_cycle;
    psx_cycle_count += 100;
    ASSERT_LT(psx_cycle_count, psx_next_service_cycle);
    psx_write_byte(c.address, c.value);
    EXPECT_EQ(psx_devices_synced_cycle(), c.steps ? psx_cycle_count : before) << std::hex << c.address;
    if (!c.steps) {
      EXPECT_EQ(psx_next_service_cycle, service) << std::hex << c.address;
    }
  }
  psx_write_byte(0x1F801800u, 1);
  EXPECT_EQ(psx_read_byte(0x1F801800u) & 3u, 1u);
}

// A serial byte in flight: polling the status register sees the byte arrive
// at the same cycle whether or not each poll steps every device.
TEST_F(Cycles, SerialStatusPollsSeeTheByteWhenFullSteppingDoes) {
  auto arrival = [&](bool step_each_poll) {
    psx_cycles_reset_for_boot();
    interrupts_init();
    timers_init();
    sio_init();
    psx_devices_service_to_now();
    psx_write_half(0x1F80104Eu, 0x0088);  // baud
    psx_write_half(0x1F801048u, 0x000D);  // 8 bits, factor 1
    psx_write_half(0x1F80104Au, 0x1003);  // TX enable, select port 1
    psx_write_byte(0x1F801040u, 0x01);
    for (int poll = 0; poll < 100000; ++poll) {
      psx_advance_cycles(7);
      if (step_each_poll) psx_read_word(0x1F801120u);
      if (psx_read_half(0x1F801044u) & 2u) return psx_get_cycle_count();
    }
    return u64(0);
  };
  const u64 stepped = arrival(true);
  ASSERT_NE(stepped, 0u) << "the byte never arrived";
  EXPECT_EQ(arrival(false), stepped);
}

// A device write can bring an event before the service point worked out
// earlier: the next status read syncs and sees it.
TEST_F(Cycles, InterruptStatusReadSeesAnEventAWriteBroughtForward) {
  psx_devices_service_to_now();
  ASSERT_EQ(psx_next_service_cycle, PSX_SERVICE_HORIZON);
  // Counter 2, system clock, target 5, IRQ at target.
  psx_write_word(0x1F801128, 5);
  psx_write_word(0x1F801124, 0x0058);
  psx_cycle_count += 10;
  ASSERT_LT(psx_cycle_count, psx_next_service_cycle);
  EXPECT_TRUE(psx_read_word(I_STAT_ADDR) & (1u << PSX_IRQ_TIMER2));
  EXPECT_EQ(psx_devices_synced_cycle(), 10u);
}

// The scheduler keeps the answers of sources no access touched: a read of
// another device leaves the counter's event where it was, a write to the
// counter moves it, and a video standard change moves the VBlank.
TEST_F(Cycles, ServicePointFollowsEveryAccessThatMovesAnEvent) {
  psx_devices_service_to_now();
  // Counter 2, system clock, target 5000, IRQ at target, set at cycle 0 (the
  // count holds 0 for two cycles after the mode write: it reads c - 1 at c).
  psx_write_word(0x1F801128, 5000);
  psx_write_word(0x1F801124, 0x0058);
  psx_cycle_count += 10;
  psx_read_half(0x1F801044); /* SIO status */
  EXPECT_EQ(psx_next_service_cycle, 5001u);
  psx_cycle_count += 10;
  psx_write_word(0x1F801128, 100);
  psx_read_half(0x1F801044);
  EXPECT_EQ(psx_next_service_cycle, 101u);
  psx_write_word(0x1F801124, 0);
  psx_read_half(0x1F801044);
  EXPECT_EQ(psx_next_service_cycle, psx_cycle_count + PSX_SERVICE_HORIZON);
}

TEST_F(Cycles, VideoStandardChangeMovesTheVblankEvent) {
  const u32 ntsc = g_psx_video_timing.vblank_cycles;
  psx_video_timing_set_pal(1);
  ASSERT_GT(g_psx_video_timing.vblank_cycles, ntsc + PSX_SERVICE_HORIZON);
  interrupts_set_cycles_since_vblank(ntsc - 100);
  psx_devices_service_to_now();
  ASSERT_EQ(psx_next_service_cycle, psx_cycle_count + PSX_SERVICE_HORIZON);
  psx_video_timing_set_pal(0);
  psx_read_half(0x1F801044);
  EXPECT_EQ(psx_next_service_cycle, psx_cycle_count + 100);
}

TEST_F(Cycles, AccumulatorCountsInsteadOfTheBatchAndCommitsFirst) {
  psx_devices_service_to_now();
  u32 acc = 0;
  g_psx_cyc.local_acc = &acc;
  psx_cyc_mode_refresh();
  for (int i = 0; i < 5; i++) psx_cyc_step(&cpu, 0);
  EXPECT_EQ(acc, 5u);
  EXPECT_EQ(now(), 5u);
  psx_cyc_batch_flush();
  EXPECT_EQ(acc, 0u);
  EXPECT_EQ(psx_cycle_count, 5u);
  g_psx_cyc.local_acc = nullptr;
  psx_cyc_mode_refresh();
}

TEST_F(Cycles, LoadShadowMakesIndependentInstructionsFree) {
  psx_devices_service_to_now();
  cpu.read_absorb_which = 3;
  cpu.read_absorb[3] = 2;
  psx_cyc_step(&cpu, 1u << 4);
  psx_cyc_step(&cpu, 1u << 5);
  EXPECT_EQ(now(), 0u);
  psx_cyc_step(&cpu, 1u << 5);
  EXPECT_EQ(now(), 1u);
}

TEST_F(Cycles, TouchingTheLoadedRegisterEndsItsShadow) {
  psx_devices_service_to_now();
  cpu.read_absorb_which = 3;
  cpu.read_absorb[3] = 4;
  psx_cyc_step(&cpu, 1u << 3);  // absorbed, then the shadow of r3 ends
  EXPECT_EQ(now(), 0u);
  psx_cyc_step(&cpu, 0);
  EXPECT_EQ(now(), 1u);
}

TEST_F(Cycles, SecondOfTwoLoadsPaysNoExtraTwo) {
  psx_devices_service_to_now();
  cpu.gpr[1] = 0x80001000;
  psx_cyc_load_word(&cpu, 0x80001000, 2, 1u << 1);
  EXPECT_EQ(now(), 1u + 5 + 2);
  psx_cyc_load_word(&cpu, 0x80001004, 3, 1u << 1);
  EXPECT_EQ(now(), 8u + 1 + 5);
}

TEST_F(Cycles, LoadIntoThePendingRegisterRetiresIntoSlotZero) {
  psx_devices_service_to_now();
  psx_cyc_load_word(&cpu, 0x80001000, 2, 0);
  psx_cyc_load_word(&cpu, 0x80001004, 2, 0);
  EXPECT_EQ(cpu.read_fudge, 0u);
  EXPECT_EQ(now(), 8u + 1 + 5);
}

TEST_F(Cycles, ScratchpadLoadChargesOnlyTheIssueStep) {
  psx_devices_service_to_now();
  psx_cyc_load_word(&cpu, 0x1F800010, 2, 0);
  EXPECT_EQ(now(), 1u);
  EXPECT_EQ(cpu.ld_absorb, 0u);
  EXPECT_EQ(cpu.ld_which, 2u);
}

struct CostCase {
  u32 address;
  int width;  // 4, 2, 1
  u32 cost;   // without the issue cycle and the +2
};

TEST_F(Cycles, DeviceAccessCostsByRegionAndWidth) {
  const CostCase cases[] = {
      {0x1F801814, 4, 3},  {0x1F801C00, 4, 38}, {0x1F801C00, 2, 18}, {0x1F801801, 1, 8}, {0x1F801800, 4, 26},
      {0x1F801800, 2, 14}, {0x1F801070, 4, 3},  {0x1F801100, 2, 3},  {0x1F801824, 4, 3}, {0x1F802000, 1, 2},
      {0xBFC00000, 4, 2},  {0x1F000000, 4, 2},  {0x80000000, 1, 5},
  };
  for (const CostCase &c : cases) {
    SetUp();
    psx_devices_service_to_now();
    const u64 before = now();
    if (c.width == 4)
      psx_cyc_load_word_slow(&cpu, c.address, 2, 0);
    else if (c.width == 2)
      psx_cyc_load_half_slow(&cpu, c.address, 2, 0);
    else
      psx_cyc_load_byte(&cpu, c.address, 2, 0);
    psx_cyc_batch_flush();
    EXPECT_EQ(psx_cycle_count - before, 1u + c.cost + 2) << std::hex << c.address << " width " << c.width;
  }
}

TEST_F(Cycles, Lwc2FromRamCostsFourPlusTwoWithoutIssueStep) {
  psx_devices_service_to_now();
  psx_cyc_lwc2_read(&cpu, 0x80000100);
  EXPECT_EQ(now(), 6u);
  EXPECT_EQ(cpu.ld_which, PSX_LD_NONE);
}

// The load timing options, taken at the reset of the cycle core.
struct CyclesOptions : CoreMachine {
  ScopedRunOptions run;
  void reset_with(void (*edit)(PsxRunOptions &)) {
    edit(run.options);
    run.apply();
    psx_cycles_reset_for_boot();
    psx_devices_service_to_now();
  }
};

TEST_F(CyclesOptions, MmioWaitOffMakesDeviceLoadsCostTwo) {
  reset_with([](PsxRunOptions &o) { o.mmio_wait = 0; });
  psx_cyc_load_word_slow(&cpu, 0x1F801C00, 2, 0);
  psx_cyc_batch_flush();
  EXPECT_EQ(psx_cycle_count, 1u + 2 + 2);
}

TEST_F(CyclesOptions, LoadDelayOffChargesNothingForRamBytesButLwc2Still) {
  reset_with([](PsxRunOptions &o) { o.load_delay = 0; });
  psx_cyc_load_byte(&cpu, 0x80000010, 2, 0);
  psx_cyc_load_word(&cpu, 0x80000010, 2, 0);
  EXPECT_EQ(psx_get_cycle_count(), 0u);
  psx_cyc_lwc2_read(&cpu, 0x80000010);
  EXPECT_EQ(psx_get_cycle_count(), 6u);
}

TEST_F(CyclesOptions, PollProofAddsToRamLoadsOnly) {
  reset_with([](PsxRunOptions &o) { o.poll_proof = 16; });
  psx_cyc_load_word(&cpu, 0x80000010, 2, 0);
  EXPECT_EQ(psx_get_cycle_count(), 1u + 7 + 16);
  psx_cyc_load_word(&cpu, 0x1F800010, 3, 0);
  EXPECT_EQ(psx_get_cycle_count(), 24u + 1);
}

TEST_F(CyclesOptions, AResetWithTheDefaultsUndoesEarlierOptions) {
  reset_with([](PsxRunOptions &o) {
    o.mmio_wait = 0;
    o.poll_proof = 16;
    o.event_step_conservative = 1;
  });
  EXPECT_EQ(g_psx_cyc.event_step_conservative, 1);
  reset_with([](PsxRunOptions &o) { psx_run_options_defaults(&o); });
  EXPECT_EQ(g_psx_cyc.event_step_conservative, 0);
  psx_cyc_load_word_slow(&cpu, 0x1F801C00, 2, 0);  // SPU word: 38 wait states again
  psx_cyc_batch_flush();
  EXPECT_EQ(psx_cycle_count, 1u + 2 + 38);
  EXPECT_EQ(g_psx_cyc.poll_proof, 0u);
}

TEST_F(Cycles, MultiplyLatencyByOperandSize) {
  EXPECT_EQ(psx_mult_latency_s(0x7FF), 7u);
  EXPECT_EQ(psx_mult_latency_s(0), 7u);
  EXPECT_EQ(psx_mult_latency_s(-0x800), 7u);
  EXPECT_EQ(psx_mult_latency_s(-0x801), 10u);
  EXPECT_EQ(psx_mult_latency_s(0xFFFFF), 10u);
  EXPECT_EQ(psx_mult_latency_s(0x100000), 14u);
  EXPECT_EQ(psx_mult_latency_s((s32)0x80000000u), 14u);
  EXPECT_EQ(psx_mult_latency_u(0x80000000u), 14u);
  EXPECT_EQ(psx_mult_latency_u(0x7FF), 7u);
}

TEST_F(Cycles, MfhiWaitsOnlyForTheRemainingMultiplyTime) {
  psx_devices_service_to_now();
  psx_muldiv_set(&cpu, 7);
  psx_advance_cycles(7);
  psx_muldiv_stall(&cpu);
  EXPECT_EQ(now(), 7u);

  psx_muldiv_set(&cpu, 10);
  psx_advance_cycles(9);  // ready one cycle later: overlaps the MFHI
  psx_muldiv_stall(&cpu);
  EXPECT_EQ(now(), 16u);
  EXPECT_EQ(cpu.muldiv_ready, 16u);

  psx_muldiv_set(&cpu, 5);
  cpu.read_absorb_which = 4;
  cpu.read_absorb[4] = 3;
  psx_muldiv_stall(&cpu);
  EXPECT_EQ(now(), 21u);
  EXPECT_EQ(cpu.read_absorb[4], 0u);
}

TEST_F(Cycles, GteCommandsWaitForTheRunningOne) {
  psx_devices_service_to_now();
  EXPECT_EQ(psx_gte_cmd_latency(0x30), 22u);
  EXPECT_EQ(psx_gte_cmd_latency(0x4A180030), 22u);
  EXPECT_EQ(psx_gte_cmd_latency(0x05), 0u);
  psx_gte_set(&cpu, psx_gte_cmd_latency(0x30));
  psx_gte_set(&cpu, psx_gte_cmd_latency(0x30));
  EXPECT_EQ(now(), 22u);
  EXPECT_EQ(cpu.gte_ready, 44u);
}

// A GTE command inside a block with an open batch: with the GTE idle the time
// is read without servicing devices unless the batch has reached the service
// point; a stall commits the batch first, so the devices see its end.
TEST_F(Cycles, GteWaitServicesDevicesOnlyWhereAFlushWould) {
  struct Case {
    u32 gap;     // service point ahead of the committed count
    u32 batch;   // open batch
    u32 busy;    // GTE cycles still running after the batch
    u64 synced;  // devices' time after the command, relative to the start
  };
  const Case cases[] = {
      {100, 30, 0, 0},    // idle, short of the point: nothing serviced
      {100, 100, 0, 100}, // idle, batch at the point: serviced to its end
      {100, 30, 20, 0},   // stall ends short of the point
      {100, 30, 90, 120}, // stall crosses the point: serviced to its end
      {100, 120, 5, 120}, // batch past the point: serviced at its end, before the stall
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "gap " << c.gap << " batch " << c.batch << " busy " << c.busy);
    psx_devices_service_to_now();
    const u64 start = psx_cycle_count;
    psx_next_service_cycle = start + c.gap;
    g_psx_cyc.bb_defer = 1;
    g_psx_cyc.batch = c.batch;
    cpu.gte_ready = start + c.batch + c.busy;
    psx_gte_set(&cpu, 7);
    EXPECT_EQ(now(), start + c.batch + c.busy);
    EXPECT_EQ(cpu.gte_ready, start + c.batch + c.busy + 7);
    EXPECT_EQ(psx_devices_synced_cycle(), c.synced ? start + c.synced : start);
    psx_cyc_bb_defer_end();
  }
}

TEST_F(Cycles, Mfc2BeforeTheGteIsFreeBecomesALoadShadow) {
  psx_devices_service_to_now();
  cpu.gte_ready = 3;
  psx_gte_read(&cpu, 8);
  EXPECT_EQ(now(), 3u);
  // The next instruction retires the read into r8's shadow; three more that
  // leave r8 alone run in it for free, a fourth pays again.
  psx_cyc_step(&cpu, 1u << 9);
  EXPECT_EQ(now(), 4u);
  for (int i = 0; i < 3; i++) psx_cyc_step(&cpu, 1u << 9);
  EXPECT_EQ(now(), 4u);
  psx_cyc_step(&cpu, 1u << 9);
  EXPECT_EQ(now(), 5u);
}

TEST_F(Cycles, RenderPassFreezeDiscardsEverythingChargedDuringThePass) {
  psx_devices_service_to_now();
  psx_advance_cycles(100);
  psx_cyc_charge(3);
  const u64 synced = psx_devices_synced_cycle();
  CycleFreezeCheckpoint cp{};
  ASSERT_EQ(psx_cycle_freeze_begin(&cp, 0, nullptr), 1);
  EXPECT_EQ(psx_cycle_freeze_begin(&cp, 0, nullptr), 0);
  psx_advance_cycles(50000);
  EXPECT_EQ(psx_devices_synced_cycle(), synced);
  EXPECT_EQ(psx_cycle_count, 50100u);  // the open batch stays parked in the checkpoint
  psx_cycle_freeze_end(&cp);
  EXPECT_EQ(psx_cycle_count, 100u);
  EXPECT_EQ(g_psx_cyc.batch, 3u);
}

TEST_F(Cycles, FirstCommitAfterRestoreRunsTheScheduler) {
  psx_devices_service_to_now();
  psx_cycle_count = 5000;
  psx_cycles_resync_after_restore();
  psx_state_cpu_resync_timing(&cpu);
  EXPECT_EQ(psx_next_service_cycle, 0u);
  EXPECT_EQ(cpu.read_fudge, PSX_LD_NONE);
  EXPECT_EQ(cpu.muldiv_ready, 5000u);
  psx_cyc_charge(1);
  EXPECT_EQ(psx_next_service_cycle, 5001u + PSX_SERVICE_HORIZON);
}

// A run of steps counted in one call must leave exactly the state of the
// single steps, whatever shadow and pending load it starts from.
TEST_F(Cycles, StepRunEqualsSingleSteps) {
  u32 seed = 12345;
  auto rnd = [&seed]() { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 2000; round++) {
    CPUState a{};
    a.ld_which = (rnd() & 1) ? (u8)(rnd() % 33) : (u8)PSX_LD_NONE;
    a.ld_absorb = rnd() % 8;
    a.read_absorb_which = (u8)(rnd() % 32);
    a.read_fudge = (u8)(rnd() % 33);
    for (u8 &v : a.read_absorb) v = (rnd() & 3) ? 0 : (u8)(rnd() % 6);
    const u32 n = 1 + rnd() % 8;
    u32 masks[8];
    for (u32 i = 0; i < n; i++) masks[i] = (1u << (rnd() % 32)) | ((rnd() & 1) ? 1u << (rnd() % 32) : 0);
    CPUState b = a;
    psx_cycles_reset_for_boot();
    g_psx_cyc.bb_defer = 1;
    for (u32 i = 0; i < n; i++) psx_cyc_step(&a, masks[i]);
    const u32 single = g_psx_cyc.batch;
    psx_cycles_reset_for_boot();
    g_psx_cyc.bb_defer = 1;
    psx_cyc_step_run(&b, n, masks);
    ASSERT_EQ(g_psx_cyc.batch, single) << "round " << round;
    ASSERT_EQ(std::memcmp(a.read_absorb, b.read_absorb, sizeof a.read_absorb), 0) << "round " << round;
    ASSERT_EQ(a.read_absorb_which, b.read_absorb_which);
    ASSERT_EQ(a.read_fudge, b.read_fudge);
    ASSERT_EQ(a.ld_which, b.ld_which);
  }
  g_psx_cyc.bb_defer = 0;
}

// The inline RAM load against the load rules written out step by step.
TEST_F(Cycles, InlineRamLoadFollowsTheLoadRules) {
  u32 seed = 777;
  auto rnd = [&seed]() { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 2000; round++) {
    CPUState a{};
    a.ld_which = (rnd() & 1) ? (u8)(rnd() % 33) : (u8)PSX_LD_NONE;
    a.ld_absorb = rnd() % 8;
    a.read_absorb_which = (u8)(rnd() % 32);
    a.read_fudge = (u8)(rnd() % 33);
    for (u8 &v : a.read_absorb) v = (rnd() & 3) ? 0 : (u8)(rnd() % 6);
    const u32 rt = rnd() % 32, mask = 1u << (rnd() % 32);
    CPUState r = a;
    // Reference: issue step, source clears, retire, cost (Part of the load rules).
    u32 want = 0;
    if (r.read_absorb[r.read_absorb_which] > 0)
      r.read_absorb[r.read_absorb_which]--;
    else
      want += 1;
    for (u32 n = 1; n < 32; n++)
      if (mask & (1u << n)) r.read_absorb[n] = 0;
    const u32 wp = r.ld_which == rt ? 0 : r.ld_which;
    r.read_absorb[wp] = (u8)r.ld_absorb;
    r.read_fudge = (u8)wp;
    r.ld_which = PSX_LD_NONE;
    r.read_absorb[r.read_absorb_which | (wp & 31)] = 0;
    r.read_absorb_which = 0;
    r.ld_absorb = 5;
    want += (r.read_fudge & 0x20) ? 7 : 5;
    r.ld_which = (u8)rt;

    psx_cycles_reset_for_boot();
    g_psx_cyc.bb_defer = 1;
    psx_cyc_ram_load_timing(&a, rt, mask);
    ASSERT_EQ(g_psx_cyc.batch, want) << "round " << round;
    ASSERT_EQ(std::memcmp(a.read_absorb, r.read_absorb, sizeof a.read_absorb), 0) << "round " << round;
    ASSERT_EQ(a.read_absorb_which, r.read_absorb_which);
    ASSERT_EQ(a.read_fudge, r.read_fudge);
    ASSERT_EQ(a.ld_which, r.ld_which);
    ASSERT_EQ(a.ld_absorb, r.ld_absorb);
  }
  g_psx_cyc.bb_defer = 0;
}
