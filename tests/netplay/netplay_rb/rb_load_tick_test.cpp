// The load tick an episode of the rollback driver takes over a loopback
// link, with the ceiling of proven agreement near and far behind. Both seats
// ran ticks 0..169; the ring holds 64, 70, 112, 144 and 160 (interval 16), and a
// rewind re-simulates at most 100 ticks: from tick 170 nothing older than 70
// serves. A late correction of seat 1 at 150 asks for an episode; it loads
// a snapshot at or below the ceiling, or none: nothing unproven is loaded.
#include <gtest/gtest.h>

#include <string>

#include "net/vosk_hash_confirm.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_agreed.h"
#include "netplay/psx_netplay_rb_episode.h"
#include "netplay/psx_netplay_rb_state.h"
#include "netplay/psx_netplay_rb_wire.h"
#include "netplay/psx_netplay_state.h"
#include "tests/netplay/netplay_rb/rb_two_seats.h"

namespace {

using rb_two_seats::store_snapshot;

constexpr uint32_t kLive = 170;
constexpr uint32_t kMismatch = 150;
constexpr uint32_t kEpoch = (1u << 3) | 0u;  // the driver's first episode (counter 1, seat 0)

struct LoadTick : rb_two_seats::TwoSeats {
  void TearDown() override {
    TwoSeats::TearDown();
    vosk_hc_reset(&g_np.hash_confirm);
  }
  void start() {
    TwoSeats::start(0, kLive);
    if (HasFatalFailure()) return;
    for (uint32_t t : {64u, 70u, 112u, 144u, 160u}) store_snapshot(t);
    take_all();
  }
  // Both seats' frame digests of 0..through, agreeing.
  static void digests_agree_through(uint32_t through) {
    vosk_hc_reset(&g_np.hash_confirm);
    for (uint32_t t = 0; t <= through; t++) {
      vosk_hc_note_local(&g_np.hash_confirm, t, t * 7 + 1);
      vosk_hc_note_peer(&g_np.hash_confirm, t, t * 7 + 1);
    }
  }
};

TEST_F(LoadTick, OnlyASnapshotAtOrBelowTheCeilingIsLoaded) {
  struct Row {
    const char *what;
    uint32_t digests_through;  // the digest agreement's resolved tick
    bool agreed;               // the agreed watermark held at that tick
    uint32_t peer_resolved;    // what the peer advertised, 0 nothing
    uint32_t load;             // of the BEGIN sent, 0 none
    const char *line;          // logged by the choice
  } const table[] = {
      // The proof lies 106 ticks back, out of reach: no episode opens.
      {"agreed 64, 106 ticks behind", 64, true, 0, 0,
       "morvathen: rb choose_load WAIT mismatch=150 ceiling=64 reach=70..160 (no proven snapshot within reach)\n"},
      {"digests agree through 64, no agreed watermark", 64, false, 0, 0,
       "morvathen: rb choose_load WAIT mismatch=150 ceiling=64 reach=70..160 (no proven snapshot within reach)\n"},
      {"no digest agrees", 0, false, 0, 0,
       "morvathen: rb choose_load WAIT mismatch=150 ceiling=0 reach=70..160 (no proven snapshot within reach)\n"},
      // Exactly 100 ticks back is still within reach.
      {"agreed 70, 100 ticks behind", 70, true, 0, 70, " mismatch=150 load=70 target=169 agreed=70 "},
      {"agreed 144", 144, true, 0, 144, " mismatch=150 load=144 target=169 agreed=144 "},
      // Digests that agree through 120 prove the interval snapshot 112.
      {"digests agree through 120, no agreed watermark", 120, false, 0, 112, " mismatch=150 load=112 target=169 "},
      // The peer's resolved tick raises the far ceiling to 150: the interval
      // snapshot 144 below it is proven.
      {"agreed 64, the peer resolved through 150", 64, true, 150, 144,
       "morvathen: rb choose_load raise 64\xE2\x86\x92"
       "150 (agreed=64 hc_iv=0 hc_dense=0 peer_resolved=150)\n"},
  };
  for (const Row &r : table) {
    SCOPED_TRACE(r.what);
    TearDown();
    start();
    if (HasFatalFailure()) return;
    if (r.digests_through) digests_agree_through(r.digests_through);
    if (r.agreed) psx_rb_agreed_set(r.digests_through);
    if (r.peer_resolved) {
      ASSERT_EQ(vosk_session_send_rb_resolved(other, r.peer_resolved), 0);
      ASSERT_TRUE(until([&] { return psx_rb_episode_peer_resolved() == r.peer_resolved; }));
    }
    testing::internal::CaptureStderr();
    const int opened = psx_netplay_rb_begin_rewind(kMismatch, 1);
    settle();
    take_all();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(opened, r.load ? 1 : 0) << log;
    EXPECT_NE(log.find(r.line), std::string::npos) << log;
    EXPECT_EQ(log.find("WAIT") != std::string::npos, r.load == 0) << log;
    if (!r.load) {
      EXPECT_TRUE(syncs.empty()) << log;
      EXPECT_EQ(psx_rb_episode_own_phase(), 0);
      continue;
    }
    ASSERT_FALSE(syncs.empty()) << log;
    const Sync &b = syncs.front();
    EXPECT_EQ(b.kind, PSX_RB_SYNC_BEGIN);
    EXPECT_EQ(b.mismatch, kMismatch);
    EXPECT_EQ(b.load, r.load);
  }
}

TEST_F(LoadTick, WhileThePeerGateWaitsTheCeilingKeepsToThePeersResolvedTickWithinReach) {
  // Agreed through 144 here; no confirmed interval snapshot lies within
  // reach (the digests agree through 70). For the gate's first 500 ms the
  // ceiling keeps to what the peer resolved: through 120, the interval
  // snapshot 112 below it is loaded. Through 60 (below the reach) no
  // snapshot would be left to load: the agreed 144 stays the ceiling.
  struct Row {
    uint32_t peer_resolved, load;
    bool clamped;
  } const table[] = {{120, 112, true}, {60, 144, false}};
  for (const Row &r : table) {
    SCOPED_TRACE(r.peer_resolved);
    TearDown();
    start();
    if (HasFatalFailure()) return;
    digests_agree_through(70);
    psx_rb_agreed_set(144);
    ASSERT_EQ(vosk_session_send_rb_resolved(other, r.peer_resolved), 0);
    ASSERT_TRUE(until([&] { return psx_rb_episode_peer_resolved() == r.peer_resolved; }));
    testing::internal::CaptureStderr();
    ASSERT_EQ(psx_netplay_rb_begin_rewind(kMismatch, 1), 1);
    settle();
    take_all();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("morvathen: rb choose_load clamp 144\xE2\x86\x92"
                       "120 (peer RESOLVED; hc_iv=0)\n") != std::string::npos,
              r.clamped)
        << log;
    EXPECT_NE(log.find(" mismatch=150 load=" + std::to_string(r.load) + " target=169 agreed=144 "), std::string::npos)
        << log;
    EXPECT_EQ(log.find("WAIT"), std::string::npos) << log;
    ASSERT_FALSE(syncs.empty()) << log;
    EXPECT_EQ(syncs.front().load, r.load);
  }
}

}  // namespace
