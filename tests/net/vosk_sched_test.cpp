// The admission scheduler: its pure rules as tables of worked values, and
// its stall-or-invent decisions on a binding whose gates and clock the test
// sets.
#include "net/vosk_sched.h"

#include "net/vosk_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(VoskSchedRules, RttFloorByDelay) {
  const struct {
    int32_t delay;
    uint32_t floor;
  } cases[] = {{-1, 17}, {0, 17}, {1, 8}, {2, 8}, {3, 12}, {5, 21}, {6, 24}, {20, 24}};
  for (const auto &c : cases) EXPECT_EQ(vosk_sched_rtt_floor_ms(c.delay), c.floor) << "D=" << c.delay;
}

TEST(VoskSchedRules, GraceBudgetIsTheSmallestOfCapDelayCapAndRtt) {
  const struct {
    uint32_t cap, rtt;
    int32_t delay;
    uint32_t ema;
    int32_t floor;
    uint32_t budget;
  } cases[] = {
      {12, 8, 1, 0, 8, 12},      // 1.5 x RTT
      {4, 24, 6, 16, 8, 4},      // the caller's cap
      {12, 40, 0, 0, 8, 12},     // no delay: delay cap 20, the caller's 12
      {100, 100, 12, 17, 8, 80}, // 204 ms of delay: capped at 80
      {100, 60, 4, 20, 8, 40},   // 80 ms of delay: half of it
      {100, 8, 2, 0, 0, 12},     // 34 ms of delay: 20; RTT 12
      {100, 2, 2, 0, 30, 20},    // the floor above the RTT, under the delay cap
  };
  for (const auto &c : cases)
    EXPECT_EQ(vosk_sched_grace_budget_ms(c.cap, c.rtt, c.delay, c.ema, c.floor), c.budget)
        << "cap=" << c.cap << " rtt=" << c.rtt << " D=" << c.delay;
}

TEST(VoskSchedRules, RttDependentWaitsUseTheMeasuredRoundTrip) {
  const struct {
    int gate;
    uint32_t rtt, gap1_cap, depth_stale;
  } cases[] = {
      {0, 0, 4, 40},    // no RTT gate: the gap-one cap stays at its floor
      {1, 0, 4, 40},    // nothing measured yet
      {1, 10, 9, 40},   // 10 / 2 + 4
      {1, 32, 20, 40},  // capped at 20
      {1, 40, 20, 40},
      {1, 60, 20, 60},  // a deep miss waits one round trip
      {1, 250, 20, 250},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(vosk_sched_gap1_grace_cap_ms(c.gate, c.rtt), c.gap1_cap) << "gate=" << c.gate << " rtt=" << c.rtt;
    EXPECT_EQ(vosk_sched_depth_stale_ms(c.rtt), c.depth_stale) << "rtt=" << c.rtt;
  }
  const struct {
    uint32_t rtt, stale;
  } stales[] = {{8, 150}, {37, 150}, {40, 160}, {60, 240}, {100, 400}, {4000000000u, 400}};
  for (const auto &c : stales) EXPECT_EQ(vosk_sched_tip_stale_ms(c.rtt), c.stale) << "rtt=" << c.rtt;
}

TEST(VoskSchedRules, CushionBounds) {
  const struct {
    int has_delay;
    int32_t delay, prediction, upper;
  } uppers[] = {{1, 2, 8, 10}, {1, 2, 0, 6}, {1, 0, 1, 2}, {1, 5, 2, 7}, {0, 0, 8, 8}, {0, 0, 1, 2}, {0, 0, 0, 4}};
  for (const auto &c : uppers)
    EXPECT_EQ(vosk_sched_cushion_upper(c.has_delay, c.delay, c.prediction), c.upper)
        << "D=" << c.delay << " P=" << c.prediction;
  const struct {
    int32_t delay, transit16, achievable;
  } achs[] = {{5, -1, 4}, {5, 32, 2}, {2, 48, 1}, {6, 7, 5}, {1, -1, -1}, {1, 8, -1}, {0, -1, -1}};
  for (const auto &c : achs)
    EXPECT_EQ(vosk_sched_cushion_achievable(c.delay, c.transit16), c.achievable)
        << "D=" << c.delay << " transit16=" << c.transit16;
  EXPECT_EQ(vosk_sched_cushion_invent_lead(2, 8), 10);
  EXPECT_EQ(vosk_sched_cushion_invent_lead(2, 1), 4);
  EXPECT_EQ(vosk_sched_cushion_invent_lead(2, 0), 6);
}

