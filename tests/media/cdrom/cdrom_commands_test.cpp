// Command responses and interrupt order of the CD-ROM controller, driven
// through its four ports the way guest code does. Expected bytes follow the
// public controller documentation (first response INT3, second INT2, errors
// INT5 with a code; responses queue behind an unacknowledged one) and the
// controller's fixed delays.
#include "cdrom_fixture.h"

using namespace cdtest;

namespace {

using Bytes = std::vector<u8>;

class Commands : public Cd {};

TEST_F(Commands, GetstatAnswersAtOnceAndRaisesTheLine5000CyclesLater) {
  mount();
  const u64 t0 = now();
  command(0x01);
  // The port helpers do not advance the clock, so the flag and the response are there at cycle 0;
  // the interrupt line alone is delayed.
  EXPECT_EQ(flag(), 3);
  index(1);
  EXPECT_EQ(cdrom_read(kPort3), 0xE3u);  // flag OR 0xE0
  EXPECT_FALSE(line());
  EXPECT_EQ(cdrom_cycles_to_irq(0xFF), 5000u);
  EXPECT_EQ(cdrom_cycles_to_irq(0xFB), 0xFFFFFFFFu);  // line 2 masked out
  wait_line(10000);
  EXPECT_EQ(now() - t0, 5000u);
  EXPECT_EQ(take(), (Bytes{0x02}));
  EXPECT_EQ(flag(), 0);
}

TEST_F(Commands, NoLineWhenTheTypeIsNotEnabled) {
  mount();
  index(1);
  // The mask is written through port 2 at index 1 and read back through port 3 at index 0. INT3 is
  // binary 011 and has no bit in common with 100.
  cdrom_write(kPort2, 0x04);  // only INT4 enabled
  index(0);
  EXPECT_EQ(cdrom_read(kPort3), 0x04u);
  command(0x01);
  EXPECT_EQ(flag(), 3);
  run(20000);
  EXPECT_FALSE(line());
  EXPECT_EQ(response(), (Bytes{0x02}));
}

TEST_F(Commands, ImmediateRepliesWithAndWithoutDisc) {
  struct Case {
    const char *name;
    u8 cmd;
    std::initializer_list<u8> p;
    u8 type_disc;
    Bytes disc;
    u8 type_empty;
    Bytes empty;
  };
  // GetTD gives the minute and second of LBA + 150 in BCD and drops the frames: track 2 at 450
  // gives 600 / 75 = 8 s, the lead-out at 950 gives 1100 / 75 = 14 s. Track 4 does not exist but
  // answers like track 1, without an error. INT5 replies have bit 0 set in the status, so 0x02
  // becomes 0x03 and 0x10 becomes 0x11.
  const Case cases[] = {
      {"Getstat", 0x01, {}, 3, {0x02}, 3, {0x10}},
      {"Test 20h", 0x19, {0x20}, 3, {0x94, 0x09, 0x19, 0xC0}, 3, {0x94, 0x09, 0x19, 0xC0}},
      {"Test 04h", 0x19, {0x04}, 3, {0x02}, 3, {0x10}},
      {"Test without sub-function", 0x19, {}, 3, {0x02}, 3, {0x10}},
      {"GetTN", 0x13, {}, 3, {0x02, 0x01, 0x03}, 3, {0x10, 0x01, 0x01}},
      {"GetTD lead-out", 0x14, {0x00}, 3, {0x02, 0x00, 0x14}, 5, {0x11, 0x80}},
      {"GetTD AAh", 0x14, {0xAA}, 3, {0x02, 0x00, 0x14}, 5, {0x11, 0x80}},
      {"GetTD no parameter", 0x14, {}, 3, {0x02, 0x00, 0x14}, 5, {0x11, 0x80}},
      {"GetTD track 1", 0x14, {0x01}, 3, {0x02, 0x00, 0x02}, 5, {0x11, 0x80}},
      {"GetTD track 2", 0x14, {0x02}, 3, {0x02, 0x00, 0x08}, 5, {0x11, 0x80}},
      {"GetTD track 3", 0x14, {0x03}, 3, {0x02, 0x00, 0x12}, 5, {0x11, 0x80}},
      {"GetTD missing track", 0x14, {0x04}, 3, {0x02, 0x00, 0x02}, 5, {0x11, 0x80}},
      {"Getparam", 0x0F, {}, 3, {0x02, 0x00, 0x00, 0x00, 0x00}, 3, {0x10, 0x00, 0x00, 0x00, 0x00}},
      {"invalid 00h", 0x00, {}, 5, {0x03}, 5, {0x11}},
      {"invalid 17h", 0x17, {}, 5, {0x03}, 5, {0x11}},
      {"invalid 50h", 0x50, {}, 5, {0x03}, 5, {0x11}},
      {"MotorOn with the motor on", 0x07, {}, 5, {0x03, 0x20}, 3, {0x10}},
      {"Play at a data position", 0x03, {}, 3, {0x82}, 5, {0x11}},
      {"Play of the data track", 0x03, {0x01}, 5, {0x03, 0x10}, 5, {0x11}},
      {"Play beyond the last track", 0x03, {0x09}, 5, {0x03, 0x10}, 5, {0x11}},
      {"ReadN", 0x06, {}, 3, {0x22}, 5, {0x11}},
      {"SeekL", 0x15, {}, 3, {0x42}, 5, {0x15}},
      {"SeekP", 0x16, {}, 3, {0x42}, 5, {0x15}},
  };
  // Each case mounts or empties the drive again, since ReadN, Play and the seeks would otherwise
  // leave their state to the next one.
  for (bool disc : {true, false}) {
    for (const Case &c : cases) {
      if (disc)
        mount();
      else
        no_disc();
      command(c.cmd, c.p);
      EXPECT_EQ(flag(), disc ? c.type_disc : c.type_empty) << c.name << (disc ? " (disc)" : " (no disc)");
      EXPECT_EQ(take(), disc ? c.disc : c.empty) << c.name << (disc ? " (disc)" : " (no disc)");
    }
  }
}

TEST_F(Commands, SecondResponsesComeAfterTheirDelaysOnceTheFirstIsAcknowledged) {
  struct Case {
    const char *name;
    u8 cmd;
    u8 first_stat;
    u64 delay;
    u8 second_type;
    Bytes second;
  };
  const Case cases[] = {
      {"GetID", 0x1A, 0x02, 33868, 2, {0x02, 0x00, 0x20, 0x00}},
      {"Init", 0x0A, 0x02, 131072, 2, {0x02}},
      {"Pause while idle", 0x09, 0x02, 5000, 2, {0x02}},
      {"Stop", 0x08, 0x02, 30000, 2, {0x00}},
      {"ReadTOC", 0x1E, 0x02, 30000000, 2, {0x02}},
  };
  for (const Case &c : cases) {
    mount();
    // Delays count from the command, not from a later acknowledge; take() steps no cycles, so here
    // both fall at t0.
    const u64 t0 = now();
    command(c.cmd);
    EXPECT_EQ(flag(), 3) << c.name;
    EXPECT_EQ(take(), (Bytes{c.first_stat})) << c.name;
    // On a timeout wait_flag returns its limit + 1, here delay + 11, so a missing response fails
    // this check.
    EXPECT_LE(wait_flag(c.delay + 10), c.delay) << c.name;
    EXPECT_EQ(now() - t0, c.delay) << c.name;
    EXPECT_EQ(flag(), c.second_type) << c.name;
    EXPECT_EQ(take(), c.second) << c.name;
  }
}

TEST_F(Commands, GetIdWithoutDiscEndsInError) {
  no_disc();
  command(0x1A);
  // take() has to acknowledge the INT3, or the error would stay queued behind it.
  EXPECT_EQ(take(), (Bytes{0x10}));
  wait_flag(40000);
  EXPECT_EQ(flag(), 5);
  EXPECT_EQ(take(), (Bytes{0x18, 0x80}));
}

TEST_F(Commands, SecondResponseWaitsBehindAnUnacknowledgedFirst) {
  mount();
  const u32 overwrites = g_cd_overwrite_count;
  const u64 t0 = now();
  command(0x1A);
  run(100000);
  EXPECT_EQ(flag(), 3);  // INT2 is due but queues behind INT3
  EXPECT_EQ(response(), (Bytes{0x02}));
  ack();
  EXPECT_EQ(flag(), 2);  // delivered by the acknowledge itself
  EXPECT_EQ(now() - t0, 100000u);
  // The line is still set from the INT3, raised at cycle 5000; without clearing it wait_line would
  // return 0 at once. The 5000 cycles then count from the delivery of the INT2.
  clear_line();
  EXPECT_EQ(wait_line(10000), 5000u);
  EXPECT_EQ(take(), (Bytes{0x02, 0x00, 0x20, 0x00}));
  EXPECT_EQ(g_cd_overwrite_count, overwrites);  // INT2 queued, nothing replaced
}

TEST_F(Commands, ACommandWrittenWhileAnInterruptWaitsIsHeldAndReplaced) {
  mount();
  command(0x01);  // INT3 waiting
  command(0x19, {0x20});
  EXPECT_TRUE(cdrom_read(kPort0) & 0x80);  // busy: a command is held
  command(0x0F);                           // replaces the held Test
  EXPECT_EQ(response(), (Bytes{0x02}));
  // The acknowledge itself starts the held command, with no clock step: busy drops and the new
  // INT3 is there.
  ack();
  EXPECT_FALSE(cdrom_read(kPort0) & 0x80);
  EXPECT_EQ(flag(), 3);
  EXPECT_EQ(take(), (Bytes{0x02, 0x00, 0x00, 0x00, 0x00}));  // Getparam, not Test
}

TEST_F(Commands, ANewCommandCancelsAScheduledSecondResponse) {
  mount();
  command(0x1E);
  take();
  run(1000000);
  command(0x01);
  take();
  // 1,000,000 + 31,000,000 cycles go past ReadTOC's delay of 30,000,000, so a response still
  // scheduled would show up.
  run(31000000);
  EXPECT_EQ(flag(), 0);
}

TEST_F(Commands, SetlocAndSeekLTimeByDistance) {
  mount();
  // From no position (0:0:0 = LBA -150) to LBA 20: far.
  command(0x02, {0x00, 0x02, 0x20});
  EXPECT_EQ(take(), (Bytes{0x02}));
  EXPECT_EQ(cdrom_get_setloc_lba(), 20);
  const u64 t0 = now();
  command(0x15);
  EXPECT_EQ(take(), (Bytes{0x42}));
  wait_flag(2000000);
  EXPECT_EQ(now() - t0, 1806336u);
  EXPECT_EQ(flag(), 2);
  EXPECT_EQ(take(), (Bytes{0x22}));
  // 10 sectors on from the previous target: near.
  command(0x02, {0x00, 0x02, 0x30});
  take();
  const u64 t1 = now();
  command(0x15);
  take();
  wait_flag(10000);
  EXPECT_EQ(now() - t1, 2048u);
  EXPECT_EQ(take(), (Bytes{0x22}));
  // The speed divisor shortens seeks; instant mode uses the per-frame budget.
  struct Case {
    s32 divisor;
    u8 sect;
    u64 delay;
  } cases[] = {{4, 0x47, 451584}, {4, 0x63, 512}, {0, 0x80 /* BCD-converted without checks: 80, 17 on */, 17640}};
  // Each target is measured from the one before, and 16 sectors still count as near: 30 to 47 is
  // 17, far, 1806336 / 4 = 451584; 47 to 63 is 16, near, 2048 / 4 = 512; 63 to 80 is 17 again, but
  // with divisor 0 it takes 17640.
  for (const Case &c : cases) {
    cdrom_set_speed(c.divisor);
    command(0x02, {0x00, 0x02, c.sect});
    take();
    const u64 t = now();
    command(0x15);
    take();
    wait_flag(2000000);
    EXPECT_EQ(now() - t, c.delay) << "divisor " << c.divisor;
    take();
  }
}

TEST_F(Commands, LidCycleRaisesAnErrorAndReportsTheShellOnce) {
  mount();
  debug_force_cd_reinsert();
  EXPECT_EQ(flag(), 5);
  EXPECT_EQ(take(), (Bytes{0x11, 0x08}));
  EXPECT_EQ(cdrom_has_disc(), 0);
  command(0x01);
  EXPECT_EQ(take(), (Bytes{0x11}));
  command(0x06);
  EXPECT_EQ(take(), (Bytes{0x11}));  // no disc while open: error, stat unchanged
  // 67737600 cycles are two seconds of the 33.8688 MHz clock, after which the disc counts as
  // present again.
  run(67737600);
  EXPECT_EQ(cdrom_has_disc(), 1);
  command(0x01);
  // Bit 4 outlasts the lid closing until a Getstat has reported it: 0x12 once, then 0x02.
  EXPECT_EQ(take(), (Bytes{0x12}));
  command(0x01);
  EXPECT_EQ(take(), (Bytes{0x02}));
}

TEST_F(Commands, LidErrorWaitsForTheFlagToClear) {
  mount();
  const u32 overwrites = g_cd_overwrite_count;
  command(0x01);
  // Forced while the INT3 waits: the error must leave that response intact and come out at the
  // acknowledge, without being counted as an overwrite.
  debug_force_cd_reinsert();
  EXPECT_EQ(flag(), 3);
  EXPECT_EQ(response(), (Bytes{0x02}));
  ack();
  EXPECT_EQ(flag(), 5);
  EXPECT_EQ(take(), (Bytes{0x11, 0x08}));
  EXPECT_EQ(g_cd_overwrite_count, overwrites);
}

TEST_F(Commands, AcknowledgeWithBit6EmptiesTheParameterFifo) {
  mount();
  params({1, 2, 3});
  // Bit 3 of port 0 is set while the parameter FIFO is empty and bit 4 while it has room, so a
  // clear bit 4 below means full. The 0x40 written in between has the five flag bits at 0 and
  // acknowledges no interrupt.
  EXPECT_FALSE(cdrom_read(kPort0) & 0x08);
  ack(0x40);
  EXPECT_TRUE(cdrom_read(kPort0) & 0x08);
  // A seventeenth parameter byte is dropped: the FIFO reports full.
  params({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17});
  EXPECT_FALSE(cdrom_read(kPort0) & 0x10);
  ack(0x40);
}

TEST_F(Commands, ResponseFifoReadsZeroWhenEmpty) {
  mount();
  command(0x01);
  EXPECT_EQ(cdrom_read(kPort1), 0x02u);
  EXPECT_EQ(cdrom_read(kPort1), 0u);
  EXPECT_EQ(cdrom_read(kPort1), 0u);
}

TEST_F(Commands, PauseDelayFollowsTheReadPositionAndSpeed) {
  mount();
  // Reading at LBA 0: 1,124,584 cycles at double speed, twice that at single.
  for (u8 mode : {u8(0x80), u8(0x00)}) {
    command(0x0E, {mode});
    take();
    command(0x02, {0x00, 0x02, 0x00});
    take();
    command(0x06);
    take();
    const u64 t = now();
    // No cycles pass between ReadN and Pause, so the read position is still LBA 0. The first
    // response already lacks the 0x20 that ReadN reported in its 0x22.
    command(0x09);
    EXPECT_EQ(flag(), 3);
    EXPECT_EQ(take(), (Bytes{0x02}));
    wait_flag(3000000);
    EXPECT_EQ(now() - t, mode ? 1124584u : 2249168u);
    EXPECT_EQ(take(), (Bytes{0x02}));
  }
}

TEST_F(Commands, GetlocLAndGetlocPReportTheLastSector) {
  mount();
  command(0x0E, {0x80});
  take();
  command(0x02, {0x00, 0x02, 0x10});
  take();
  command(0x06);
  take();
  // Both Getloc commands report on a sector that has been read, so the first INT1 has to come
  // before them.
  wait_flag(500000);
  EXPECT_EQ(flag(), 1);
  take();
  command(0x10);
  // LBA 10 = absolute 00:02:10, Mode 2, file 1, channel 0, submode data.
  EXPECT_EQ(take(), (Bytes{0x00, 0x02, 0x10, 0x02, 0x01, 0x00, 0x08, 0x00}));
  // take() steps no cycles, so the read position has not moved since the INT1: 11 + 150 = 161
  // frames is absolute 00:02:11.
  command(0x11);
  // Reading: the next position (LBA 11) as track 1, index 1, relative and absolute.
  EXPECT_EQ(take(), (Bytes{0x01, 0x01, 0x00, 0x00, 0x11, 0x00, 0x02, 0x11}));
}

}  // namespace
