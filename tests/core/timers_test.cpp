// Root counters: target and wrap interrupts, one-shot and toggle modes,
// slower clock sources and the scheduler's question of the next interrupt.
#include "core/psx_video_timing.h"
#include "gpu/gpu.h"
#include "core_fixture.h"

using Timers = CoreMachine;

namespace {
constexpr u32 kBase[3] = {0x1F801100, 0x1F801110, 0x1F801120};
u32 mode(int n) {
  return timers_read(kBase[n] + 4);
}
/* A mode write and the cycle the count then holds 0 (it reads 0 for 2). */
void set_mode(int n, u32 m) {
  timers_write(kBase[n] + 4, m);
  timers_advance(1);
}
}  // namespace

TEST_F(Timers, ResetAtTargetFiresEveryTargetCycles) {
  timers_write(kBase[2] + 8, 100);
  set_mode(2, 0x0058);
  timers_advance(100);
  EXPECT_EQ(timers_read(kBase[2]), 0u);
  EXPECT_TRUE(interrupts_get_i_stat() & (1u << 6));
  EXPECT_TRUE(mode(2) & (1u << 11));
  interrupts_write_i_stat(0);
  timers_advance(99);
  EXPECT_FALSE(interrupts_get_i_stat() & (1u << 6));
  timers_advance(1);
  EXPECT_TRUE(interrupts_get_i_stat() & (1u << 6));
}

TEST_F(Timers, OneShotFiresOnce) {
  timers_write(kBase[0] + 8, 10);
  set_mode(0, 0x0010);
  timers_advance(10);
  EXPECT_TRUE(interrupts_get_i_stat() & (1u << 4));
  EXPECT_EQ(mode(0) & 0x30u, 0u);
  interrupts_write_i_stat(0);
  timers_advance(0x10000);
  EXPECT_FALSE(interrupts_get_i_stat() & (1u << 4));
}

TEST_F(Timers, ToggleModeRaisesOnEveryOtherFiring) {
  timers_write(kBase[1] + 8, 4);
  set_mode(1, 0x00D8);  // toggle, repeat, target IRQ, reset at target
  timers_advance(4);
  EXPECT_TRUE(interrupts_get_i_stat() & (1u << 5));
  EXPECT_EQ(mode(1) & (1u << 10), 0u);
  interrupts_write_i_stat(0);
  timers_advance(4);
  EXPECT_FALSE(interrupts_get_i_stat() & (1u << 5));
  EXPECT_TRUE(mode(1) & (1u << 10));
  timers_advance(4);
  EXPECT_TRUE(interrupts_get_i_stat() & (1u << 5));
}

TEST_F(Timers, ReachedFlagsClearOnModeRead) {
  timers_write(kBase[0] + 8, 3);
  set_mode(0, 0);
  timers_advance(3);
  EXPECT_TRUE(mode(0) & (1u << 11));
  EXPECT_FALSE(mode(0) & (1u << 11));
}

TEST_F(Timers, ModeWriteResetsCountAndSetsNoRequest) {
  timers_write(kBase[2], 1234);
  EXPECT_EQ(timers_read(kBase[2]), 1234u);
  timers_write(kBase[2] + 4, 0);
  EXPECT_EQ(timers_read(kBase[2]), 0u);
  EXPECT_EQ(mode(2), 0x400u);
}

TEST_F(Timers, WrapFiresPastFFFF) {
  set_mode(0, 0x0060);  // wrap IRQ, repeat
  timers_write(kBase[0], 0xFFF0);
  timers_advance(0x10);
  EXPECT_TRUE(interrupts_get_i_stat() & (1u << 4));
  EXPECT_EQ(timers_read(kBase[0]), 0u);
  EXPECT_TRUE(mode(0) & (1u << 12));
}

/* The dot clock is the 53.2224 MHz video clock (11/7 of the system clock)
   over 10, 8, 7, 5 or 4 for the display widths 256, 320, 368, 512 and 640:
   one dot every 70/11, 56/11, 49/11, 35/11 or 28/11 system cycles. */
