// The ICE round-trip probe: two probes on loopback, signalled by hand as the
// room would, measure each other; a null probe and a probe that never hears
// its peer answer their "none" and "pending" values; signals the peer missed
// go again, and a peer that answers late is waited for, not taken for a path
// that failed; a TURN server that never answers ends the probe as failed.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <thread>

#include "net/vosk_ice_rtt.h"
#include "tests/net/ice_pair.h"
#include "tests/net/turn_server.h"

namespace {

struct Outbox {
  std::deque<VoskIceSignal> signals;
};

void collect(const VoskIceSignal *s, void *user) { static_cast<Outbox *>(user)->signals.push_back(*s); }

// Hands every signal of `from` to `to` as the peer's.
void deliver(Outbox &from, VoskIceRtt *&to) {
  while (!from.signals.empty()) {
    VoskIceSignal s = from.signals.front();
    from.signals.pop_front();
    if (s.kind == VOSK_ICE_SIGNAL_LOCAL_DESCRIPTION) s.kind = VOSK_ICE_SIGNAL_REMOTE_DESCRIPTION;
    if (s.kind == VOSK_ICE_SIGNAL_LOCAL_CANDIDATE) s.kind = VOSK_ICE_SIGNAL_REMOTE_CANDIDATE;
    vosk_ice_rtt_push_signal(&to, &s);
  }
}

// Pumps both probes and carries their signals until both have measured; a
// hang guard only: loopback connects in well under a second.
void measure_each_other(VoskIceRtt *pa, Outbox &oa, VoskIceRtt *pb, Outbox &ob) {
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((vosk_ice_rtt_ms(pa) < 0 || vosk_ice_rtt_ms(pb) < 0) && std::chrono::steady_clock::now() < guard) {
    vosk_ice_rtt_pump(pa);
    vosk_ice_rtt_pump(pb);
    deliver(oa, pb);
    deliver(ob, pa);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TEST(IceRtt, NullProbeAnswersNone) {
  char path[16];
  vosk_ice_rtt_selected_path(nullptr, path, sizeof path);
  EXPECT_STREQ(path, "none");
  EXPECT_EQ(vosk_ice_rtt_ms(nullptr), -1);
  EXPECT_EQ(vosk_ice_rtt_state(nullptr), 0);
  VoskIceRtt *none = nullptr;
  vosk_ice_rtt_close(&none);
  vosk_ice_rtt_pump(nullptr);
}

TEST(IceRtt, AProbeWithoutItsPeerStaysPending) {
  VoskIceConfig c = loopback_ice_config();
  Outbox out;
  VoskIceRtt *p = nullptr;
  ASSERT_EQ(vosk_ice_rtt_open(&p, &c, collect, &out), 0);
  for (int i = 0; i < 20; ++i) vosk_ice_rtt_pump(p);
  char path[16];
  vosk_ice_rtt_selected_path(p, path, sizeof path);
  EXPECT_STREQ(path, "pending");
  EXPECT_EQ(vosk_ice_rtt_ms(p), -1);
  vosk_ice_rtt_close(&p);
  EXPECT_EQ(p, nullptr);
}

TEST(IceRtt, TwoProbesMeasureEachOtherOverHostCandidates) {
  VoskIceConfig a = loopback_ice_config(), b = loopback_ice_config();
  a.controlling = 1;
  Outbox oa, ob;
  VoskIceRtt *pa = nullptr, *pb = nullptr;
  ASSERT_EQ(vosk_ice_rtt_open(&pa, &a, collect, &oa), 0);
  ASSERT_EQ(vosk_ice_rtt_open(&pb, &b, collect, &ob), 0);
  measure_each_other(pa, oa, pb, ob);
  EXPECT_GE(vosk_ice_rtt_ms(pa), 0);
  EXPECT_GE(vosk_ice_rtt_ms(pb), 0);
  EXPECT_LE(vosk_ice_rtt_ms(pa), 60000);
  char path[16];
  vosk_ice_rtt_selected_path(pa, path, sizeof path);
  EXPECT_STREQ(path, "host");
  const int32_t state = vosk_ice_rtt_state(&pa);
  EXPECT_TRUE(state == VOSK_ICE_CONNECTED || state == VOSK_ICE_COMPLETED) << state;
  vosk_ice_rtt_close(&pa);
  vosk_ice_rtt_close(&pb);
}

// Everything the host signals in its first second is lost (the guest was not
// listening yet): the host sends it again until the guest answers, and both
// measure each other.
TEST(IceRtt, SignalsLostBeforeThePeerListenedAreSentAgain) {
  VoskIceConfig a = loopback_ice_config(), b = loopback_ice_config();
  a.controlling = 1;
  b.gather_immediately = 0;
  Outbox oa, ob;
  VoskIceRtt *pa = nullptr, *pb = nullptr;
  ASSERT_EQ(vosk_ice_rtt_open(&pa, &a, collect, &oa), 0);
  ASSERT_EQ(vosk_ice_rtt_open(&pb, &b, collect, &ob), 0);
  const auto deaf = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
  while (std::chrono::steady_clock::now() < deaf) {
    vosk_ice_rtt_pump(pa);
    oa.signals.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  measure_each_other(pa, oa, pb, ob);
  EXPECT_GE(vosk_ice_rtt_ms(pa), 0);
  EXPECT_GE(vosk_ice_rtt_ms(pb), 0);
  char path[16];
  vosk_ice_rtt_selected_path(pb, path, sizeof path);
  EXPECT_STREQ(path, "host");
  vosk_ice_rtt_close(&pa);
  vosk_ice_rtt_close(&pb);
}

// The guest hears the host's description only after longer than the relay
// fallback's wait: the host waited for checks to begin, so both measure each
// other over their own addresses without restarting onto the relay.
TEST(IceRtt, APeerThatAnswersLateIsMeasuredWithoutTheRelayRestart) {
  TurnServer turn(false);
  ASSERT_TRUE(turn.ready()) << turn.log();
  VoskIceConfig a = loopback_turn_ice_config(turn.port());
  VoskIceConfig b = a;
  a.controlling = 1;
  b.gather_immediately = 0;
  Outbox oa, ob;
  VoskIceRtt *pa = nullptr, *pb = nullptr;
  testing::internal::CaptureStderr();
  ASSERT_EQ(vosk_ice_rtt_open(&pa, &a, collect, &oa), 0);
  ASSERT_EQ(vosk_ice_rtt_open(&pb, &b, collect, &ob), 0);
  const auto late = std::chrono::steady_clock::now() + std::chrono::milliseconds(5000);
  while (std::chrono::steady_clock::now() < late) {
    vosk_ice_rtt_pump(pa);
    vosk_ice_rtt_pump(pb);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  measure_each_other(pa, oa, pb, ob);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_GE(vosk_ice_rtt_ms(pa), 0);
  EXPECT_GE(vosk_ice_rtt_ms(pb), 0);
  EXPECT_EQ(err.find("auto TURN fallback"), std::string::npos) << err;
  char path[16];
  vosk_ice_rtt_selected_path(pa, path, sizeof path);
  EXPECT_STREQ(path, "host");
  vosk_ice_rtt_close(&pa);
  vosk_ice_rtt_close(&pb);
}

// Relay only or with the relay beside the host path, a probe whose TURN
// allocation is never answered and whose peer never speaks gives up: path
// "failed", state failed, no round trip, and one line that says so. Both
// probes wait out the time-out side by side.
TEST(IceRtt, AProbeWhoseTurnServerNeverAnswersFails) {
  struct Probe {
    SilentTurn turn;
    Outbox out;
    VoskIceRtt *p = nullptr;
    char path[16] = "";
    std::chrono::steady_clock::duration took{};
  } probes[2];
  testing::internal::CaptureStderr();
  const auto began = std::chrono::steady_clock::now();
  for (int force_relay : {1, 0}) {
    Probe &pr = probes[force_relay ? 0 : 1];
    ASSERT_NE(pr.turn.port(), 0);
    VoskIceConfig c = loopback_turn_ice_config(pr.turn.port());
    c.controlling = 1;
    c.force_relay = (uint8_t)force_relay;
    ASSERT_EQ(vosk_ice_rtt_open(&pr.p, &c, collect, &pr.out), 0);
  }
  const auto guard = began + std::chrono::seconds(90);  // hang guard only
  int failed = 0;
  while (failed < 2 && std::chrono::steady_clock::now() < guard) {
    for (Probe &pr : probes) {
      if (!strcmp(pr.path, "failed")) continue;
      vosk_ice_rtt_pump(pr.p);
      vosk_ice_rtt_selected_path(pr.p, pr.path, sizeof pr.path);
      if (!strcmp(pr.path, "failed")) {
        pr.took = std::chrono::steady_clock::now() - began;
        failed++;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string err = testing::internal::GetCapturedStderr();
  size_t lines = 0;
  for (size_t at = err.find("vosk_ice_rtt: probe failed"); at != std::string::npos;
       at = err.find("vosk_ice_rtt: probe failed", at + 1))
    lines++;
  EXPECT_EQ(lines, 2u) << err;
  for (Probe &pr : probes) {
    SCOPED_TRACE(&pr == &probes[0] ? "relay only" : "relay beside the host path");
    EXPECT_STREQ(pr.path, "failed");
    EXPECT_EQ(vosk_ice_rtt_state(&pr.p), VOSK_ICE_FAILED);
    EXPECT_EQ(vosk_ice_rtt_ms(pr.p), -1);
    EXPECT_GE(pr.took, std::chrono::seconds(15));  // the allocation had its time
    EXPECT_GT(pr.turn.dropped(), 0);               // the agent did ask the server
    // A failed probe stays failed and takes signals without harm.
    VoskIceSignal s{};
    s.kind = VOSK_ICE_SIGNAL_REMOTE_CANDIDATE;
    vosk_ice_rtt_push_signal(&pr.p, &s);
    vosk_ice_rtt_pump(pr.p);
    vosk_ice_rtt_selected_path(pr.p, pr.path, sizeof pr.path);
    EXPECT_STREQ(pr.path, "failed");
    vosk_ice_rtt_close(&pr.p);
  }
}

}  // namespace