TEST(VoskSchedRules, MispredictDebtGrowsWithAgePastTheDelay) {
  const struct {
    uint32_t ema;
    int32_t delay;
    uint32_t age, debt;
  } cases[] = {{0, 2, 2, 20}, {16, 2, 2, 20}, {16, 2, 6, 40}, {0, 0, 3, 25}, {17, 3, 3, 21}, {17, 3, 11, 21 + 42}};
  for (const auto &c : cases)
    EXPECT_EQ(vosk_sched_mispredict_debt_ms(c.ema, c.delay, c.age), c.debt) << "age=" << c.age;
}

TEST(VoskSchedRules, AutoDelayTarget) {
  const struct {
    int32_t delay;
    VoskSchedArrivals a;
    uint32_t ema, relay;
    int32_t target;
  } cases[] = {
      {2, {300, 0, 0, 0, 300}, 16, 0, 5},      // all in time, under the floor
      {8, {300, 0, 0, 0, 900}, 16, 0, 7},      // no misses, a lead of 3 ticks: one lower
      {8, {300, 0, 0, 0, 870}, 16, 0, 8},      // a lead of 2.9 ticks (46/16) stays
      {8, {300, 10, 5, 100, 0}, 16, 0, 10},    // 33 per mille late by 20 ms: two up
      {8, {300, 10, 5, 50, 0}, 16, 0, 9},      // late by 10 ms: one up
      {8, {300, 3, 2, 100, 0}, 16, 0, 8},      // 10 per mille: stays
      {8, {300, 10, 0, 0, 0}, 16, 0, 8},       // misses without late arrivals
      {16, {300, 30, 5, 500, 0}, 17, 0, 16},   // at most 16
      {5, {300, 0, 0, 0, 0}, 16, 1, 6},        // a relay's floor
  };
  for (const auto &c : cases)
    EXPECT_EQ(vosk_sched_auto_delay_target(c.delay, &c.a, c.ema, c.relay), c.target)
        << "D=" << c.delay << " misses=" << c.a.misses << " lead_sum=" << c.a.lead_sum;
}

TEST(VoskSchedRules, AnAutoDelayWindowIsEvaluatedAtFiveSecondsOnceItHolds120Ticks) {
  const struct {
    uint32_t age_ms, ticks;
    int due;
  } cases[] = {
      {4999, 300, 0}, {5000, 300, 1}, {5000, 120, 1}, {5000, 119, 0},  // a machine at speed: every 5 s
      {12000, 119, 0}, {12000, 120, 1}, {60000, 0, 0},                 // a slow one: once it holds 120 ticks
  };
  for (const auto &c : cases)
    EXPECT_EQ(vosk_sched_auto_delay_window_due(c.age_ms, c.ticks), c.due) << c.age_ms << " ms, " << c.ticks << " ticks";
}

TEST(VoskSchedRules, DelayChangesNeedAgreeingEvaluationsAndQuietTime) {
  VoskSchedDelayHyst h{-1, 0, 0, 0};
  struct Step {
    int32_t delay, target;
    uint32_t now;
    int32_t freeze_seen;
    uint32_t freeze_ms;
    int request, accepted;
  };
  const Step steps[] = {
      {5, 6, 1000, 0, 0, 1, 1},       // the first raise of the process: at once
      {6, 7, 6000, 0, 0, 0, 0},       // later raises: two agreeing evaluations ...
      {6, 7, 11000, 0, 0, 0, 0},      // ... and 30 s since the last change
      {6, 7, 31001, 0, 0, 1, 1},
      {7, 6, 36001, 0, 0, 0, 0},      // a lowering: three agreeing evaluations ...
      {7, 6, 41001, 0, 0, 0, 0},
      {7, 6, 46001, 0, 0, 0, 0},      // ... 30 s since the change ...
      {7, 6, 61002, 1, 50000, 0, 0},  // ... and since the last freeze
      {7, 6, 80001, 1, 50000, 1, 1},
      {6, 6, 85001, 0, 0, 0, 0},      // the target reached
  };
  int i = 0;
  for (const Step &s : steps) {
    EXPECT_EQ(vosk_sched_delay_hyst_step(&h, s.delay, s.target, s.now, s.freeze_seen, s.freeze_ms), s.request)
        << "step " << i;
    if (s.accepted) vosk_sched_delay_hyst_accepted(&h, s.now);
    i++;
  }
  EXPECT_EQ(h.streak, 0u);
}

