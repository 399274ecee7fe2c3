// The ownership chain's takeover over a loopback link. Seat 0 (this
// process's rollback driver and episodes) follows an episode seat 1 opened;
// once it verified (the posts match, or seat 1 committed the target seat 0
// posted) with every input confirmed far past its target, seat 0 opens the
// chain's next episode from the verified tip. As seat 1, the driver's own
// verified episode commits and waits for seat 0's BEGIN, and follows it from
// the tip's pin when the ring no longer holds a snapshot for it. A
// follower answers from its tick records (no snapshot before the load tick
// is recent enough to re-simulate from).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_episode.h"
#include "netplay/psx_netplay_rb_follow.h"
#include "netplay/psx_netplay_rb_owner.h"
#include "netplay/psx_netplay_rb_state.h"
#include "netplay/psx_netplay_rb_wire.h"
#include "netplay/psx_netplay_state.h"
#include "tests/netplay/netplay_rb/rb_two_seats.h"

namespace {

using rb_two_seats::store_snapshot;

constexpr uint32_t kLive = 170;  // ticks 0..169 run on both seats' inputs
// Seat 1's episode: counter 2, seat 1.
constexpr uint32_t kMismatch = 145, kLoad = 144, kTip = 160;

struct Takeover : rb_two_seats::TwoSeats {
  // The driver plays seat `mine`; both seats' inputs are known through 171.
  void start(uint8_t mine) {
    TwoSeats::start(mine, kLive);
    if (HasFatalFailure()) return;
    store_snapshot(64);    // before the load tick, too old to re-simulate from
    store_snapshot(kTip);  // the verified tip
    take_all();
  }
  // Seat 1 opens its episode, seals its inputs of 145..160 and echoes seat
  // 0's baseline: seat 0 follows and posts its digest of the tip.
  void follow_until_posted() {
    ASSERT_EQ(vosk_session_send_rb_sync(other, kFollowed, kMismatch, kLoad, kTip, 0, PSX_RB_SYNC_BEGIN, 0), 0);
    VoskInputFrame rows[kTip - kLoad];
    for (uint32_t i = 0; i < kTip - kLoad; i++) rows[i] = VoskInputFrame{kLoad + 1 + i, 0xFFFF, 0, 0, 0, 1, 0, 0};
    ASSERT_EQ(vosk_session_send_rb_seal_rows(other, kFollowed, kLoad, kTip, 1, 0, rows, uint16_t(kTip - kLoad)), 0);
    ASSERT_TRUE(until([&] { return find(baselines, kFollowed, kLoad) != nullptr; }));
    const Digests b = *find(baselines, kFollowed, kLoad);
    ASSERT_EQ(vosk_session_send_rb_baseline(other, kFollowed, kLoad, b.core, 1, b.av, b.aux), 0);
    ASSERT_TRUE(until([&] { return find(posts, kFollowed, kTip) != nullptr; }));
  }
  static constexpr uint32_t kFollowed = (2u << 3) | 1u;
};

TEST_F(Takeover, SeatZeroOpensTheNextHopFromTheVerifiedTipOfSeatOnesEpisode) {
  struct Row {
    const char *what;
    bool commit;  // seat 1 commits instead of posting
  } const table[] = {{"the posts match", false}, {"seat 1 committed the target seat 0 posted", true}};
  for (const Row &r : table) {
    SCOPED_TRACE(r.what);
    TearDown();
    start(0);
    follow_until_posted();
    ASSERT_TRUE(epochs_of(PSX_RB_SYNC_BEGIN).empty());
    const Digests post = *find(posts, kFollowed, kTip);
    testing::internal::CaptureStderr();
    if (r.commit)
      ASSERT_EQ(vosk_session_send_rb_sync(other, kFollowed, kMismatch, kTip, kTip, 0, PSX_RB_SYNC_COMMIT, 0), 0);
    else
      ASSERT_EQ(vosk_session_send_rb_post(other, kFollowed, kTip, post.core, post.av, 0), 0);
    until([&] { return !epochs_of(PSX_RB_SYNC_BEGIN).empty(); });
    const std::string log = testing::internal::GetCapturedStderr();
    // Inputs are confirmed through 171, more than 6 ticks past the tip: the
    // chain's first hop. Seat 0 re-simulates from the tip (mismatch tip + 1)
    // to the confirmed frontier, correcting seat 1.
    EXPECT_NE(log.find("morvathen: rb ownership followed episode verified tip=160 (peer committed=" +
                       std::to_string(r.commit ? 1 : 0) + ")\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("morvathen: rb ownership chain tip=160 frontier=171 mismatch=161 (Replay owns catch-up "
                       "\xE2\x80\x94 no TipHold; skip-snap pin=1 hop=1)\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("wait FOLLOW"), std::string::npos) << log;
    EXPECT_EQ(log.find("chain FAILED"), std::string::npos) << log;
    ASSERT_EQ(epochs_of(PSX_RB_SYNC_BEGIN).size(), 1u) << log;
    const Sync &b = syncs.back();
    EXPECT_EQ(b.kind, PSX_RB_SYNC_BEGIN);
    EXPECT_EQ(b.epoch, (3u << 3) | 0u);  // seat 0's, counted on from the followed one
    EXPECT_EQ(b.mismatch, kTip + 1);
    EXPECT_EQ(b.load, kTip);
    EXPECT_EQ(b.target, 171u);
    EXPECT_EQ(b.slot, 1u);
    // 11 ticks from the agreed watermark (160, where the followed episode
    // verified): a light tip, recommended on the wire.
    EXPECT_EQ(b.flags, PSX_RB_BEGIN_LIGHT_TIP);
    EXPECT_NE(log.find(" load=160 target=171 agreed=160 "), std::string::npos) << log;
    EXPECT_NE(log.find(" light_tip=1 peer_resolved="), std::string::npos) << log;
    EXPECT_EQ(psx_rb_ownership_chain()->hops, 1u);
    EXPECT_EQ(psx_rb_ownership_chain()->origin_tip, kTip);
  }
}

TEST_F(Takeover, SeatOneCommitsItsVerifiedEpisodeWaitsForSeatZerosHopAndFollowsIt) {
  start(1);
  // Our episode (counter 1, seat 1) re-simulated 145..160; both digests of
  // its load tick and of its tip are echoed.
  const uint32_t ours = (1u << 3) | 1u, hop = (2u << 3) | 0u;
  psx_rb_episode_rewind(kMismatch, kLoad, kTip, 0);
  psx_rb_episode_replayed();
  ASSERT_TRUE(until([&] { return find(baselines, ours, kLoad) != nullptr; }));
  const Digests b = *find(baselines, ours, kLoad);
  ASSERT_EQ(vosk_session_send_rb_baseline(other, ours, kLoad, b.core, 1, b.av, b.aux), 0);
  ASSERT_TRUE(until([&] { return find(posts, ours, kTip) != nullptr; }));
  const Digests p = *find(posts, ours, kTip);
  testing::internal::CaptureStderr();
  ASSERT_EQ(vosk_session_send_rb_post(other, ours, kTip, p.core, p.av, 0), 0);
  until([&] { return epochs_of(PSX_RB_SYNC_COMMIT).size() >= 3; });
  settle();
  take_all();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("morvathen: rb ownership chain tip=160 frontier=171 \xE2\x80\x94 wait FOLLOW (slot 1; skip-snap "
                     "pin=1 hop=1)\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Replay owns catch-up"), std::string::npos) << log;
  // Committed through the tip three times; no episode of its own opened.
  int commits = 0;
  for (const Sync &m : syncs) {
    if (m.kind == PSX_RB_SYNC_COMMIT && m.epoch == ours && m.load == kTip) commits++;
    if (m.kind == PSX_RB_SYNC_BEGIN) {
      EXPECT_EQ(m.epoch, ours);
    }
  }
  EXPECT_EQ(commits, 3);
  // Seat 0's hop from the tip is followed, from the pin: the ring holds
  // nothing at or before the tip any more.
  zib_snap_ring_drop_after(g_rb.ring, 63);
  ASSERT_EQ(psx_netplay_rb_snap_count(), 0);
  testing::internal::CaptureStderr();
  ASSERT_EQ(vosk_session_send_rb_sync(other, hop, kTip + 1, kTip, 171, 1, PSX_RB_SYNC_BEGIN, 0), 0);
  until([&] { return psx_rb_episode_following(); });
  log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("morvathen: rb follow skip-snap load=160 (ownership chain tip)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("morvathen: rb follow epoch=16 mismatch=161 load=160 target=171 media_kf=0 (snaps=0 local_slot=1)"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("REFUSED"), std::string::npos) << log;
}

}  // namespace
