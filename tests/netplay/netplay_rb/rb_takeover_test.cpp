// The ownership chain's takeover over a loopback link. Seat 0 (this
// process's rollback driver and episodes) follows an episode seat 1 opened;
// once it verified (the posts match, or seat 1 committed the target seat 0
// posted) with every input confirmed far past its target, seat 0 opens the
// chain's next episode from the verified tip. As seat 1, the driver's own
// verified episode commits and waits for seat 0's BEGIN, and follows it from
// the tip's pin when the ring no longer holds a snapshot for it. The
// other seat is a second session that plays its side by hand: its inputs,
// its episode's messages, and it reads what the driver's seat sends. A
// follower answers from its tick records (no snapshot before the load tick
// is recent enough to re-simulate from).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "net/vosk_platform.h"
#include "net/vosk_session.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_episode.h"
#include "netplay/psx_netplay_rb_follow.h"
#include "netplay/psx_netplay_rb_owner.h"
#include "netplay/psx_netplay_rb_state.h"
#include "netplay/psx_netplay_rb_wire.h"
#include "netplay/psx_netplay_state.h"

namespace {

constexpr uint32_t kSession = 0x7A6Bu;
constexpr uint8_t kDelay = 2;
constexpr uint32_t kLive = 170;  // ticks 0..169 run on both seats' inputs
// Seat 1's episode: counter 2, seat 1.
constexpr uint32_t kMismatch = 145, kLoad = 144, kTip = 160;

// Both pads: nothing pressed, digital.
void sample(uint32_t, VoskInputSlot *out, void *) {
  out->length = 8;
  for (int i = 0; i < 8; i++) out->payload[i] = 0;
  out->payload[0] = out->payload[1] = 0xFF;
  out->payload[2] = out->payload[3] = out->payload[4] = out->payload[5] = 0x80;
}
void publish(uint32_t, const VoskInputSlot *, uint32_t, void *) {}

VoskSession *make(uint8_t seat) {
  VoskSessionConfig cfg{};
  cfg.seats = 2;
  cfg.local_seat = seat;
  cfg.input_delay = kDelay;
  cfg.redundancy = 3;
  cfg.session_id = kSession;
  cfg.magic = VOSK_PROTO_MAGIC;
  VoskSessionCallbacks cb{sample, publish, nullptr, nullptr, nullptr};
  return vosk_session_create(&cfg, &cb);
}

void store_snapshot(uint32_t tick) {
  auto *image = static_cast<uint8_t *>(std::malloc(64));
  for (int i = 0; i < 64; i++) image[i] = uint8_t(tick + i);
  ASSERT_EQ(zib_snap_ring_store(g_rb.ring, tick, image, 64), 1);
}

struct Takeover : ::testing::Test {
  struct Sync {
    uint32_t epoch, mismatch, load, target;
    uint8_t slot, kind, flags;
  };
  struct Digests {
    uint32_t epoch, tick, core, ready, av, aux;
  };
  // The driver plays seat `mine`, the hand the other one.
  void start(uint8_t mine) {
    host = make(0);
    peer = make(1);
    ASSERT_NE(host, nullptr);
    ASSERT_NE(peer, nullptr);
    ASSERT_EQ(vosk_session_start_lan(host, "127.0.0.1:0", nullptr), 0);
    const std::string at = "127.0.0.1:" + std::to_string(vosk_session_local_port(host));
    ASSERT_EQ(vosk_session_start_lan(peer, "127.0.0.1:0", at.c_str()), 0);
    for (int i = 0; i < 5000 && !(vosk_session_is_running(host) && vosk_session_is_running(peer)); i++) pump(1);
    ASSERT_TRUE(vosk_session_is_running(host) && vosk_session_is_running(peer));
    me = mine ? peer : host;
    other = mine ? host : peer;
    g_np.session = me;
    g_np.local_slot = mine;
    g_np.is_host = mine == 0;
    g_np.barrier_phase = NP_PHASE_NONE;
    g_rb.agreed_valid = 0;
    ASSERT_EQ(psx_netplay_rb_start(), 1);
    // Both seats run ticks 0..169 in lockstep; the driver finishes each.
    for (uint32_t t = 0; t < kLive; t++) {
      bool me_in = false, other_in = false;
      for (int i = 0; i < 5000 && !(me_in && other_in); i++) {
        if (!me_in) me_in = vosk_session_try_admit(me, t);
        if (!other_in && vosk_session_try_admit(other, t)) {
          other_in = true;
          vosk_session_advance(other);
        }
        if (!(me_in && other_in)) pump(1);
      }
      ASSERT_TRUE(me_in && other_in) << "tick " << t;
      psx_netplay_rb_finish_frame();
    }
    ASSERT_EQ(vosk_session_sim_tick(me), kLive);
    // Each seat sampled its inputs `kDelay` ticks ahead: both are known
    // through 171, and the driver holds the other's once the link delivered
    // them.
    for (int i = 0; i < 5000 && psx_netplay_rb_confirmed_frontier(kTip + 1) < kLive - 1 + kDelay; i++) pump(1);
    ASSERT_NE(g_rb.ring, nullptr);
    store_snapshot(64);    // before the load tick, too old to re-simulate from
    store_snapshot(kTip);  // the verified tip
    take_all();
  }
  void TearDown() override {
    if (!host) return;
    psx_netplay_rb_fall_back();
    g_np.session = nullptr;
    g_rb.agreed_valid = 0;
    vosk_session_destroy(peer);
    vosk_session_destroy(host);
    host = peer = me = other = nullptr;
    syncs.clear();
    baselines.clear();
    posts.clear();
  }
  void pump(int wait_ms) {
    vosk_session_pump(host);
    vosk_session_pump(peer);
    vosk_session_wait_recv(peer, wait_ms);
  }
  // Pumps until seat 0's episodes took what seat 1 sent and answered.
  void settle() {
    for (int i = 0; i < 40; i++) {
      pump(1);
      psx_rb_episode_pump();
    }
  }
  // What the driver's seat sent the other one since the last call.
  void take_all() {
    Sync m{};
    while (vosk_session_take_rb_sync(other, &m.epoch, &m.mismatch, &m.load, &m.target, &m.slot, &m.kind, &m.flags))
      syncs.push_back(m);
    Digests d{};
    while (vosk_session_take_rb_baseline(other, &d.epoch, &d.tick, &d.core, &d.ready, &d.av, &d.aux))
      baselines.push_back(d);
    d = Digests{};
    uint8_t flag = 0;
    while (vosk_session_take_rb_post(other, &d.epoch, &d.tick, &d.core, &d.av, &flag)) posts.push_back(d);
  }
  // Pumps until `what` holds (at most 200 rounds).
  template <class F>
  bool until(F what) {
    for (int i = 0; i < 200; i++) {
      if (what()) return true;
      settle();
      take_all();
    }
    return what();
  }
  // The digests of `epoch` at `tick` the driver sent in `from`, or nullptr.
  static const Digests *find(const std::vector<Digests> &from, uint32_t epoch, uint32_t tick) {
    for (const Digests &d : from)
      if (d.epoch == epoch && d.tick == tick) return &d;
    return nullptr;
  }
  std::vector<uint32_t> epochs_of(uint8_t kind) const {
    std::vector<uint32_t> out;
    for (const Sync &m : syncs)
      if (m.kind == kind) out.push_back(m.epoch);
    return out;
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
  VoskSession *host = nullptr, *peer = nullptr, *me = nullptr, *other = nullptr;
  std::vector<Sync> syncs;
  std::vector<Digests> baselines, posts;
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