// A binding whose clock, RTT and episode flags the test sets.
struct Gates {
  uint32_t now = 1000;
  uint32_t rtt = 0;
  int episode = 0, media = 0, no_invent = 0, hold = 0;
  const char *hold_text = nullptr;
};
Gates g;

class VoskSched : public ::testing::Test {
 protected:
  void SetUp() override {
    g = Gates{};
    VoskSchedBinding b{};
    b.input_delay = &delay;
    b.prediction = &prediction;
    b.local_slot = &slot;
    b.now_ms = [](void *) { return g.now; };
    b.rtt_ms = [](void *) { return g.rtt; };
    b.episode_active = [](void *) { return g.episode; };
    b.media_active = [](void *) { return g.media; };
    b.lockstep_no_invent = [](void *, uint32_t) { return g.no_invent; };
    b.pre_admit_hold = [](void *, uint32_t, uint32_t, const char **text) {
      if (g.hold && text) *text = g.hold_text;
      return g.hold;
    };
    vosk_sched_bind(&b);
  }
  void TearDown() override { vosk_sched_bind(nullptr); }

  // Statistics of a session `lead` ticks ahead of `sim`, its tip in `tip`.
  static VoskSessionStats stats(uint32_t sim, uint32_t tip) {
    VoskSessionStats st{};
    st.sim_tick = sim;
    st.remote_wire = tip;
    st.remote_lead = int32_t(tip - sim);
    return st;
  }
  // One miss of seat 1 for tick `w` (real delay: the wire tick is the tick).
  std::string miss(uint32_t w, uint32_t tip, int *stalled = nullptr) {
    const VoskSessionStats st = stats(w, tip);
    const char *text = nullptr;
    const int r = vosk_sched_on_remote_miss(1, w, w, &st, cap, &text);
    if (stalled) *stalled = r;
    return text ? text : "";
  }
  VoskSchedCounters counters() {
    VoskSchedCounters c;
    vosk_sched_counters(&c);
    return c;
  }

  int32_t delay = 2, prediction = 8, cap = 8;
  uint32_t slot = 0;
};

TEST_F(VoskSched, NoInventionBeforeThePeerPassesTheDelayPrefix) {
  int stalled = 0;
  EXPECT_EQ(miss(5, 2, &stalled), "boot_tip_wait");
  EXPECT_EQ(stalled, 1);
  EXPECT_STREQ(vosk_sched_admit_stall_tag(), "boot_tip_wait");
  delay = 4;
  EXPECT_EQ(miss(6, 4, &stalled), "boot_tip_wait");
  EXPECT_NE(miss(6, 5, &stalled), "boot_tip_wait");
}

TEST_F(VoskSched, ThePredictionCapFreezesPastTheRemoteTip) {
  cap = 2;
  int stalled = 0;
  EXPECT_EQ(miss(103, 100, &stalled), "pcap_freeze");
  EXPECT_EQ(stalled, 1);
  EXPECT_EQ(counters().pcap_enters, 1u);
  EXPECT_EQ(miss(103, 100), "pcap_freeze");
  EXPECT_EQ(counters().pcap_enters, 1u);  // one freeze until the next admission
  EXPECT_EQ(counters().pcap_stalls, 2u);
  vosk_sched_post_admit(0);
  EXPECT_NE(miss(102, 100), "pcap_freeze");
}

