// A re-simulation whose target grew past the newest tick run: each tick past
// it samples the local input ahead (tick + delay), as a live tick does. The
// start bisect's PSX_START_BISECT_NO_REPLAY_PRODUCE leaves that sample out
// where the tick's own input is already on the wire, so only a tick past
// what the newest live tick sampled ahead takes one.
#include <gtest/gtest.h>

#include <cstdlib>

#include "config/host_options.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_state.h"
#include "netplay/psx_netplay_state.h"
#include "tests/netplay/netplay_rb/rb_two_seats.h"

namespace {

// Ticks 0..19 ran live; with two ticks of delay the local inputs reach 21.
constexpr uint32_t kLive = 20;
constexpr uint32_t kTarget = 30;

struct ReplayProduce : rb_two_seats::TwoSeats {
  // The driver re-simulates through kTarget with no load (the ticks that ran
  // stand as they are): 20 onwards run for the first time inside it.
  void grow_replay() {
    start(0, kLive);
    if (HasFatalFailure()) return;
    g_rb.phase = RB_REPLAY;
    ASSERT_EQ(psx_netplay_rb_replay_extend(kTarget), 1);
  }
  bool local_on_wire(uint32_t tick) const {
    VoskInputSlot slot{};
    return vosk_session_peek_input(me, 0, tick, &slot) && slot.valid && slot.tick == tick;
  }
  // Admits `tick` and finishes it; false when it was not admitted.
  bool run(uint32_t tick) {
    if (vosk_session_sim_tick(me) != tick || !psx_netplay_rb_poll_admit(tick)) return false;
    psx_netplay_rb_finish_frame();
    return true;
  }

  // With the switch: ticks 20 and 21 find their own inputs and sample
  // nothing ahead; 22 has none and samples 22..24. Exit code 0 when so.
  int without_produce() {
    setenv("PSX_START_BISECT_NO_REPLAY_PRODUCE", "1", 1);
    psx_host_options_set(nullptr);
    grow_replay();
    if (HasFatalFailure()) return 2;
    if (!run(20) || local_on_wire(22)) return 3;
    if (!run(21) || local_on_wire(23)) return 4;
    if (!run(22) || !local_on_wire(22) || !local_on_wire(24)) return 5;
    return psx_netplay_rb_is_resimulating() ? 0 : 6;
  }
};

TEST_F(ReplayProduce, TicksPastTheNewestSampleAheadUnlessTheBisectLeavesItOut) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(without_produce()), ::testing::ExitedWithCode(0),
              "morvathen: start-bisect NO Replay tip produce");
  grow_replay();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(local_on_wire(21));
  ASSERT_FALSE(local_on_wire(22));
  for (uint32_t tick = kLive; tick < kLive + 3; tick++) {
    SCOPED_TRACE(tick);
    ASSERT_TRUE(run(tick));
    EXPECT_TRUE(local_on_wire(tick + rb_two_seats::kDelay));
    EXPECT_FALSE(local_on_wire(tick + rb_two_seats::kDelay + 1));
  }
  EXPECT_TRUE(psx_netplay_rb_is_resimulating());
}

}  // namespace