TEST_F(Timers, DotClockFollowsTheDisplayWidth) {
  struct Case {
    u32 gp1_mode;  // GP1(08h) bits: 0-1 width, 6 the 368 mode
    u32 cycles_per_1100_dots;
  };
  const Case cases[] = {{0x00, 7000}, {0x01, 5600}, {0x40, 4900}, {0x02, 3500}, {0x03, 2800}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.gp1_mode);
    gpu_write_gp1(0x08000000u | c.gp1_mode);
    set_mode(0, 0x0100);
    timers_advance(c.cycles_per_1100_dots - 1);
    EXPECT_EQ(timers_read(kBase[0]), 1099u);
    timers_advance(1);
    EXPECT_EQ(timers_read(kBase[0]), 1100u);
    /* Target 2200 (IRQ on target): 1100 more dots, counted in whole cycles. */
    timers_write(kBase[0] + 8, 2200);
    set_mode(0, 0x0110);
    EXPECT_EQ(timers_cycles_to_irq(1u << 4), 2 * c.cycles_per_1100_dots);
  }
  gpu_write_gp1(0x08000000u);
}

TEST_F(Timers, DotClockKeepsTheFraction) {
  gpu_write_gp1(0x08000003u);  // 640 wide: 28/11 cycles per dot
  set_mode(0, 0x0100);
  timers_advance(100);  // 1100/28 = 39.3 dots
  EXPECT_EQ(timers_read(kBase[0]), 39u);
  timers_advance(2);  // 102 cycles: 40.07
  EXPECT_EQ(timers_read(kBase[0]), 40u);
  gpu_write_gp1(0x08000000u);
}

TEST_F(Timers, ScanlineCounterAnswersCyclesToItsTarget) {
  timers_write(kBase[1] + 8, 3);
  set_mode(1, 0x0150);  // scan lines, repeat, target IRQ
  timers_advance(100);
  EXPECT_EQ(timers_cycles_to_irq(0xFFFFFFFF), 3u * PSX_NTSC_HBLANK_CYCLES - 100);
  EXPECT_EQ(timers_cycles_to_irq(1u << 4), 0xFFFFFFFFu);  // counter 1 masked
}

TEST_F(Timers, DivideByEightSourceOnCounterTwo) {
  set_mode(2, 0x0200);
  timers_advance(17);
  EXPECT_EQ(timers_read(kBase[2]), 2u);
}

/* After a mode write the count reads 0 for 2 system cycles, whatever the
   source (cycle by cycle 0, 0, 1, 2, where a count that started at once
   would read 0, 1, 2): the first cycle does not count, and the next
   interrupt is that much later. */
TEST_F(Timers, ModeWriteHoldsTheCountForTwoCycles) {
  timers_write(kBase[2], 500);
  timers_write(kBase[2] + 4, 0);
  for (const u32 want : {0u, 0u, 1u, 2u}) {
    EXPECT_EQ(timers_read(kBase[2]), want);
    timers_advance(1);
  }
  /* Divided by 8: the first tick 1 + 8 cycles after the write. */
  timers_write(kBase[2] + 4, 0x0200);
  timers_advance(8);
  EXPECT_EQ(timers_read(kBase[2]), 0u);
  timers_advance(1);
  EXPECT_EQ(timers_read(kBase[2]), 1u);
  /* Target 10 with its interrupt: 1 + 10 cycles away. */
  timers_write(kBase[1] + 8, 10);
  timers_write(kBase[1] + 4, 0x0010);
  EXPECT_EQ(timers_cycles_to_irq(1u << 5), 11u);
  timers_advance(10);
  EXPECT_FALSE(interrupts_get_i_stat() & (1u << 5));
  timers_advance(1);
  EXPECT_TRUE(interrupts_get_i_stat() & (1u << 5));
  /* The hold inside a longer step: 5 cycles give 4 ticks. */
  timers_write(kBase[0] + 4, 0);
  timers_advance(5);
  EXPECT_EQ(timers_read(kBase[0]), 4u);
}