TEST_F(VoskSched, ADeepMissWaitsForItsInputThenGraceThenInvents) {
  int stalled = 0;
  EXPECT_EQ(miss(50, 47, &stalled), "depth_stale_wait");  // three behind: give it 40 ms
  g.now += 39;
  EXPECT_EQ(miss(50, 47), "depth_stale_wait");
  g.now += 1;
  EXPECT_EQ(miss(50, 47, &stalled), "runway_grace");  // the grace starts
  EXPECT_EQ(stalled, 1);
  g.now += 11;  // the budget with a 2-tick delay and no RTT: 12 ms
  EXPECT_EQ(miss(50, 47), "runway_grace");
  g.now += 1;
  EXPECT_EQ(miss(50, 47, &stalled), "RUNWAY_EMPTY");
  EXPECT_EQ(stalled, 0);
  EXPECT_EQ(counters().invent_runway_empty, 1u);
  EXPECT_EQ(counters().invent_gap3, 1u);
  EXPECT_STREQ(vosk_sched_admit_stall_tag(), "");
}

TEST_F(VoskSched, AGapOfOneGetsAShortGraceThenInvents) {
  int stalled = 0;
  EXPECT_EQ(miss(150, 149, &stalled), "gap1_grace");
  EXPECT_EQ(stalled, 1);
  g.now += 3;  // an RTT of 0: 4 ms
  EXPECT_EQ(miss(150, 149), "gap1_grace");
  g.now += 1;
  EXPECT_EQ(miss(150, 149, &stalled), "GAP1_LEGACY");  // the tip never advanced: not healthy
  EXPECT_EQ(stalled, 0);
  EXPECT_EQ(counters().invent_gap1, 1u);
  EXPECT_EQ(counters().gap1_grace, 1u);
}

TEST_F(VoskSched, TheGapOneGraceAndTheDepthWaitFollowTheMeasuredRoundTrip) {
  // Two ticks of delay, no tick measure yet: 34 ms of delay, a delay cap of
  // 20 ms; the budget is min(H, 20, max(8, 1.5 x max(RTT, 8))).
  const struct {
    uint32_t rtt, gap1_wait, depth_wait;
  } cases[] = {{0, 4, 40 + 12}, {10, 9, 40 + 12}, {40, 20, 40 + 12}, {60, 20, 60 + 12}, {100, 20, 100 + 12}};
  uint32_t w = 1000;
  for (const auto &c : cases) {
    g.rtt = c.rtt;
    // Milliseconds from the first miss of a wire tick to its invention.
    auto wait_of = [&](uint32_t wire, uint32_t tip, const char *reason) {
      const uint32_t start = g.now;
      for (int i = 0; i < 1000; i++, g.now++) {
        int stalled = 1;
        const std::string text = miss(wire, tip, &stalled);
        if (!stalled) {
          EXPECT_EQ(text, reason) << "rtt=" << c.rtt;
          return g.now - start;
        }
      }
      return 0u;
    };
    EXPECT_EQ(wait_of(w, w - 1, "GAP1_LEGACY"), c.gap1_wait) << "rtt=" << c.rtt;
    w += 10;
    EXPECT_EQ(wait_of(w, w - 3, "RUNWAY_EMPTY"), c.depth_wait) << "rtt=" << c.rtt;
    w += 10;
  }
}

TEST_F(VoskSched, TheRunwayLineShowsTheRoundTripUsedAndItsMeasure) {
  const struct {
    uint32_t rtt;
    const char *line;
  } cases[] = {{0, "rtt=8 rtt_raw=0"}, {5, "rtt=8 rtt_raw=5"}, {33, "rtt=33 rtt_raw=33"}};
  for (const auto &c : cases) {
    g.rtt = c.rtt;
    g.now += 1000;
    testing::internal::CaptureStderr();
    const VoskSessionStats st = stats(40, 42);
    vosk_sched_pre_admit(40, 40, &st);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::string("cushion=0 ") + c.line + "\n"), std::string::npos) << err;
  }
}

TEST_F(VoskSched, AfterAnEpisodeTheCushionIsRebuiltBeforeInventing) {
  vosk_sched_note_episode_boundary();
  EXPECT_EQ(miss(60, 57), "cushion_rebuild");
  VoskSessionStats st = stats(60, 61);  // a lead of 1 < D: not yet
  EXPECT_EQ(vosk_sched_pre_admit(60, 60, &st), 0);
  EXPECT_EQ(counters().cushion_rebuilt, 0u);
  g.now += 400;  // the achievable lead (D - 1) held for 400 ms
  st = stats(61, 62);
  vosk_sched_pre_admit(61, 61, &st);
  EXPECT_EQ(counters().cushion_rebuilt, 1u);
  EXPECT_EQ(miss(63, 60), "depth_stale_wait");
  vosk_sched_note_episode_boundary();
  st = stats(64, 66);  // a lead of D: rebuilt at once
  vosk_sched_pre_admit(64, 64, &st);
  EXPECT_EQ(counters().cushion_rebuilt, 2u);
}

