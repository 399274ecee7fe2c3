// The ownership chain's takeover over a loopback link: seat 0 (this
// process's rollback driver and episodes) follows an episode seat 1 opened;
// once it verified (the posts match, or seat 1 committed the target seat 0
// posted) with every input confirmed far past its target, seat 0 opens the
// chain's next episode from the verified tip. Seat 1 is a second session
// that plays its side by hand: its inputs, its episode's messages, and it
// reads what seat 0 sends. Seat 0 answers from its tick records (no
// snapshot before the load tick is recent enough to re-simulate from).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "net/vosk_platform.h"
#include "net/vosk_session.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_episode.h"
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
  void SetUp() override {
    host = make(0);
    peer = make(1);
    ASSERT_NE(host, nullptr);
    ASSERT_NE(peer, nullptr);
    ASSERT_EQ(vosk_session_start_lan(host, "127.0.0.1:0", nullptr), 0);
    const std::string at = "127.0.0.1:" + std::to_string(vosk_session_local_port(host));
    ASSERT_EQ(vosk_session_start_lan(peer, "127.0.0.1:0", at.c_str()), 0);
    for (int i = 0; i < 5000 && !(vosk_session_is_running(host) && vosk_session_is_running(peer)); i++) pump(1);
    ASSERT_TRUE(vosk_session_is_running(host) && vosk_session_is_running(peer));
    g_np.session = host;
    g_np.local_slot = 0;
    g_np.is_host = 1;
    g_np.barrier_phase = NP_PHASE_NONE;
    g_rb.agreed_valid = 0;
    ASSERT_EQ(psx_netplay_rb_start(), 1);
    // Both seats run ticks 0..169 in lockstep; seat 0's driver finishes each.
    for (uint32_t t = 0; t < kLive; t++) {
      bool host_in = false, peer_in = false;
      for (int i = 0; i < 5000 && !(host_in && peer_in); i++) {
        if (!host_in) host_in = vosk_session_try_admit(host, t);
        if (!peer_in && vosk_session_try_admit(peer, t)) {
          peer_in = true;
          vosk_session_advance(peer);
        }
        if (!(host_in && peer_in)) pump(1);
      }
      ASSERT_TRUE(host_in && peer_in) << "tick " << t;
      psx_netplay_rb_finish_frame();
    }
    ASSERT_EQ(vosk_session_sim_tick(host), kLive);
    // Each seat sampled its inputs `kDelay` ticks ahead: both are known
    // through 171, and seat 0 holds seat 1's once the link delivered them.
    for (int i = 0; i < 5000 && psx_netplay_rb_confirmed_frontier(kTip + 1) < kLive - 1 + kDelay; i++) pump(1);
    ASSERT_NE(g_rb.ring, nullptr);
    store_snapshot(64);    // before the load tick, too old to re-simulate from
    store_snapshot(kTip);  // the verified tip
    take_all();
  }
  void TearDown() override {
    psx_netplay_rb_fall_back();
    g_np.session = nullptr;
    g_rb.agreed_valid = 0;
    vosk_session_destroy(peer);
    vosk_session_destroy(host);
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
  // What seat 0 sent seat 1 since the last call.
  void take_all() {
    uint32_t epoch, a, b, c, d, f;
    uint8_t slot, kind, flags;
    while (vosk_session_take_rb_sync(peer, &epoch, &a, &b, &c, &slot, &kind, &flags))
      if (kind == PSX_RB_SYNC_BEGIN) begins.push_back({epoch, a, b, c, slot, kind, flags, 0});
    while (vosk_session_take_rb_baseline(peer, &epoch, &a, &b, &c, &d, &f))
      if (epoch == kFollowed && a == kLoad) baseline = {1, b, d, f}, baseline_seen = true;
    uint8_t post_flag = 0;
    while (vosk_session_take_rb_post(peer, &epoch, &a, &b, &c, &post_flag))
      if (epoch == kFollowed && a == kTip) post = {1, b, c, 0}, post_seen = true;
  }
  // Seat 1 opens its episode, seals its inputs of 145..160 and echoes seat
  // 0's baseline: seat 0 follows and posts its digest of the tip.
  void follow_until_posted() {
    ASSERT_EQ(vosk_session_send_rb_sync(peer, kFollowed, kMismatch, kLoad, kTip, 0, PSX_RB_SYNC_BEGIN, 0), 0);
    VoskInputFrame rows[kTip - kLoad];
    for (uint32_t i = 0; i < kTip - kLoad; i++) rows[i] = VoskInputFrame{kLoad + 1 + i, 0xFFFF, 0, 0, 0, 1, 0, 0};
    ASSERT_EQ(vosk_session_send_rb_seal_rows(peer, kFollowed, kLoad, kTip, 1, 0, rows, uint16_t(kTip - kLoad)), 0);
    for (int i = 0; i < 200 && !baseline_seen; i++) {
      settle();
      take_all();
    }
    ASSERT_TRUE(baseline_seen);
    ASSERT_EQ(vosk_session_send_rb_baseline(peer, kFollowed, kLoad, baseline.core, 1, baseline.av, baseline.aux), 0);
    for (int i = 0; i < 200 && !post_seen; i++) {
      settle();
      take_all();
    }
    ASSERT_TRUE(post_seen);
  }
  struct Sync {
    uint32_t epoch, mismatch, load, target;
    uint8_t slot, kind, flags, pad;
  };
  struct Digests {
    int valid;
    uint32_t core, av, aux;
  };
  static constexpr uint32_t kFollowed = (2u << 3) | 1u;
  VoskSession *host = nullptr, *peer = nullptr;
  std::vector<Sync> begins;
  Digests baseline{}, post{};
  bool baseline_seen = false, post_seen = false;
};

TEST_F(Takeover, SeatZeroOpensTheNextHopFromTheVerifiedTipOfSeatOnesEpisode) {
  struct Row {
    const char *what;
    bool commit;  // seat 1 commits instead of posting
  } const table[] = {{"the posts match", false}, {"seat 1 committed the target seat 0 posted", true}};
  for (const Row &r : table) {
    SCOPED_TRACE(r.what);
    if (r.commit) {
      TearDown();
      begins.clear();
      baseline_seen = post_seen = false;
      SetUp();
    }
    follow_until_posted();
    ASSERT_TRUE(begins.empty());
    testing::internal::CaptureStderr();
    if (r.commit)
      ASSERT_EQ(vosk_session_send_rb_sync(peer, kFollowed, kMismatch, kTip, kTip, 0, PSX_RB_SYNC_COMMIT, 0), 0);
    else
      ASSERT_EQ(vosk_session_send_rb_post(peer, kFollowed, kTip, post.core, post.av, 0), 0);
    for (int i = 0; i < 200 && begins.empty(); i++) {
      settle();
      take_all();
    }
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
    ASSERT_EQ(begins.size(), 1u) << log;
    const Sync &b = begins[0];
    EXPECT_EQ(b.epoch, (3u << 3) | 0u);  // seat 0's, counted on from the followed one
    EXPECT_EQ(b.mismatch, kTip + 1);
    EXPECT_EQ(b.load, kTip);
    EXPECT_EQ(b.target, 171u);
    EXPECT_EQ(b.slot, 1u);
    EXPECT_EQ(b.flags, 0u);
    EXPECT_EQ(psx_rb_ownership_chain()->hops, 1u);
    EXPECT_EQ(psx_rb_ownership_chain()->origin_tip, kTip);
  }
}

}  // namespace