TEST_F(VoskSched, AnArmedCatchupInventsAgainstAnAbsurdLead) {
  vosk_sched_note_episode_boundary();
  vosk_sched_arm_absurd_invent_catchup();
  // A hole at the wire tick with the tip far ahead: the lead exceeds D + P.
  EXPECT_NE(miss(70, 90), "cushion_rebuild");
  g.now += 2500;
  EXPECT_EQ(miss(71, 90), "cushion_rebuild");  // the catchup expired
  EXPECT_STREQ(vosk_sched_admit_stall_tag(), "wire_hole");  // a stall below the tip names the hole
}

TEST_F(VoskSched, TheKeepLineOfAnAbsurdLeadIsWrittenAtMostOnceASecond) {
  vosk_sched_note_episode_boundary();
  testing::internal::CaptureStderr();
  for (int i = 0; i < 30; i++, g.now += 100) {
    const VoskSessionStats st = stats(100 + uint32_t(i), 100 + uint32_t(i) + 13);  // D + P + 3
    vosk_sched_pre_admit(100 + uint32_t(i), 100 + uint32_t(i), &st);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  size_t lines = 0;
  for (size_t at = err.find("zib: cushion KEEP (absurd lead=13 > 10"); at != std::string::npos;
       at = err.find("zib: cushion KEEP", at + 1))
    lines++;
  EXPECT_EQ(lines, 3u) << err;
  EXPECT_EQ(counters().cushion_rebuilt, 0u);
}

TEST_F(VoskSched, InventLinesOfABurstAreThinned) {
  testing::internal::CaptureStderr();
  for (uint32_t w = 200; w < 240; w++, g.now += 10) {
    miss(w, w - 1);
    g.now += 4;
    miss(w, w - 1);  // the 4 ms grace ran out
  }
  g.now += 1000;
  miss(300, 299);
  g.now += 4;
  miss(300, 299);  // alone again
  const std::string err = testing::internal::GetCapturedStderr();
  size_t plain = 0, burst = 0;
  for (size_t at = err.find("zib: invent sim="); at != std::string::npos; at = err.find("zib: invent sim=", at + 1))
    (err.compare(err.find('\n', at) - 8, 8, " (burst)") == 0 ? burst : plain)++;
  EXPECT_EQ(counters().invent_gap1, 41u);
  EXPECT_EQ(plain, 2u) << err;  // the first of the burst and the lone one
  EXPECT_EQ(burst, 2u) << err;  // every 16th of the other 39
}

TEST_F(VoskSched, TheHostsHoldGateHoldsWithItsReason) {
  g.hold = 1;
  VoskSessionStats st = stats(1, 3);
  EXPECT_EQ(vosk_sched_pre_admit(1, 1, &st), 1);
  EXPECT_STREQ(vosk_sched_admit_stall_tag(), "pre_admit_hold");
  g.hold_text = "boot_dig0_wait";
  EXPECT_EQ(vosk_sched_pre_admit(1, 1, &st), 1);
  EXPECT_STREQ(vosk_sched_admit_stall_tag(), "boot_dig0_wait");
  g.hold = 0;
  EXPECT_EQ(vosk_sched_pre_admit(1, 1, &st), 0);
  EXPECT_EQ(vosk_sched_pre_admit(2, 2, nullptr), 0);
}

TEST_F(VoskSched, AMispredictPacesTheNextTicks) {
  VoskSessionStats st = stats(10, 12);
  EXPECT_EQ(vosk_sched_pre_admit(10, 10, &st), 0);
  vosk_sched_note_mispredict(2);  // 20 ms of debt (no tick measure yet)
  EXPECT_EQ(counters().debt_added, 20u);
  g.now += 16;
  st = stats(11, 13);
  EXPECT_EQ(vosk_sched_pre_admit(11, 11, &st), 1);  // 6 ms shaved off this tick
  EXPECT_STREQ(vosk_sched_admit_stall_tag(), "timesync_pace");
  g.now += 6;
  EXPECT_EQ(vosk_sched_pre_admit(11, 11, &st), 0);
  g.episode = 1;  // notes inside an episode do not pace
  vosk_sched_note_mispredict(2);
  EXPECT_EQ(counters().suppressed_rb, 1u);
  EXPECT_EQ(counters().debt_added, 20u);
}

// Calls while time sync is switched off break the ahead streak: once it is
// back, eight fresh ahead calls are needed before pacing debt is added.
TEST_F(VoskSched, TheAheadStreakRestartsWhileTimeSyncIsOff) {
  uint32_t tick = 10;
  auto behind = [&] {  // this seat one tick ahead of the peer
    const VoskSessionStats st = stats(tick, tick - 1);
    EXPECT_EQ(vosk_sched_pre_admit(tick, tick, &st), 0) << "tick " << tick;
    tick++;
  };
  for (int i = 0; i < 7; i++) behind();
  EXPECT_EQ(counters().debt_added, 0u);
  // Mispredicts pegged at the debt cap (50 ms without a tick measure):
  // three fill it, the next 17 at the cap still apply (20 ms each), the
  // 18th at the cap switches time sync off for 10 s.
  for (int i = 0; i < 3 + 18; i++) vosk_sched_note_mispredict(2);
  const uint32_t added = counters().debt_added;
  EXPECT_EQ(added, 20u * 20);
  behind();  // while off
  g.now += 10000;
  for (int i = 0; i < 7; i++) behind();
  EXPECT_EQ(counters().debt_added, added);
  behind();  // the eighth: 8 ms
  EXPECT_EQ(counters().debt_added, added + 8);
}

// The scorecard counts the misses at need of its own 30-second window.
TEST_F(VoskSched, TheScorecardCountsTheMissesOfItsWindow) {
  uint32_t w = 50;
  auto window = [&](int misses) {
    VoskSessionStats st = stats(w, w + 2);
    vosk_sched_pre_admit(w, w, &st);  // opens the window
    for (int i = 0; i < misses; i++, w++) {
      miss(w, w - 3);
      miss(w, w - 3);  // the same wire tick again: one miss
    }
    g.now += 30001;
    testing::internal::CaptureStderr();
    st = stats(w, w + 2);
    vosk_sched_pre_admit(w, w, &st);
    const std::string err = testing::internal::GetCapturedStderr();
    const size_t at = err.find("zib: scorecard ");
    if (at == std::string::npos) return std::string("(no scorecard) ") + err;
    const size_t field = err.find(" miss_need=", at);
    return err.substr(field + 1, err.find(' ', field + 1) - field - 1);
  };
  EXPECT_EQ(window(3), "miss_need=3");
  EXPECT_EQ(window(2), "miss_need=2");
  EXPECT_EQ(window(0), "miss_need=0");
  EXPECT_EQ(counters().miss_at_need, 5u);
}

TEST_F(VoskSched, ForbiddenInventionStallsWithTheGatesTag) {
  g.no_invent = 1;
  EXPECT_EQ(miss(80, 79), "lockstep_no_invent");
  g.media = 1;
  EXPECT_EQ(miss(80, 79), "media");
  g.no_invent = 0;
  g.media = 0;
  EXPECT_EQ(miss(80, 79), "gap1_grace");
}

TEST_F(VoskSched, RealDelayPlaysTheWireTickOfTheSimulationTick) {
  EXPECT_EQ(vosk_sched_real_delay_enabled(), 1);
  EXPECT_EQ(vosk_sched_wire_for_sim(123), 123u);
  EXPECT_EQ(vosk_sched_on_remote_miss(1, 5, 5, nullptr, 8, nullptr), 1);  // no statistics: stall
}

// Seat 0's binding in a case's own process: delay 2, prediction 8.
struct SeatZero {
  int32_t delay = 2, prediction = 8;
  uint32_t slot = 0;
  VoskSchedBinding b{};
  SeatZero() {
    b.input_delay = &delay;
    b.prediction = &prediction;
    b.local_slot = &slot;
  }
};

// Two seats of a running session on loopback; the host's is returned.
VoskSession *running_host(VoskSession **guest) {
  static const VoskSessionCallbacks cb{[](uint32_t, VoskInputSlot *out, void *) { out->length = 0; },
                                       [](uint32_t, const VoskInputSlot *, uint32_t, void *) {}, nullptr, nullptr,
                                       nullptr};
  VoskSessionConfig cfg{};
  cfg.seats = 2;
  cfg.input_delay = 2;
  cfg.rollback = 1;
  cfg.redundancy = 3;
  cfg.session_id = 0x5C4ED;
  cfg.magic = VOSK_PROTO_MAGIC;
  VoskSession *host = vosk_session_create(&cfg, &cb);
  cfg.local_seat = 1;
  *guest = vosk_session_create(&cfg, &cb);
  if (!host || !*guest || vosk_session_start_lan(host, "127.0.0.1:0", nullptr) != 0) std::exit(2);
  const std::string at = "127.0.0.1:" + std::to_string(vosk_session_local_port(host));
  if (vosk_session_start_lan(*guest, "127.0.0.1:0", at.c_str()) != 0) std::exit(2);
  for (int i = 0; i < 20000 && !(vosk_session_is_running(host) && vosk_session_is_running(*guest)); i++) {
    vosk_session_pump(host);
    vosk_session_pump(*guest);
    vosk_session_wait_recv(host, 1);
  }
  if (!vosk_session_is_running(host)) std::exit(3);
  return host;
}

// The host of a running session admits a tick every `pace_ms` with its
// peer's inputs two ticks ahead: auto delay raises the delay of 2 to the
// floor of 5 at the first evaluation, whatever the machine's speed.
uint32_t s_clock = 1000;
void auto_delay_at_a_pace(uint32_t pace_ms) {
  VoskSession *guest = nullptr;
  VoskSession *host = running_host(&guest);
  SeatZero z;
  z.b.session = &host;
  z.b.now_ms = [](void *) { return s_clock; };
  vosk_sched_bind(&z.b);
  for (uint32_t tick = 0; tick < 400; tick++, s_clock += pace_ms) {
    VoskSessionStats st{};
    st.sim_tick = tick;
    st.remote_wire = tick + 2;
    st.remote_lead = 2;
    if (vosk_sched_pre_admit(tick, tick, &st)) std::exit(4);
  }
  std::exit(0);
}

TEST(VoskSchedEnv, AutoDelayTunesASlowMachineOnce120TicksAreSampled) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The first call opens the window; the call of tick k has sampled ticks
  // 0..k-1. At 17 ms a tick the window is due at 5 s (tick 295, 295 > 5000 / 17
  // samples); at 100 ms and at 1 s a tick once it holds 120.
  const struct {
    uint32_t pace_ms;
    const char *line;
  } cases[] = {{17, "miss=0/295 "}, {100, "miss=0/120 "}, {1000, "miss=0/120 "}};
  for (const auto &c : cases)
    EXPECT_EXIT(auto_delay_at_a_pace(c.pace_ms), ::testing::ExitedWithCode(0),
                std::string("zib: auto delay 2 \xE2\x86\x92 5 \\(arrival: ") + c.line)
        << c.pace_ms << " ms a tick";
}

// The environment is read once per process: the case runs in a fresh one.
void flat_gap_one_cap_of_zero() {
  setenv("ZIB_RB_GAP1_GRACE_MS", "0", 1);
  SeatZero z;
  vosk_sched_bind(&z.b);
  int invented = 0;
  for (uint32_t w = 40; w < 44; w++) {
    VoskSessionStats st{};
    st.sim_tick = w;
    st.remote_wire = w - 1;
    st.remote_lead = -1;
    const char *text = nullptr;
    invented += vosk_sched_on_remote_miss(1, w, w, &st, 8, &text) == 0 && text && std::string(text) == "GAP1_LEGACY";
  }
  std::exit(invented == 4 ? 0 : 1);
}

TEST(VoskSchedEnv, AFlatGapOneCapOfZeroInventsEveryGapOneMissAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(flat_gap_one_cap_of_zero(), ::testing::ExitedWithCode(0), "");
}

// With a flat gap-one cap of 15 ms: ten gap-one misses in a row that wait
// out their grace shrink the cap to 6 ms for a second, but only with a
// trusted (measured, above 3 ms) round trip. Exit status: 0 as expected.
uint32_t s_now = 5000, s_rtt = 0;
void flat_cap_shrinks_with_a_trusted_round_trip() {
  setenv("ZIB_RB_GAP1_GRACE_MS", "15", 1);
  SeatZero z;
  z.b.now_ms = [](void *) { return s_now; };
  z.b.rtt_ms = [](void *) { return s_rtt; };
  uint32_t w = 100;
  // Milliseconds the next gap-one miss waits before it invents.
  auto wait = [&] {
    const uint32_t start = s_now;
    for (int i = 0; i < 100; i++, s_now++) {
      VoskSessionStats st{};
      st.sim_tick = w;
      st.remote_wire = w - 1;
      st.remote_lead = -1;
      if (vosk_sched_on_remote_miss(1, w, w, &st, 8, nullptr) == 0) break;
    }
    w++;
    return s_now - start;
  };
  const struct {
    uint32_t rtt, first_waits, after_ten;
  } cases[] = {{40, 15, 6}, {2, 12, 12}};  // RTT 2: the budget is 1.5 x the 8 ms floor
  for (const auto &c : cases) {
    vosk_sched_bind(&z.b);
    s_rtt = c.rtt;
    s_now += 5000;
    for (int i = 0; i < 10; i++)
      if (wait() != c.first_waits) std::exit(10 + i);
    if (wait() != c.after_ten) std::exit(30);
    s_now += 1000;  // the shrink lasts one second
    if (wait() != c.first_waits) std::exit(31);
  }
  std::exit(0);
}

TEST(VoskSchedEnv, AFlatGapOneCapShrinksAfterRepeatedExpiriesOnlyWithATrustedRoundTrip) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(flat_cap_shrinks_with_a_trusted_round_trip(), ::testing::ExitedWithCode(0), "SHRINK 6ms for 1000ms");
}

// Zero-delay consumption: tick T plays wire T + D; the delay is not raised
// to the rollback floor and auto delay stays off.
void zero_delay_wire_ticks() {
  setenv("ZIB_RB_ZERO_DELAY", "1", 1);
  SeatZero z;
  vosk_sched_bind(&z.b);
  if (vosk_sched_real_delay_enabled() != 0) std::exit(1);
  const struct {
    int32_t delay;
    uint32_t tick, wire;
  } cases[] = {{3, 10, 13}, {0, 10, 10}, {-1, 10, 10}, {300, 10, 265}, {2, 0, 2}};
  for (const auto &c : cases) {
    z.delay = c.delay;
    if (vosk_sched_wire_for_sim(c.tick) != c.wire) std::exit(2);
  }
  z.b.input_delay = nullptr;
  vosk_sched_bind(&z.b);
  if (vosk_sched_wire_for_sim(10) != 10) std::exit(3);
  std::exit(0);
}

TEST(VoskSchedEnv, ZeroDelayConsumptionPlaysTheWireTickDAhead) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(zero_delay_wire_ticks(), ::testing::ExitedWithCode(0), "zib: consumption ZERO-DELAY \\(legacy");
}

// A PSX_RB_ name is the deprecated alias of its ZIB_RB_ one: read when the
// new name is unset or empty, never over it, and reported on standard error.
// Exit status: 0 when real-delay consumption is as `real_delay` says.
void zero_delay_through_the_alias(const char *zib, const char *psx, int real_delay) {
  if (zib) setenv("ZIB_RB_ZERO_DELAY", zib, 1);
  setenv("PSX_RB_ZERO_DELAY", psx, 1);
  std::exit(vosk_sched_real_delay_enabled() == real_delay ? 0 : 1);
}

TEST(VoskSchedEnv, TheOldNameIsReadOnlyWithoutTheNewOneAndIsReportedAsDeprecated) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char *warning = "morvathen: warning: PSX_RB_ZERO_DELAY is deprecated; use ZIB_RB_ZERO_DELAY";
  const struct {
    const char *zib;
    int real_delay;
  } cases[] = {{nullptr, 0}, {"", 0}, {"0", 1}};
  for (const auto &c : cases)
    EXPECT_EXIT(zero_delay_through_the_alias(c.zib, "1", c.real_delay), ::testing::ExitedWithCode(0), warning)
        << (c.zib ? c.zib : "(unset)");
}

}  // namespace
