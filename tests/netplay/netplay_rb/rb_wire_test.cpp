// The rollback episode messages of a peer, as datagrams on a loopback
// socket: seat 0 is a real session with its episodes, seat 1 a raw socket
// that sends exactly the datagrams of the table. Each row is taken, dropped
// as malformed or dropped as stale, and counted as such.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "config/host_options.h"
#include "net/vosk_hash_confirm.h"
#include "net/vosk_platform.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_agreed.h"
#include "netplay/psx_netplay_rb_episode.h"
#include "netplay/psx_netplay_rb_load_tick.h"
#include "netplay/psx_netplay_rb_media.h"
#include "netplay/psx_netplay_rb_owner.h"
#include "netplay/psx_netplay_rb_state.h"
#include "netplay/psx_netplay_rb_tiphold.h"
#include "netplay/psx_netplay_rb_wire.h"
#include "netplay/psx_netplay.h"
#include "netplay/psx_netplay_state.h"
#include "tests/netplay/netplay_rb/raw_peer_socket.h"

namespace {

constexpr uint32_t kSession = 0x5EA1u;
constexpr uint32_t kMagic = VOSK_PROTO_MAGIC;

void sample(uint32_t, VoskInputSlot *out, void *) {
  out->length = 0;
}
void publish(uint32_t, const VoskInputSlot *, uint32_t, void *) {}

int none_final(uint32_t, PsxRbDigests *) {
  return 0;
}
// Every tick ran on real inputs with these digests.
constexpr PsxRbDigests kOurs{0xC0DEu, 0xA7u, 0xE1u};
int all_final(uint32_t, PsxRbDigests *out) {
  *out = kOurs;
  return 1;
}
int holds_all(uint32_t) {
  return 1;
}
int no_input(int, uint32_t, PsxNetPad *) {
  return 0;
}

// A driver whose re-simulation starts four ticks before the asked one, or
// cannot (0); `busy` while its own re-simulation runs.
uint32_t resim_calls = 0, resim_asked = 0, resim_back = 4;
int resim_busy = 0;
int fake_resimulate(uint32_t tick, uint32_t *from) {
  resim_calls++;
  resim_asked = tick;
  *from = tick - resim_back;
  return resim_back != 0;
}
int fake_busy() {
  return resim_busy;
}

struct RbWire : ::testing::Test {
  void SetUp() override {
    std::string peer;
    raw = raw_peer_socket(&peer);
    ASSERT_GE(raw, 0);
    VoskSessionConfig cfg{};
    cfg.seats = 2;
    cfg.input_delay = 2;
    cfg.session_id = kSession;
    cfg.magic = kMagic;
    VoskSessionCallbacks cb{sample, publish, nullptr, nullptr, nullptr};
    host = vosk_session_create(&cfg, &cb);
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(vosk_session_start_lan(host, "127.0.0.1:0", peer.c_str()), 0);
    vosk_os_resolve_sockaddr("127.0.0.1", vosk_session_local_port(host), &to);
    send(vosk_proto_encode_hello(buf, sizeof buf, kMagic, kSession, 1, 2, 2));
    send(vosk_proto_encode_ready(buf, sizeof buf, kMagic, kSession, 1));
    for (int i = 0; i < 5000 && !vosk_session_is_running(host); i++) {
      vosk_session_pump(host);
      vosk_session_wait_recv(host, 1);
    }
    ASSERT_TRUE(vosk_session_is_running(host));
    vosk_session_set_sim_tick(host, 200);
    g_np.session = host;
    g_np.local_slot = 0;
    g_rb.agreed_valid = 0;
    const PsxRbEpisodeOps ops{none_final, holds_all, no_input, nullptr, nullptr, nullptr, nullptr, nullptr};
    psx_rb_episode_reset(&ops);
    // Our own episode 8 (counter 1, seat 0) re-simulates 145..160.
    psx_rb_episode_rewind(150, 144, 160, 1);
  }
  void TearDown() override {
    psx_rb_episode_reset(nullptr);
    vosk_hc_reset(&g_np.hash_confirm);  // a hold's entry primed it
    g_np.session = nullptr;
    vosk_session_destroy(host);
    close(raw);
  }

  void send(int n) {
    ASSERT_GT(n, 0);
    ASSERT_EQ(vosk_os_sendto(raw, buf, size_t(n), &to), n);
  }

  // Sends one datagram, waits until the session has read it, then lets the
  // episodes take it.
  void deliver(int n) {
    VoskSessionStats before{}, now{};
    vosk_session_get_stats(host, &before);
    send(n);
    for (int i = 0; i < 5000; i++) {
      vosk_session_pump(host);
      vosk_session_get_stats(host, &now);
      if (now.pkts_rx != before.pkts_rx || now.rx_malformed != before.rx_malformed) break;
      vosk_session_wait_recv(host, 1);
    }
    psx_rb_episode_pump();
  }

  int sync(uint32_t epoch, uint32_t mismatch, uint32_t load, uint32_t target, uint8_t seat, uint8_t kind,
           uint8_t flags = 0) {
    return vosk_proto_encode_rb_sync(buf, sizeof buf, kMagic, kSession, 1, epoch, mismatch, load, target, seat, kind,
                                     flags);
  }

  int raw = -1;
  VoskSockAddr to{};
  VoskSession *host = nullptr;
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
};

enum Outcome { kTaken, kMalformed, kStale, kCodec };

TEST_F(RbWire, MalformedAndStaleMessagesAreDroppedAndCounted) {
  const uint32_t own = psx_rb_epoch_make(3, 0), older = psx_rb_epoch_make(1, 1), followed = psx_rb_epoch_make(2, 1);
  const VoskSealRow rows[3] = {};
  // The peer's episode 17 (counter 2, seat 1) begins while none of ours is
  // open (seat 0 would drop it as the winner of a dual initiation): followed.
  const PsxRbEpisodeOps ops{none_final, holds_all, no_input, nullptr, nullptr, nullptr, nullptr, nullptr};
  psx_rb_episode_reset(&ops);
  deliver(sync(followed, 141, 140, 150, 0, PSX_RB_SYNC_BEGIN));
  // Then our own episode 24 re-simulates 145..160 (following raised the
  // counter past the followed one's).
  psx_rb_episode_rewind(150, 144, 160, 1);
  PsxRbEpisodeStats st{};
  psx_rb_episode_stats(&st);
  ASSERT_EQ(st.followed, 1u);
  ASSERT_EQ(st.dropped_malformed + st.dropped_stale, 0u);

  struct Row {
    const char *what;
    std::function<int(RbWire &)> datagram;
    Outcome outcome;
  };
  const Row table[] = {
      {"BEGIN announced again", [&](RbWire &t) { return t.sync(followed, 141, 140, 150, 0, 1); }, kTaken},
      {"BEGIN of an unknown kind reads as BEGIN", [&](RbWire &t) { return t.sync(followed, 141, 140, 150, 0, 9); },
       kTaken},
      {"BEGIN with epoch counter 0", [&](RbWire &t) { return t.sync(1, 141, 140, 150, 0, 1); }, kMalformed},
      {"BEGIN with another seat's epoch", [&](RbWire &t) { return t.sync(psx_rb_epoch_make(3, 0), 141, 140, 150, 0, 1); },
       kMalformed},
      {"BEGIN loading at its mismatch", [&](RbWire &t) { return t.sync(psx_rb_epoch_make(3, 1), 140, 140, 150, 0, 1); },
       kMalformed},
      {"BEGIN with its mismatch after the target",
       [&](RbWire &t) { return t.sync(psx_rb_epoch_make(3, 1), 151, 140, 150, 0, 1); }, kMalformed},
      {"BEGIN spanning more than a rewind can",
       [&](RbWire &t) { return t.sync(psx_rb_epoch_make(3, 1), 11, 10, 190, 0, 1); }, kMalformed},
      {"BEGIN far beyond our tick", [&](RbWire &t) { return t.sync(psx_rb_epoch_make(3, 1), 401, 400, 410, 0, 1); },
       kMalformed},
      {"BEGIN correcting a seat not in the match",
       [&](RbWire &t) { return t.sync(psx_rb_epoch_make(3, 1), 141, 140, 150, 5, 1); }, kMalformed},
      {"BEGIN of an episode older than the followed one",
       [&](RbWire &t) { return t.sync(older, 141, 140, 150, 0, 1); }, kStale},
      {"NACK naming the peer's own epoch", [&](RbWire &t) { return t.sync(followed, 150, 144, 100, 1, 0); },
       kMalformed},
      {"NACK of an episode we no longer have",
       [&](RbWire &t) { return t.sync(psx_rb_epoch_make(5, 0), 150, 144, 100, 1, 0); }, kStale},
      {"ABORT of an episode nobody has open",
       [&](RbWire &t) { return t.sync(psx_rb_epoch_make(4, 0), 1, 0, 0, 1, 2); }, kStale},
      {"COMMIT through tick 0", [&](RbWire &t) { return t.sync(followed, 141, 0, 150, 0, 3); }, kMalformed},
      {"COMMIT of an episode not followed", [&](RbWire &t) { return t.sync(older, 141, 150, 150, 0, 3); }, kStale},
      {"COMMIT of our open episode (nothing extended: it goes on)",
       [&](RbWire &t) { return t.sync(own, 150, 150, 160, 1, 3); }, kTaken},
      {"COMMIT of an earlier episode of ours",
       [&](RbWire &t) { return t.sync(psx_rb_epoch_make(2, 0), 150, 150, 160, 1, 3); }, kStale},
      {"seal rows past the episode's target",
       [&](RbWire &t) {
         return vosk_proto_encode_rb_seal_rows(t.buf, sizeof t.buf, kMagic, kSession, 1, followed, 140, 150, 1, 9,
                                               rows, 3);
       },
       kMalformed},
      {"seal rows of an older episode",
       [&](RbWire &t) {
         return vosk_proto_encode_rb_seal_rows(t.buf, sizeof t.buf, kMagic, kSession, 1, older, 140, 150, 1, 0, rows,
                                               3);
       },
       kStale},
      {"seal rows of the followed episode",
       [&](RbWire &t) {
         return vosk_proto_encode_rb_seal_rows(t.buf, sizeof t.buf, kMagic, kSession, 1, followed, 140, 150, 1, 0,
                                               rows, 3);
       },
       kTaken},
      {"baseline of an older episode",
       [&](RbWire &t) {
         return vosk_proto_encode_rb_baseline(t.buf, sizeof t.buf, kMagic, kSession, 1, older, 140, 7, 1, 0, 0);
       },
       kStale},
      {"baseline of a load tick far ahead",
       [&](RbWire &t) {
         return vosk_proto_encode_rb_baseline(t.buf, sizeof t.buf, kMagic, kSession, 1, own, 900, 7, 1, 0, 0);
       },
       kMalformed},
      {"baseline of our episode",
       [&](RbWire &t) {
         return vosk_proto_encode_rb_baseline(t.buf, sizeof t.buf, kMagic, kSession, 1, own, 144, 7, 1, 0, 0);
       },
       kTaken},
      {"post of tick 0",
       [&](RbWire &t) { return vosk_proto_encode_rb_post(t.buf, sizeof t.buf, kMagic, kSession, 1, own, 0, 7, 0, 0); },
       kMalformed},
      {"post of another tip than our target",
       [&](RbWire &t) {
         return vosk_proto_encode_rb_post(t.buf, sizeof t.buf, kMagic, kSession, 1, own, 159, 7, 0, 0);
       },
       kStale},
      {"post of another tip than the followed target",
       [&](RbWire &t) {
         return vosk_proto_encode_rb_post(t.buf, sizeof t.buf, kMagic, kSession, 1, followed, 149, 7, 0, 0);
       },
       kStale},
      {"post of our target",
       [&](RbWire &t) {
         return vosk_proto_encode_rb_post(t.buf, sizeof t.buf, kMagic, kSession, 1, own, 160, 7, 0, 0);
       },
       kTaken},
      {"truncated RB_SYNC", [&](RbWire &t) { return t.sync(followed, 141, 140, 150, 0, 1) - 1; }, kCodec},
      {"COMMIT of the followed episode", [&](RbWire &t) { return t.sync(followed, 141, 150, 150, 0, 3); }, kTaken},
  };
  for (const Row &row : table) {
    SCOPED_TRACE(row.what);
    PsxRbEpisodeStats before{}, after{};
    VoskSessionStats sb{}, sa{};
    psx_rb_episode_stats(&before);
    vosk_session_get_stats(host, &sb);
    deliver(row.datagram(*this));
    psx_rb_episode_stats(&after);
    vosk_session_get_stats(host, &sa);
    EXPECT_EQ(after.dropped_malformed - before.dropped_malformed, row.outcome == kMalformed ? 1u : 0u);
    EXPECT_EQ(after.dropped_stale - before.dropped_stale, row.outcome == kStale ? 1u : 0u);
    EXPECT_EQ(sa.rx_malformed - sb.rx_malformed, row.outcome == kCodec ? 1u : 0u);
    EXPECT_EQ(after.followed, 1u);
  }
  // The followed episode's commit raised the agreed watermark.
  EXPECT_TRUE(g_rb.agreed_valid);
  EXPECT_EQ(g_rb.agreed_through, 150u);
}

TEST_F(RbWire, ABaselineOrPostDifferingInAnyMeasuredDigestAbortsTheEpisode) {
  const uint32_t own = psx_rb_epoch_make(1, 0);
  struct Row {
    const char *what;
    bool post;
    PsxRbDigests peer;
    bool aborts;
  } const table[] = {
      {"baseline equal", false, kOurs, false},
      {"baseline core differs", false, {0xC0DFu, kOurs.av, kOurs.aux}, true},
      {"baseline audio-video differs", false, {kOurs.core, 0xA8u, kOurs.aux}, true},
      {"baseline extension differs", false, {kOurs.core, kOurs.av, 0xE2u}, true},
      {"baseline the peer did not measure", false, {kOurs.core, 0, 0}, false},
      {"post equal", true, kOurs, false},
      {"post audio-video differs", true, {kOurs.core, 0xA8u, 0}, true},
      {"post core differs", true, {0xC0DFu, kOurs.av, 0}, true},
  };
  for (const Row &row : table) {
    SCOPED_TRACE(row.what);
    const PsxRbEpisodeOps ops{all_final, holds_all, no_input, nullptr, nullptr, nullptr, nullptr, nullptr};
    psx_rb_episode_reset(&ops);
    // Our episode 8 re-simulated 145..160 and verifies.
    psx_rb_episode_rewind(150, 144, 160, 1);
    psx_rb_episode_replayed();
    if (row.post)
      deliver(vosk_proto_encode_rb_baseline(buf, sizeof buf, kMagic, kSession, 1, own, 144, kOurs.core, 1, kOurs.av,
                                            kOurs.aux));
    deliver(row.post ? vosk_proto_encode_rb_post(buf, sizeof buf, kMagic, kSession, 1, own, 160, row.peer.core,
                                                 row.peer.av, 0)
                     : vosk_proto_encode_rb_baseline(buf, sizeof buf, kMagic, kSession, 1, own, 144, row.peer.core, 1,
                                                     row.peer.av, row.peer.aux));
    PsxRbEpisodeStats st{};
    psx_rb_episode_stats(&st);
    EXPECT_EQ(st.dropped_malformed + st.dropped_stale, 0u);
    EXPECT_EQ(st.aborted, row.aborts ? 1u : 0u);
  }
}

TEST_F(RbWire, APostOfTheOldTargetTakenBeforeAnExtensionDoesNotVerifyTheNewOne) {
  // The follower re-simulated to 160 and posted its digest of 160 while we
  // still re-simulate; our target then grows to 164 on newly confirmed
  // inputs. Tick 160's digest is not tick 164's: only the peer's post of 164
  // verifies the episode.
  const uint32_t own = psx_rb_epoch_make(1, 0);
  const PsxRbEpisodeOps ops{all_final, holds_all, no_input, nullptr, nullptr, nullptr, nullptr, nullptr};
  psx_rb_episode_reset(&ops);
  psx_rb_episode_rewind(150, 144, 160, 1);
  deliver(vosk_proto_encode_rb_baseline(buf, sizeof buf, kMagic, kSession, 1, own, 144, kOurs.core, 1, kOurs.av,
                                        kOurs.aux));
  deliver(vosk_proto_encode_rb_post(buf, sizeof buf, kMagic, kSession, 1, own, 160, 0x160u, 0x16u, 0));
  ASSERT_EQ(psx_rb_episode_extend(164), 1);
  psx_rb_episode_replayed();
  psx_rb_episode_pump();
  PsxRbEpisodeStats st{};
  psx_rb_episode_stats(&st);
  EXPECT_EQ(st.aborted, 0u);
  EXPECT_EQ(psx_rb_episode_own_phase(), RB_VERIFY);
  deliver(vosk_proto_encode_rb_post(buf, sizeof buf, kMagic, kSession, 1, own, 160, 0x160u, 0x16u, 0));
  deliver(vosk_proto_encode_rb_post(buf, sizeof buf, kMagic, kSession, 1, own, 164, kOurs.core, kOurs.av, 0));
  psx_rb_episode_stats(&st);
  EXPECT_EQ(st.aborted, 0u);
  EXPECT_EQ(st.dropped_stale, 1u);  // the repeat of 160
  EXPECT_NE(psx_rb_episode_own_phase(), RB_VERIFY);
}

TEST_F(RbWire, APeersAbortOfEachClassSetsItsRewindCooldown) {
  const uint32_t own = psx_rb_epoch_make(1, 0);
  const uint32_t table[][2] = {{0, 0}, {1, 24}, {2, 48}, {3, 90}, {5, 24}};
  for (const auto &row : table) {
    SCOPED_TRACE("class " + std::to_string(row[0]));
    const PsxRbEpisodeOps ops{none_final, holds_all, no_input, nullptr, nullptr, nullptr, nullptr, nullptr};
    psx_rb_episode_reset(&ops);
    vosk_session_set_sim_tick(host, 200);
    psx_rb_episode_rewind(150, 144, 160, 1);
    deliver(sync(own, row[0], 0, 160, 1, PSX_RB_SYNC_ABORT));
    deliver(sync(own, row[0], 0, 160, 1, PSX_RB_SYNC_ABORT));  // a repeat changes nothing
    PsxRbEpisodeStats st{};
    psx_rb_episode_stats(&st);
    EXPECT_EQ(st.aborted, 1u);
    EXPECT_EQ(st.dropped_malformed, 0u);
    if (row[1]) {
      vosk_session_set_sim_tick(host, 200 + row[1] - 1);
      EXPECT_TRUE(psx_rb_episode_rewind_suppressed());
    }
    vosk_session_set_sim_tick(host, 200 + row[1]);
    EXPECT_FALSE(psx_rb_episode_rewind_suppressed());
  }
  vosk_session_set_sim_tick(host, 200);
}

TEST_F(RbWire, ARefusalPastTheRingEndsOurEpisodeWithACooldown) {
  // The peer's frontier lies before every snapshot we hold (none): keep
  // live, class 1, 24 ticks without local rewinds.
  const uint32_t own = psx_rb_epoch_make(1, 0);
  deliver(sync(own, 150, 144, 60, 1, PSX_RB_SYNC_NACK));
  PsxRbEpisodeStats st{};
  psx_rb_episode_stats(&st);
  EXPECT_EQ(st.aborted, 1u);
  EXPECT_EQ(st.realigned, 0u);
  vosk_session_set_sim_tick(host, 223);
  EXPECT_TRUE(psx_rb_episode_rewind_suppressed());
  vosk_session_set_sim_tick(host, 224);
  EXPECT_FALSE(psx_rb_episode_rewind_suppressed());
  vosk_session_set_sim_tick(host, 200);
}

TEST_F(RbWire, ARefusalOfAPeerAheadEndsOurEpisodeAndTheLightReOpenThatCannotBeginIsForgotten) {
  // The peer refused load 144 while agreed through 150: ours ends (class 1),
  // the agreed watermark rises to 150 and a light episode from 150 is tried;
  // no rollback driver runs here, so it is refused and nothing of it stays.
  const uint32_t own = psx_rb_epoch_make(1, 0);
  psx_rb_ownership_reset();
  deliver(sync(own, 150, 144, 150, 1, PSX_RB_SYNC_NACK));
  PsxRbEpisodeStats st{};
  psx_rb_episode_stats(&st);
  EXPECT_EQ(st.aborted, 1u);
  EXPECT_EQ(st.dropped_malformed + st.dropped_stale, 0u);
  EXPECT_EQ(psx_rb_episode_own_phase(), 0);
  EXPECT_EQ(g_rb.agreed_valid, 1);
  EXPECT_EQ(g_rb.agreed_through, 150u);
  EXPECT_EQ(psx_rb_ownership_force_load(), 0u);
  EXPECT_EQ(psx_rb_ownership_chain()->light, 0);
  g_rb.agreed_valid = 0;
  g_rb.agreed_through = g_rb.agreed_span_low = 0;
}

TEST_F(RbWire, AFollowerReSimulatesThePeersEpisodeOnceItsOwnReSimulationEnded) {
  const uint32_t followed = psx_rb_epoch_make(2, 1), next = psx_rb_epoch_make(3, 1);
  const PsxRbEpisodeOps ops{none_final, holds_all, no_input, fake_resimulate, nullptr, fake_busy, nullptr, nullptr};
  psx_rb_episode_reset(&ops);
  resim_calls = 0;
  resim_back = 4;
  resim_busy = 1;
  PsxRbEpisodeStats st{};
  deliver(sync(followed, 141, 140, 150, 0, PSX_RB_SYNC_BEGIN));
  psx_rb_episode_stats(&st);
  EXPECT_EQ(st.followed, 0u);  // waits for our re-simulation
  EXPECT_EQ(resim_calls, 0u);
  resim_busy = 0;
  psx_rb_episode_pump();
  psx_rb_episode_stats(&st);
  EXPECT_EQ(st.followed, 1u);
  EXPECT_EQ(st.follow_resims, 1u);
  EXPECT_EQ(resim_asked, 140u);
  deliver(sync(followed, 141, 140, 150, 0, PSX_RB_SYNC_BEGIN));  // announced again: nothing to load
  EXPECT_EQ(resim_calls, 1u);
  deliver(sync(followed, 146, 145, 156, 0, PSX_RB_SYNC_BEGIN));  // its load tick moved up: loaded again
  EXPECT_EQ(resim_calls, 2u);
  EXPECT_EQ(resim_asked, 145u);
  resim_back = 0;  // no snapshot serves: answered from the records
  deliver(sync(next, 171, 170, 180, 0, PSX_RB_SYNC_BEGIN));
  psx_rb_episode_stats(&st);
  EXPECT_EQ(st.followed, 2u);
  EXPECT_EQ(st.follow_resims, 2u);
  EXPECT_EQ(st.follow_unloaded, 1u);
  EXPECT_EQ(st.nacked, 0u);
}

TEST_F(RbWire, SealRowsBeforeTheirBeginAreStashedAndAHoleHoldsThePost) {
  const uint32_t followed = psx_rb_epoch_make(2, 1), next = psx_rb_epoch_make(3, 1);
  VoskSealRow rows[VOSK_PROTO_MAX_SEAL_ROWS] = {};
  for (VoskSealRow &r : rows) r = VoskSealRow{0xFFFFu, 0x80, 0x80, 0, 0, 1, 0};
  const PsxRbEpisodeOps ops{all_final, holds_all, no_input, nullptr, nullptr, nullptr, nullptr, nullptr};
  psx_rb_episode_reset(&ops);
  // Every row of episode 17 arrives before its BEGIN.
  deliver(vosk_proto_encode_rb_seal_rows(buf, sizeof buf, kMagic, kSession, 1, followed, 140, 150, 1, 0, rows, 10));
  deliver(sync(followed, 141, 140, 150, 0, PSX_RB_SYNC_BEGIN));
  PsxRbEpisodeStats st{};
  psx_rb_episode_stats(&st);
  EXPECT_EQ(st.dropped_malformed + st.dropped_stale, 0u);
  EXPECT_EQ(st.seal_holes, 0u);
  // Episode 25's middle block is lost: its post waits.
  deliver(sync(next, 161, 160, 190, 0, PSX_RB_SYNC_BEGIN));
  deliver(vosk_proto_encode_rb_seal_rows(buf, sizeof buf, kMagic, kSession, 1, next, 160, 190, 1, 0, rows, 10));
  deliver(vosk_proto_encode_rb_seal_rows(buf, sizeof buf, kMagic, kSession, 1, next, 160, 190, 1, 20, rows, 10));
  psx_rb_episode_stats(&st);
  EXPECT_EQ(st.seal_holes, 1u);
}

// Every tick through 199 ran on real inputs here.
uint32_t resolved_199() {
  return 199;
}

// Snapshots of the ticks after 140 only.
int ring_after_140(uint32_t tick) {
  return tick > 140;
}

// RB_SYNC messages of `kind` and `epoch` the session sent to the raw peer so
// far; the last one in `*last` when given.
int syncs_sent(int raw, uint32_t epoch, uint8_t kind, VoskMessage *last = nullptr) {
  static uint8_t in[VOSK_PROTO_MAX_DATAGRAM];
  static VoskMessage m;
  int n = 0;
  for (;;) {
    const ssize_t got = recv(raw, in, sizeof in, MSG_DONTWAIT);
    if (got <= 0) return n;
    if (vosk_proto_decode(in, size_t(got), kMagic, &m) == 0 && m.type == VOSK_MSG_RB_SYNC && m.rb_kind == kind &&
        m.rb_epoch == epoch) {
      n++;
      if (last) *last = m;
    }
  }
}

int nacks_sent(int raw, uint32_t epoch) {
  return syncs_sent(raw, epoch, PSX_RB_SYNC_NACK);
}

// The ABORTs of `epoch` that reach the raw peer within 200 ms when
// `expected`, the last in `*last`; none are waited for otherwise.
int aborts_sent(int raw, uint32_t epoch, bool expected, VoskMessage *last) {
  int n = syncs_sent(raw, epoch, PSX_RB_SYNC_ABORT, last);
  for (int i = 0; i < 200 && expected && !n; i++) {
    usleep(1000);
    n = syncs_sent(raw, epoch, PSX_RB_SYNC_ABORT, last);
  }
  return n;
}

TEST_F(RbWire, ABeginWhoseLoadTickNoSnapshotServesIsRefusedWithANackSent24Times) {
  const uint32_t followed = psx_rb_epoch_make(2, 1);
  const PsxRbEpisodeOps ops{none_final, holds_all, no_input, nullptr, ring_after_140, nullptr, nullptr, nullptr};
  psx_rb_episode_reset(&ops);
  nacks_sent(raw, followed);
  testing::internal::CaptureStderr();
  deliver(sync(followed, 141, 140, 150, 0, PSX_RB_SYNC_BEGIN));
  for (int i = 0; i < 60; i++) psx_rb_episode_pump();
  const std::string log = testing::internal::GetCapturedStderr();
  PsxRbEpisodeStats st{};
  psx_rb_episode_stats(&st);
  EXPECT_EQ(st.followed, 0u);
  EXPECT_EQ(st.nacked, 1u);
  EXPECT_NE(log.find("morvathen: rb follow REFUSED epoch=17 load=140 \xE2\x80\x94 snap missing (ring count="),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("morvathen: rb follow NACK epoch=17 load=140 frontier=0\n"), std::string::npos) << log;
  // Datagrams on loopback are not lost: the first copy and 23 more.
  int sent = 0;
  for (int i = 0; i < 200 && sent < 24; i++) {
    sent += nacks_sent(raw, followed);
    usleep(1000);
  }
  EXPECT_EQ(sent, 24);
  // The same BEGIN announced again is a late repeat: nothing more is sent.
  deliver(sync(followed, 141, 140, 150, 0, PSX_RB_SYNC_BEGIN));
  for (int i = 0; i < 10; i++) psx_rb_episode_pump();
  usleep(20000);
  EXPECT_EQ(nacks_sent(raw, followed), 0);
}

// Every tick but 140 has a snapshot.
int ring_without_140(uint32_t tick) {
  return tick != 140;
}

TEST_F(RbWire, ALoadTickIsFollowedFromAnEarlierSnapshotButNotPastTheConfirmedFrontier) {
  const uint32_t first = psx_rb_epoch_make(2, 1), second = psx_rb_epoch_make(3, 1);
  const PsxRbEpisodeOps ops{none_final, holds_all, no_input, nullptr, ring_without_140, nullptr, nullptr,
                            resolved_199};
  psx_rb_episode_reset(&ops);
  g_rb.agreed_valid = 1;
  g_rb.agreed_through = g_rb.agreed_span_low = 130;
  // The snapshot of 139 re-simulates 140.
  deliver(sync(first, 141, 140, 150, 0, PSX_RB_SYNC_BEGIN));
  PsxRbEpisodeStats st{};
  psx_rb_episode_stats(&st);
  EXPECT_EQ(st.followed, 1u);
  EXPECT_EQ(st.nacked, 0u);
  // Every tick through 199 ran on real inputs here; 205 did not yet.
  testing::internal::CaptureStderr();
  deliver(sync(second, 206, 205, 210, 0, PSX_RB_SYNC_BEGIN));
  const std::string log = testing::internal::GetCapturedStderr();
  psx_rb_episode_stats(&st);
  EXPECT_EQ(st.followed, 1u);
  EXPECT_EQ(st.nacked, 1u);
  EXPECT_NE(log.find("morvathen: rb follow REFUSED epoch=25 load=205 \xE2\x80\x94 past frontier=199 (unconfirmed tip)\n"
                     "morvathen: rb follow NACK epoch=25 load=205 frontier=130\n"),
            std::string::npos)
      << log;
  g_rb.agreed_valid = 0;
}

TEST_F(RbWire, SeatZeroDropsAPeersBeginWhileItsOwnEpisodeIsOpen) {
  // Our episode 8 (seat 0) is open and unanswered; the peer's 17 (seat 1)
  // was opened at the same time: seat 0 wins, the peer yields.
  const uint32_t peer = psx_rb_epoch_make(2, 1);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; i++) deliver(sync(peer, 141, 140, 150, 0, PSX_RB_SYNC_BEGIN));
  const std::string log = testing::internal::GetCapturedStderr();
  PsxRbEpisodeStats st{};
  psx_rb_episode_stats(&st);
  EXPECT_EQ(st.followed, 0u);
  EXPECT_EQ(st.won, 3u);
  EXPECT_EQ(st.nacked, 0u);
  EXPECT_EQ(psx_rb_episode_own_phase(), RB_REPLAY);
  EXPECT_NE(log.find("morvathen: rb tie-break WIN our epoch=8 over peer epoch=17 (slot 0 beats 1) \xE2\x80\x94 drop\n"),
            std::string::npos)
      << log;
}

// The RB_RESOLVED and RB_POST datagrams the session sent to the raw peer so
// far, in order: 'R' with the resolved tick, 'P' with the post's tick and flag.
struct Sent {
  char kind;
  uint32_t tick;
  uint8_t flag;
  bool operator==(const Sent &o) const { return kind == o.kind && tick == o.tick && flag == o.flag; }
};
std::vector<Sent> resolved_and_posts(int raw) {
  static uint8_t in[VOSK_PROTO_MAX_DATAGRAM];
  static VoskMessage m;
  std::vector<Sent> out;
  for (;;) {
    const ssize_t got = recv(raw, in, sizeof in, MSG_DONTWAIT);
    if (got <= 0) return out;
    if (vosk_proto_decode(in, size_t(got), kMagic, &m) != 0) continue;
    if (m.type == VOSK_MSG_RB_RESOLVED) out.push_back({'R', m.resolved_tick, 0});
    if (m.type == VOSK_MSG_RB_POST) out.push_back({'P', m.rb_target_tick, m.post_flag});
  }
}

// The RB_RESOLVED of `tick` sent so far.
int resolved_sent(int raw, uint32_t tick) {
  int n = 0;
  for (const Sent &x : resolved_and_posts(raw)) n += x.kind == 'R' && x.tick == tick;
  return n;
}

TEST_F(RbWire, APeersBeginDuringOurTipHoldCommitsItAndAFollowedEpochOnceCommittedIsAZombie) {
  const uint32_t own = psx_rb_epoch_make(1, 0), peer = psx_rb_epoch_make(2, 1);
  const PsxRbEpisodeOps ops{all_final, holds_all, no_input, nullptr, nullptr, nullptr, nullptr, resolved_199};
  psx_rb_episode_reset(&ops);
  psx_rb_episode_rewind(150, 144, 160, 1);
  psx_rb_episode_replayed();
  deliver(vosk_proto_encode_rb_baseline(buf, sizeof buf, kMagic, kSession, 1, own, 144, kOurs.core, 1, kOurs.av,
                                        kOurs.aux));
  deliver(vosk_proto_encode_rb_post(buf, sizeof buf, kMagic, kSession, 1, own, 160, kOurs.core, kOurs.av, 0));
  ASSERT_EQ(psx_rb_episode_own_phase(), RB_TIP_HOLD);
  testing::internal::CaptureStderr();
  deliver(sync(peer, 166, 165, 170, 0, PSX_RB_SYNC_BEGIN));
  std::string log = testing::internal::GetCapturedStderr();
  PsxRbEpisodeStats st{};
  psx_rb_episode_stats(&st);
  EXPECT_EQ(st.committed, 1u);
  EXPECT_EQ(st.followed, 1u);
  EXPECT_EQ(psx_rb_episode_own_phase(), 0);
  EXPECT_NE(log.find("morvathen: rb tip-hold yield FOLLOW new epoch=17 (was epoch=8) \xE2\x80\x94 tip-hold commit\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("morvathen: rb follow epoch=17 mismatch=166 load=165 target=170 media_kf=0 (snaps="),
            std::string::npos)
      << log;
  // The peer commits it; we advertise the commit back, and again while the
  // peer does not answer, until a synchronised load forgets it.
  resolved_and_posts(raw);
  deliver(sync(peer, 166, 170, 170, 0, PSX_RB_SYNC_COMMIT));
  EXPECT_EQ(resolved_sent(raw, 170), 3);
  std::this_thread::sleep_for(std::chrono::milliseconds(110));
  psx_rb_episode_pump();
  EXPECT_EQ(resolved_sent(raw, 170), 3);
  // A late BEGIN of the committed epoch is refused as a zombie.
  testing::internal::CaptureStderr();
  deliver(sync(peer, 166, 165, 170, 0, PSX_RB_SYNC_BEGIN));
  log = testing::internal::GetCapturedStderr();
  psx_rb_episode_stats(&st);
  EXPECT_EQ(st.nacked, 1u);
  EXPECT_NE(log.find("morvathen: rb follow REFUSED epoch=17 load=165 \xE2\x80\x94 already committed (zombie epoch)\n"),
            std::string::npos)
      << log;
  // Once more: its refusal is pending already, nothing more is counted.
  deliver(sync(peer, 166, 165, 170, 0, PSX_RB_SYNC_BEGIN));
  psx_rb_episode_stats(&st);
  EXPECT_EQ(st.nacked, 1u);
  // A synchronised load forgets the advertised tick: no heartbeat after it.
  psx_rb_episode_restart();
  uint32_t last = 1;
  psx_rb_agreed_advertised(&last);
  EXPECT_EQ(last, 0u);
  resolved_and_posts(raw);
  std::this_thread::sleep_for(std::chrono::milliseconds(110));
  psx_rb_episode_pump();
  EXPECT_EQ(resolved_sent(raw, 170), 0);
}

// The peer holds one button at every tick, already on the wire.
int peer_holds_cross(int seat, uint32_t, PsxNetPad *pad) {
  if (seat != 1) return 0;
  *pad = PSX_NET_PAD_NEUTRAL;
  pad->buttons = 0xBFFF;
  return 1;
}

// Our episode 8 (144..160) verified at 160 with the live simulation at 200:
// it holds at its tip. The entry's line in `log`.
void enter_hold(RbWire &t, PsxRbEpisodeOps ops, std::string *log) {
  const uint32_t own = psx_rb_epoch_make(1, 0);
  psx_rb_episode_reset(&ops);
  psx_rb_episode_rewind(150, 144, 160, 1);
  psx_rb_episode_replayed();
  t.deliver(vosk_proto_encode_rb_baseline(t.buf, sizeof t.buf, kMagic, kSession, 1, own, 144, kOurs.core, 1,
                                          kOurs.av, kOurs.aux));
  testing::internal::CaptureStderr();
  t.deliver(vosk_proto_encode_rb_post(t.buf, sizeof t.buf, kMagic, kSession, 1, own, 160, kOurs.core, kOurs.av, 0));
  *log = testing::internal::GetCapturedStderr();
}

TEST_F(RbWire, AHoldWhoseSimulationPassedItsRunwayCommitsAtOnceThroughItsTarget) {
  std::string log;
  enter_hold(*this, PsxRbEpisodeOps{all_final, holds_all, no_input, nullptr, nullptr, nullptr, nullptr, resolved_199},
             &log);
  ASSERT_EQ(psx_rb_episode_own_phase(), RB_TIP_HOLD);
  // Entered at the live tick 200, past the target: until 200 + 24.
  EXPECT_NE(log.find("morvathen: rb tip-hold through=160 until=224 invent_slack=2\n"), std::string::npos) << log;
  psx_rb_episode_pump();  // at 200 nothing commits yet
  EXPECT_EQ(psx_rb_episode_own_phase(), RB_TIP_HOLD);
  vosk_session_set_sim_tick(host, 225);
  testing::internal::CaptureStderr();
  psx_rb_episode_pump();
  log = testing::internal::GetCapturedStderr();
  PsxRbEpisodeStats st{};
  psx_rb_episode_stats(&st);
  EXPECT_EQ(psx_rb_episode_own_phase(), 0);
  EXPECT_EQ(st.committed, 1u);
  EXPECT_EQ(st.hold_capped, 0u);  // no cap: quiet past its runway
  EXPECT_NE(log.find("morvathen: rb episode commit through=160 (tip-hold)\n"), std::string::npos) << log;
  EXPECT_EQ(log.find(" CAP "), std::string::npos) << log;
}

// While our episode holds at its tip, the admission wait captures the local
// pad on every pass though the tick's sample has gone out: the live pad that
// the hold's release decision reads follows the device, the staged sample
// stays. PSX_START_BISECT_NO_TIPHOLD_CAPTURE leaves that capture out. 0 when
// the wait captures as `bisect` says.
int capture_in_hold(RbWire &t, bool bisect) {
  if (bisect) {
    setenv("PSX_START_BISECT_NO_TIPHOLD_CAPTURE", "1", 1);
    psx_host_options_set(nullptr);
  }
  psx_netplay_rb_start();
  std::string log;
  enter_hold(t, PsxRbEpisodeOps{all_final, holds_all, no_input, nullptr, nullptr, nullptr, nullptr, resolved_199},
             &log);
  if (psx_rb_episode_own_phase() != RB_TIP_HOLD) return 2;
  g_np.started = 1;
  PsxNetPad pad = PSX_NET_PAD_NEUTRAL;
  pad.buttons = 0xBFFF;  // Cross held
  psx_netplay_stage_local(&pad);
  if (psx_netplay_needs_local_sample()) return 3;
  if (psx_netplay_capture_due() != (bisect ? 0 : 1)) return 4;
  // Released: the live pad shows it, the tick's sample keeps the press.
  pad.buttons = 0xFFFF;
  psx_netplay_stage_local(&pad);
  uint16_t live = 0;
  if (!psx_netplay_live_pad_buttons(&live) || live != 0xFFFF || g_np.staged_pad.buttons != 0xBFFF) return 5;
  // Past its runway the hold commits: the tick's sample taken, nothing is due.
  vosk_session_set_sim_tick(t.host, 225);
  psx_rb_episode_pump();
  if (psx_rb_episode_own_phase() != 0) return 6;
  psx_netplay_stage_local(&pad);
  return psx_netplay_capture_due() ? 7 : 0;
}

TEST_F(RbWire, WhileTheTipIsHeldTheWaitCapturesTheLocalPadUnlessTheBisectLeavesThatOut) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(capture_in_hold(*this, true)), ::testing::ExitedWithCode(0),
              "morvathen: start-bisect NO TipHold capture refresh");
  EXPECT_EQ(capture_in_hold(*this, false), 0);
  g_np.started = 0;
  psx_netplay_stage_local(nullptr);
  psx_netplay_rb_fall_back();
}

TEST_F(RbWire, ForThe300MsAfterAHoldCommitsTheLoadCeilingKeepsToTheCommitFrontier) {
  // The hold commits through 160 at the live tick 225; the ring holds 160,
  // 192 and 208, the digests agree through 210 and the agreed watermark is
  // 208; the peer advertises 214. During the holdoff the ceiling is not
  // raised to 214 and keeps to the engine's resolved tick 160: a mismatch
  // at 215 loads 160. Once it is over the ceiling rises to 214 and the
  // interval snapshot 208 below it is loaded.
  std::string log;
  enter_hold(*this, PsxRbEpisodeOps{all_final, holds_all, no_input, nullptr, nullptr, nullptr, nullptr, resolved_199},
             &log);
  ASSERT_EQ(psx_rb_episode_own_phase(), RB_TIP_HOLD);
  vosk_session_set_sim_tick(host, 225);
  psx_rb_episode_pump();
  ASSERT_EQ(psx_rb_episode_own_phase(), 0);
  ASSERT_TRUE(psx_rb_episode_tip_hold_holdoff());
  ASSERT_EQ(psx_netplay_rb_snap_begin(1, 2), 1);
  for (uint32_t t : {160u, 192u, 208u}) {
    auto *b = static_cast<uint8_t *>(std::malloc(4));
    ASSERT_EQ(zib_snap_ring_store(g_rb.ring, t, b, 4), 1);
  }
  vosk_hc_reset(&g_np.hash_confirm);
  for (uint32_t t = 0; t <= 210; t++) {
    vosk_hc_note_local(&g_np.hash_confirm, t, t + 5);
    vosk_hc_note_peer(&g_np.hash_confirm, t, t + 5);
  }
  psx_rb_agreed_set(208);
  deliver(vosk_proto_encode_rb_resolved(buf, sizeof buf, kMagic, kSession, 1, 214));
  ASSERT_EQ(psx_rb_episode_peer_resolved(), 214u);
  uint32_t load = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(choose_load_tick_inner(215, &load), 1);
  log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(load, 160u) << log;
  EXPECT_EQ(log, "morvathen: rb choose_load clamp 208\xE2\x86\x92"
                 "160 (commit frontier; tip-hold agreed holdoff)\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(PSX_RB_TIP_HOLD_HOLDOFF_MS + 10));
  EXPECT_FALSE(psx_rb_episode_tip_hold_holdoff());
  testing::internal::CaptureStderr();
  EXPECT_EQ(choose_load_tick_inner(215, &load), 1);
  log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(load, 208u) << log;
  EXPECT_EQ(log, "morvathen: rb choose_load raise 208\xE2\x86\x92"
                 "214 (agreed=208 hc_iv=208 hc_dense=0 peer_resolved=214)\n");
  psx_netplay_rb_snap_end();
  g_rb.agreed_valid = 0;
}

TEST_F(RbWire, EnteringTheHoldTellsThePeerItsTipEightTimesEachWithOurPost) {
  std::string log;
  resolved_and_posts(raw);
  enter_hold(*this, PsxRbEpisodeOps{all_final, holds_all, no_input, nullptr, nullptr, nullptr, nullptr, resolved_199},
             &log);
  ASSERT_EQ(psx_rb_episode_own_phase(), RB_TIP_HOLD);
  // Our post of 160 (flag 0) verified the episode; then RB_RESOLVED(160),
  // each followed by the post again (flag 1), eight times.
  std::vector<Sent> expected = {{'P', 160, 0}};
  for (int i = 0; i < 8; i++) {
    expected.push_back({'R', 160, 0});
    expected.push_back({'P', 160, 1});
  }
  EXPECT_EQ(resolved_and_posts(raw), expected);
  // The digest agreement starts after the tip, the engine counts it resolved
  // and it is kept as advertised.
  EXPECT_EQ(vosk_hc_resolved_through(&g_np.hash_confirm), 160u);
  EXPECT_EQ(vosk_rb_resolved_through(psx_rb_episode_engine()), 160u);
  uint32_t last = 0;
  psx_rb_agreed_advertised(&last);
  EXPECT_EQ(last, 160u);
}

TEST_F(RbWire, TheCommittedTipIsAdvertisedAgainEvery100MsUntilThePeerAdvertisesIt) {
  std::string log;
  enter_hold(*this, PsxRbEpisodeOps{all_final, holds_all, no_input, nullptr, nullptr, nullptr, nullptr, resolved_199},
             &log);
  ASSERT_EQ(psx_rb_episode_own_phase(), RB_TIP_HOLD);
  vosk_session_set_sim_tick(host, 225);  // past its runway: it commits at once
  resolved_and_posts(raw);
  psx_rb_episode_pump();
  ASSERT_EQ(psx_rb_episode_own_phase(), 0);
  EXPECT_EQ(resolved_sent(raw, 160), 3);  // the commit's advertisement
  const struct {
    const char *what;
    uint32_t peer;  // the peer's RB_RESOLVED before the next heartbeat; 0 none
    int sent;
  } table[] = {
      {"the peer said nothing", 0, 3},
      {"the peer is behind", 150, 3},
      {"the peer has it", 160, 0},
  };
  for (const auto &row : table) {
    SCOPED_TRACE(row.what);
    if (row.peer) deliver(vosk_proto_encode_rb_resolved(buf, sizeof buf, kMagic, kSession, 1, row.peer));
    std::this_thread::sleep_for(std::chrono::milliseconds(110));
    psx_rb_episode_pump();
    EXPECT_EQ(resolved_sent(raw, 160), row.sent);
  }
  g_rb.agreed_valid = 0;
}

TEST_F(RbWire, RaisesOfAHoldAreCoalescedIntoItAndTheSecondMakesItCommitAfter100Ms) {
  std::string log;
  enter_hold(*this, PsxRbEpisodeOps{all_final, holds_all, no_input, nullptr, nullptr, nullptr, nullptr, resolved_199},
             &log);
  ASSERT_EQ(psx_rb_episode_own_phase(), RB_TIP_HOLD);
  const uint32_t own = psx_rb_epoch_make(1, 0);
  testing::internal::CaptureStderr();
  for (uint32_t target : {166u, 172u}) {
    // The peer's inputs past the target raise it; verified again, the same hold goes on.
    ASSERT_EQ(psx_rb_episode_hold_raise(target - 2, target, 1), 1);
    ASSERT_EQ(psx_rb_episode_own_phase(), RB_VERIFY);
    deliver(vosk_proto_encode_rb_post(buf, sizeof buf, kMagic, kSession, 1, own, target, kOurs.core, kOurs.av, 0));
    ASSERT_EQ(psx_rb_episode_own_phase(), RB_TIP_HOLD);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(110));
  psx_rb_episode_pump();
  log = testing::internal::GetCapturedStderr();
  PsxRbEpisodeStats st{};
  psx_rb_episode_stats(&st);
  EXPECT_EQ(psx_rb_episode_own_phase(), 0);
  EXPECT_EQ(st.extended, 2u);
  EXPECT_EQ(st.committed, 1u);
  EXPECT_EQ(st.hold_capped, 1u);
  // Its until stays the entry's (the raises' 172 + 24 is lower).
  EXPECT_NE(log.find("morvathen: rb tip-hold through=172 until=224 invent_slack=2\n"), std::string::npos) << log;
  EXPECT_NE(log.find("morvathen: rb tip-hold THRASH CAP 100 ms (coalesce_n=2) \xE2\x80\x94 commit through=172\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("morvathen: rb episode commit through=172 (tip-hold)\n"), std::string::npos) << log;
}

TEST_F(RbWire, TheQuietBlockOfAHoldShowsInItsCapLineUntilItIsLifted) {
  // The peer holds a button at the target: the hold commits at its 500 ms
  // cap, "pending" while the block stands.
  for (const int block : {1, 0}) {
    SCOPED_TRACE(block);
    std::string log;
    psx_netplay_rb_tip_hold_block_quiet(1);  // no hold: nothing to block
    enter_hold(*this,
               PsxRbEpisodeOps{all_final, holds_all, peer_holds_cross, nullptr, nullptr, nullptr, nullptr, resolved_199},
               &log);
    ASSERT_EQ(psx_rb_episode_own_phase(), RB_TIP_HOLD);
    psx_netplay_rb_tip_hold_block_quiet(1);
    if (!block) psx_netplay_rb_tip_hold_block_quiet(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(510));
    testing::internal::CaptureStderr();
    psx_rb_episode_pump();
    log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(psx_rb_episode_own_phase(), 0);
    const std::string line = "morvathen: rb tip-hold REMOTE-HELD CAP 500 \xE2\x80\x94 commit through=160 held=1 pending=" +
                             std::to_string(block) + " held_local=0 held_remote=1 remote_tip=";
    EXPECT_NE(log.find(line), std::string::npos) << log;
  }
}

TEST_F(RbWire, TheMovieGateFollowsKeyFrameEpisodesAndRefusesOthersInTheLockstepWindow) {
  // A movie from 190 to 195: its window runs to 219, invention stays off to 375.
  psx_netplay_rb_media_reset();
  rb_fmv_tick_settle(190, 1, nullptr);
  rb_fmv_tick_settle(195, 0, nullptr);
  const struct {
    const char *what;
    uint32_t sim, counter, load, flags;
    bool refused, key_frame;
  } table[] = {
      {"a key-frame episode in the lockstep window", 300, 2, 280, PSX_RB_BEGIN_MEDIA_KF, false, true},
      {"an episode loading in the movie window", 300, 3, 200, 0, false, true},
      {"another episode in the lockstep window", 300, 4, 280, 0, true, false},
      {"an episode after the lockstep window", 400, 5, 380, 0, false, false},
  };
  const PsxRbEpisodeOps ops{none_final, holds_all, no_input, nullptr, nullptr, nullptr, nullptr, nullptr};
  for (const auto &row : table) {
    SCOPED_TRACE(row.what);
    psx_rb_episode_reset(&ops);  // no other episode open: the BEGIN is followed or refused, never kept
    vosk_session_set_sim_tick(host, row.sim);
    const uint32_t epoch = psx_rb_epoch_make(row.counter, 1);
    testing::internal::CaptureStderr();
    deliver(sync(epoch, row.load + 1, row.load, row.load + 10, 0, PSX_RB_SYNC_BEGIN, uint8_t(row.flags)));
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string refusal = "morvathen: rb follow REFUSED epoch=" + std::to_string(epoch) + " load=" +
                                std::to_string(row.load) + " \xE2\x80\x94 FMV lockstep\n";
    EXPECT_EQ(err.find(refusal) != std::string::npos, row.refused) << err;
    EXPECT_EQ(err.find("morvathen: rb follow NACK epoch=" + std::to_string(epoch)) != std::string::npos, row.refused)
        << err;
    EXPECT_EQ(psx_rb_episode_following(), row.refused ? 0 : 1);
    if (!row.refused) {
      EXPECT_EQ(psx_netplay_rb_media_kf_episode(), row.key_frame ? 1 : 0);
    }
  }
  psx_netplay_rb_media_reset();
}

TEST_F(RbWire, InTheLockstepWindowARewindEndsTheOpenEpisodeAndOpensAKeyFrameOneInsteadOfExtending) {
  // A movie from 190 to 195: its window runs to 219, invention stays off to 375.
  const uint32_t own = psx_rb_epoch_make(1, 0);
  const struct {
    const char *what;
    uint32_t sim;
    bool hold;
    bool extended;
    const char *line;
  } table[] = {
      {"a tip hold in the window", 300, true, false,
       "morvathen: rb tip-extend REFUSED mismatch=205 \xE2\x80\x94 FMV lockstep (tip-hold commit)\n"},
      {"a verifying episode in the window", 300, false, false,
       "morvathen: rb tip-extend REFUSED mismatch=205 \xE2\x80\x94 FMV lockstep (verify epoch=8 given up; fresh "
       "episode)\n"},
      // Not refused by the movie: the extension from load 144 to 400 is past
      // the span an episode may grow to.
      {"a tip hold after the window", 400, true, false,
       "morvathen: rb tip-extend SPAN CAP epoch=8 160\xE2\x86\x92" "400 (seal span would exceed 64) \xE2\x80\x94 "
       "tip-hold commit\n"},
  };
  for (const auto &row : table) {
    SCOPED_TRACE(row.what);
    psx_netplay_rb_media_reset();
    rb_fmv_tick_settle(190, 1, nullptr);
    rb_fmv_tick_settle(195, 0, nullptr);
    vosk_session_set_sim_tick(host, 200);
    const PsxRbEpisodeOps ops{all_final, holds_all, no_input, nullptr, nullptr, nullptr, nullptr, resolved_199};
    psx_rb_episode_reset(&ops);
    psx_rb_episode_rewind(150, 144, 160, 1);
    psx_rb_episode_replayed();
    ASSERT_EQ(psx_netplay_rb_media_kf_episode(), 0);  // before the movie's ticks
    if (row.hold) {
      deliver(vosk_proto_encode_rb_baseline(buf, sizeof buf, kMagic, kSession, 1, own, 144, kOurs.core, 1, kOurs.av,
                                            kOurs.aux));
      deliver(vosk_proto_encode_rb_post(buf, sizeof buf, kMagic, kSession, 1, own, 160, kOurs.core, kOurs.av, 0));
      ASSERT_EQ(psx_rb_episode_own_phase(), RB_TIP_HOLD);
    }
    vosk_session_set_sim_tick(host, row.sim);
    testing::internal::CaptureStderr();
    // A late input at 205, inside the movie's window, loading 204.
    EXPECT_EQ(psx_rb_episode_rewind(205, 204, row.sim, 1), row.extended ? 1 : 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(row.line), std::string::npos) << err;
    PsxRbEpisodeStats st{};
    psx_rb_episode_stats(&st);
    EXPECT_EQ(st.extended, row.extended ? 1u : 0u);
    EXPECT_EQ(st.opened, row.extended ? 1u : 2u);
    EXPECT_EQ(st.committed, row.hold && !row.extended ? 1u : 0u);
    EXPECT_EQ(st.aborted, 0u);  // a verifying episode given up is no abort
    EXPECT_EQ(psx_rb_episode_own_phase(), RB_REPLAY);
    // The fresh episode loads in the movie's window: it carries a key frame.
    EXPECT_EQ(psx_netplay_rb_media_kf_episode(), row.extended ? 0 : 1);
  }
  psx_netplay_rb_media_reset();
}

// The opener of a followed episode (epoch 17 of seat 1, loading 140,
// target 150, first corrected tick 141) announces it again: a repeat, a
// raise on inputs that arrived, a re-simulation from a newly corrected tick
// (our openers mark every announcement after the first with the extension
// flag), or a raise past the longest episode (64 ticks from the load tick).
TEST_F(RbWire, AFollowedEpisodeTakesItsOpenersExtension) {
  const uint32_t followed = psx_rb_epoch_make(2, 1);
  const uint8_t ext = PSX_RB_BEGIN_EXTENDED;
  const struct {
    const char *what;
    uint32_t mismatch, target;
    uint8_t flags;
    int busy;
    const char *follow_line;  // nullptr: none
    const char *resim_line;   // nullptr: none
    uint32_t resims;
    bool aborted;
  } table[] = {
      {"a repeat of the announcement", 141, 150, ext, 0, nullptr, nullptr, 0, false},
      {"a raise on inputs that arrived", 141, 160, ext, 0,
       "morvathen: rb tip-extend FOLLOW epoch=17 150\xE2\x86\x92" "160 slot=0 rereplay=0\n", nullptr, 0, false},
      {"a raise re-simulated from a new corrected tick", 152, 160, ext, 0,
       "morvathen: rb tip-extend FOLLOW epoch=17 150\xE2\x86\x92" "160 slot=0 rereplay=1\n",
       "morvathen: rb tip-extend FOLLOW rereplay epoch=17 150\xE2\x86\x92" "160 prefer_plus=152 (phase=4)\n", 1, false},
      {"a same-target re-simulation", 145, 150, ext, 0,
       "morvathen: rb tip-extend FOLLOW epoch=17 150\xE2\x86\x92" "150 slot=0 rereplay=1\n",
       "morvathen: rb tip-extend FOLLOW rereplay epoch=17 150\xE2\x86\x92" "150 prefer_plus=145 (phase=4)\n", 1, false},
      {"a same-target re-simulation while one runs", 145, 150, ext, 1,
       "morvathen: rb tip-extend FOLLOW epoch=17 150\xE2\x86\x92" "150 slot=0 rereplay=1\n",
       "morvathen: rb tip-extend FOLLOW rereplay SKIP epoch=17 prefer_plus=145 tip=150 (already repairing)\n", 0,
       false},
      {"a new corrected tick without the flag: a first announcement's copy", 145, 150, 0, 0, nullptr, nullptr, 0,
       false},
      {"a raise to the longest episode", 141, 204, ext, 0,
       "morvathen: rb tip-extend FOLLOW epoch=17 150\xE2\x86\x92" "204 slot=0 rereplay=0\n", nullptr, 0, false},
      {"a raise past the longest episode", 141, 205, ext, 0,
       "morvathen: rb tip-extend FOLLOW SPAN CAP epoch=17 150\xE2\x86\x92" "205 \xE2\x80\x94 tip-hold commit\n", nullptr,
       0, true},
  };
  const PsxRbEpisodeOps ops{none_final, holds_all, no_input, fake_resimulate, nullptr, fake_busy, nullptr, nullptr};
  for (const auto &row : table) {
    SCOPED_TRACE(row.what);
    psx_rb_episode_reset(&ops);
    resim_back = 4;
    resim_busy = 0;
    deliver(sync(followed, 141, 140, 150, 0, PSX_RB_SYNC_BEGIN));
    ASSERT_EQ(psx_rb_episode_following(), 1);
    syncs_sent(raw, followed, PSX_RB_SYNC_ABORT);
    resim_calls = 0;
    resim_busy = row.busy;
    testing::internal::CaptureStderr();
    deliver(sync(followed, row.mismatch, 140, row.target, 0, PSX_RB_SYNC_BEGIN, row.flags));
    const std::string log = testing::internal::GetCapturedStderr();
    resim_busy = 0;
    EXPECT_EQ(log.find("FOLLOW") != std::string::npos, row.follow_line != nullptr) << log;
    if (row.follow_line) {
      EXPECT_NE(log.find(row.follow_line), std::string::npos) << log;
    }
    EXPECT_EQ(log.find("FOLLOW rereplay") != std::string::npos, row.resim_line != nullptr) << log;
    if (row.resim_line) {
      EXPECT_NE(log.find(row.resim_line), std::string::npos) << log;
    }
    EXPECT_EQ(resim_calls, row.resims);
    if (row.resims) {
      EXPECT_EQ(resim_asked, 140u);
    }
    // Given up with an ABORT the opener takes without realigning.
    EXPECT_EQ(psx_rb_episode_following(), row.aborted ? 0 : 1);
    VoskMessage abort{};
    const int aborts = aborts_sent(raw, followed, row.aborted, &abort);
    EXPECT_EQ(aborts, row.aborted ? 1 : 0);
    if (aborts) {
      EXPECT_EQ(abort.rb_mismatch_tick, 0u);  // class 0: no cooldown
      EXPECT_EQ(abort.rb_load_tick, 0u);      // no realignment
    }
    // The post follows the target: one for the old target is stale now.
    PsxRbEpisodeStats before{}, after{};
    psx_rb_episode_stats(&before);
    deliver(vosk_proto_encode_rb_post(buf, sizeof buf, kMagic, kSession, 1, followed, 150, kOurs.core, kOurs.av, 0));
    psx_rb_episode_stats(&after);
    EXPECT_EQ(after.dropped_stale - before.dropped_stale, !row.aborted && row.target != 150 ? 1u : 0u);
  }
}

TEST_F(RbWire, AnOlderAnnouncementReorderedBehindARaiseLeavesTheTarget) {
  const uint32_t followed = psx_rb_epoch_make(2, 1);
  const PsxRbEpisodeOps ops{none_final, holds_all, no_input, nullptr, nullptr, nullptr, nullptr, nullptr};
  psx_rb_episode_reset(&ops);
  deliver(sync(followed, 141, 140, 150, 0, PSX_RB_SYNC_BEGIN));
  deliver(sync(followed, 141, 140, 160, 0, PSX_RB_SYNC_BEGIN, PSX_RB_BEGIN_EXTENDED));
  deliver(sync(followed, 141, 140, 150, 0, PSX_RB_SYNC_BEGIN, PSX_RB_BEGIN_EXTENDED));  // late
  PsxRbEpisodeStats before{}, after{};
  psx_rb_episode_stats(&before);
  deliver(vosk_proto_encode_rb_post(buf, sizeof buf, kMagic, kSession, 1, followed, 160, kOurs.core, kOurs.av, 0));
  deliver(vosk_proto_encode_rb_post(buf, sizeof buf, kMagic, kSession, 1, followed, 150, kOurs.core, kOurs.av, 0));
  psx_rb_episode_stats(&after);
  EXPECT_EQ(after.dropped_stale - before.dropped_stale, 1u);  // the post of 150
  EXPECT_EQ(psx_rb_episode_following(), 1);
}

// A movie began at 190. The opener, a few ticks behind, extended its
// episode at 189, just before its window; this seat, at 192, is inside its
// own. It refuses the raise and gives the episode up with a class-0 ABORT,
// and the opener, taking that ABORT, closes its extended episode without
// realigning or a cooldown: neither seat re-simulates into the movie and
// both keep the states they ran on their real inputs. A same-target
// re-simulation keeps the episode, unsimulated.
TEST_F(RbWire, InTheLockstepWindowAFollowerRefusesItsOpenersExtension) {
  const uint32_t followed = psx_rb_epoch_make(2, 1);
  const PsxRbEpisodeOps ops{none_final, holds_all, no_input, fake_resimulate, nullptr, fake_busy, nullptr, nullptr};
  const struct {
    const char *what;
    uint32_t mismatch, target;
    const char *line;
    bool aborted;
  } table[] = {
      {"a raise", 171, 189,
       "morvathen: rb tip-extend FOLLOW REFUSED epoch=17 180\xE2\x86\x92" "189 \xE2\x80\x94 FMV lockstep (keep target)\n",
       true},
      {"a same-target re-simulation", 175, 180,
       "morvathen: rb tip-extend FOLLOW REFUSED epoch=17 180\xE2\x86\x92" "180 \xE2\x80\x94 FMV lockstep (keep target)\n",
       false},
  };
  for (const auto &row : table) {
    SCOPED_TRACE(row.what);
    psx_netplay_rb_media_reset();
    g_rb.media_active = 0;
    psx_rb_episode_reset(&ops);
    vosk_session_set_sim_tick(host, 185);
    resim_back = 4;
    resim_busy = 0;
    deliver(sync(followed, 171, 170, 180, 0, PSX_RB_SYNC_BEGIN));
    ASSERT_EQ(psx_rb_episode_following(), 1);
    syncs_sent(raw, followed, PSX_RB_SYNC_ABORT);
    rb_fmv_tick_settle(190, 1, nullptr);
    vosk_session_set_sim_tick(host, 192);
    ASSERT_TRUE(rb_lockstep_no_invent_at(192));
    resim_calls = 0;
    testing::internal::CaptureStderr();
    deliver(sync(followed, row.mismatch, 170, row.target, 0, PSX_RB_SYNC_BEGIN, PSX_RB_BEGIN_EXTENDED));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(row.line), std::string::npos) << log;
    EXPECT_EQ(resim_calls, 0u);
    EXPECT_EQ(psx_rb_episode_following(), row.aborted ? 0 : 1);
    VoskMessage abort{};
    const int aborts = aborts_sent(raw, followed, row.aborted, &abort);
    EXPECT_EQ(aborts, row.aborted ? 1 : 0);
    if (!row.aborted) {
      // The target stays: a post of it is taken, the opener's repeat too.
      PsxRbEpisodeStats before{}, after{};
      psx_rb_episode_stats(&before);
      deliver(vosk_proto_encode_rb_post(buf, sizeof buf, kMagic, kSession, 1, followed, 180, kOurs.core, kOurs.av, 0));
      testing::internal::CaptureStderr();
      deliver(sync(followed, row.mismatch, 170, row.target, 0, PSX_RB_SYNC_BEGIN, PSX_RB_BEGIN_EXTENDED));
      EXPECT_EQ(testing::internal::GetCapturedStderr().find("FOLLOW"), std::string::npos);
      psx_rb_episode_stats(&after);
      EXPECT_EQ(after.dropped_stale, before.dropped_stale);
      continue;
    }
    // The opener's side, as this seat would be: our episode 8 verifies at
    // 180, is extended at 189 before the movie, and takes the follower's
    // ABORT inside the window.
    psx_netplay_rb_media_reset();
    g_rb.media_active = 0;  // before the movie
    const uint32_t own = psx_rb_epoch_make(1, 0);
    const PsxRbEpisodeOps opener{all_final, holds_all, no_input, fake_resimulate, nullptr, fake_busy, nullptr,
                                 nullptr};
    psx_rb_episode_reset(&opener);
    vosk_session_set_sim_tick(host, 185);
    psx_rb_episode_rewind(171, 170, 180, 1);
    psx_rb_episode_replayed();
    vosk_session_set_sim_tick(host, 189);
    ASSERT_EQ(psx_rb_episode_rewind(172, 170, 189, 1), 1);  // extended before its window
    rb_fmv_tick_settle(190, 1, nullptr);
    vosk_session_set_sim_tick(host, 191);
    resim_calls = 0;
    deliver(sync(own, abort.rb_mismatch_tick, abort.rb_load_tick, abort.rb_target_tick, 0, PSX_RB_SYNC_ABORT));
    PsxRbEpisodeStats st{};
    psx_rb_episode_stats(&st);
    EXPECT_EQ(psx_rb_episode_own_phase(), 0);
    EXPECT_EQ(st.aborted, 1u);
    EXPECT_EQ(st.realigned, 0u);
    EXPECT_EQ(resim_calls, 0u);
    EXPECT_EQ(psx_rb_episode_rewind_suppressed(), 0);
  }
  psx_netplay_rb_media_reset();
  g_rb.media_active = 0;
}

TEST_F(RbWire, AKeyFrameWhoseHeaderIsForeignAbortsTheEpisode) {
  ASSERT_EQ(psx_netplay_rb_start(), 1);
  const PsxRbEpisodeOps ops{none_final, holds_all, no_input, nullptr, nullptr, nullptr, nullptr, nullptr};
  psx_rb_episode_reset(&ops);
  psx_rb_episode_rewind(150, 144, 160, 1);
  ASSERT_EQ(psx_rb_episode_own_phase(), RB_REPLAY);
  psx_netplay_rb_media_kf_begin(144);
  std::vector<uint8_t> foreign(4096);
  for (size_t i = 0; i < foreign.size(); i++) foreign[i] = uint8_t(i * 37 + 11);
  testing::internal::CaptureStderr();
  EXPECT_EQ(psx_netplay_rb_media_kf_on_ready(foreign.data(), foreign.size()), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("morvathen: rb MEDIA-KF install reject load=144 bytes=4096 \xE2\x80\x94 "), std::string::npos)
      << err;
  EXPECT_NE(err.find("(MEDIA-KF install integrity reject)"), std::string::npos) << err;
  EXPECT_EQ(psx_rb_episode_own_phase(), 0);
  EXPECT_EQ(psx_netplay_rb_media_kf_episode(), 0);
  EXPECT_EQ(psx_netplay_rb_media_kf_pin(144, nullptr), nullptr);
  PsxRbEpisodeStats st{};
  psx_rb_episode_stats(&st);
  EXPECT_EQ(st.aborted, 1u);
  psx_netplay_rb_fall_back();
}

// Ticks 141 and later have a snapshot.
int ring_from_141(uint32_t tick) {
  return tick > 140;
}

// The last RB_SYNC of `kind` the session sent to the raw peer since the
// last call; false when none.
bool last_sync_sent(int raw, uint8_t kind, VoskMessage *out) {
  static uint8_t in[VOSK_PROTO_MAX_DATAGRAM];
  static VoskMessage m;
  bool found = false;
  for (int idle = 0; idle < 20;) {
    const ssize_t got = recv(raw, in, sizeof in, MSG_DONTWAIT);
    if (got <= 0) {
      idle++;
      usleep(1000);
      continue;
    }
    if (vosk_proto_decode(in, size_t(got), kMagic, &m) == 0 && m.type == VOSK_MSG_RB_SYNC && m.rb_kind == kind) {
      *out = m;
      found = true;
    }
  }
  return found;
}

// Our episode 8 (load 144, target 160, correcting seat 1) at tick 200,
// verifying or (`hold`) holding at its tip; the driver's re-simulation
// starts four ticks before the asked one.
void open_verified(RbWire &t, bool hold) {
  const PsxRbEpisodeOps ops{all_final, holds_all, no_input, fake_resimulate, ring_from_141, nullptr, nullptr,
                            resolved_199};
  psx_rb_episode_reset(&ops);
  vosk_session_set_sim_tick(t.host, 200);
  resim_calls = 0;
  resim_back = 4;
  psx_rb_episode_rewind(150, 144, 160, 1);
  psx_rb_episode_replayed();
  if (!hold) return;
  const uint32_t own = psx_rb_epoch_make(1, 0);
  t.deliver(vosk_proto_encode_rb_baseline(t.buf, sizeof t.buf, kMagic, kSession, 1, own, 144, kOurs.core, 1, kOurs.av,
                                          kOurs.aux));
  t.deliver(vosk_proto_encode_rb_post(t.buf, sizeof t.buf, kMagic, kSession, 1, own, 160, kOurs.core, kOurs.av, 0));
}

TEST_F(RbWire, ACorrectionTheOpenEpisodeCannotTakeInEndsItAndOpensAFreshOne) {
  // Ticks through 199 ran. A correction at or before the load tick 144, of
  // seat 0 (the episode corrects seat 1), or reaching more than 64 ticks past
  // the load tick is declined: a hold commits through its verified target,
  // a verifying episode is given up (no abort counted), and the rewind opens
  // a fresh episode. The same seat within the span defers in a hold.
  const struct {
    const char *what;
    bool hold;
    uint32_t mismatch, load, newest;
    int seat;
    int result;
    const char *line;
  } table[] = {
      {"verifying, the load tick itself corrected", false, 144, 140, 199, 1, PSX_RB_REWIND_OPENED,
       "morvathen: rb episode abort epoch=8 load=144 target=160 class=0 realign=0 (tip-extend refused (before load "
       "tick))\n"},
      {"verifying, another seat corrected", false, 170, 165, 199, 0, PSX_RB_REWIND_OPENED,
       "morvathen: rb episode abort epoch=8 load=144 target=160 class=0 realign=0 (tip-extend refused (other seat))\n"},
      {"holding, a tick before the load tick corrected", true, 143, 140, 199, 1, PSX_RB_REWIND_OPENED,
       "morvathen: rb tip-extend refused (before load tick) mismatch=143 \xE2\x80\x94 tip-hold commit\n"},
      {"holding, another seat corrected", true, 170, 165, 199, 0, PSX_RB_REWIND_OPENED,
       "morvathen: rb tip-extend refused (other seat) mismatch=170 \xE2\x80\x94 tip-hold commit\n"},
      {"holding, 65 ticks past the load tick", true, 170, 165, 209, 1, PSX_RB_REWIND_OPENED,
       "morvathen: rb tip-extend SPAN CAP epoch=8 160\xE2\x86\x92" "209 (seal span would exceed 64) \xE2\x80\x94 tip-hold "
       "commit\n"},
      {"holding, the same seat 64 ticks past the load tick: deferred", true, 170, 165, 208, 1, PSX_RB_REWIND_ABSORBED,
       "morvathen: rb tip-extend rereplay DEFER epoch=8 mismatch=170 from=160 tip=208 slot=1 coalesce_n=1\n"},
  };
  for (const auto &row : table) {
    SCOPED_TRACE(row.what);
    open_verified(*this, row.hold);
    ASSERT_EQ(psx_rb_episode_own_phase(), row.hold ? RB_TIP_HOLD : RB_VERIFY);
    testing::internal::CaptureStderr();
    EXPECT_EQ(psx_rb_episode_rewind(row.mismatch, row.load, row.newest, row.seat), row.result);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(row.line), std::string::npos) << err;
    const bool declined = row.result == PSX_RB_REWIND_OPENED;
    PsxRbEpisodeStats st{};
    psx_rb_episode_stats(&st);
    EXPECT_EQ(st.opened, declined ? 2u : 1u);
    EXPECT_EQ(st.committed, row.hold && declined ? 1u : 0u);
    EXPECT_EQ(st.aborted, 0u);
    EXPECT_EQ(psx_rb_episode_own_phase(), declined ? RB_REPLAY : RB_TIP_HOLD);
    EXPECT_EQ(resim_calls, 0u);  // the driver re-simulates what it opened
  }
}

TEST_F(RbWire, AHoldsReleaseReSimulatesADeferredCorrectionFromTheEarliestCorrectedTick) {
  open_verified(*this, true);
  ASSERT_EQ(psx_rb_episode_own_phase(), RB_TIP_HOLD);
  const uint32_t own = psx_rb_epoch_make(1, 0);
  testing::internal::CaptureStderr();
  // Ticks through 199 ran: corrections at 170, then 166, then 180 are taken
  // in; nothing is re-simulated while the hold goes on.
  EXPECT_EQ(psx_rb_episode_rewind(170, 165, 199, 1), PSX_RB_REWIND_ABSORBED);
  EXPECT_EQ(psx_rb_episode_rewind(166, 165, 199, 1), PSX_RB_REWIND_ABSORBED);
  EXPECT_EQ(psx_rb_episode_rewind(180, 175, 199, 1), PSX_RB_REWIND_ABSORBED);
  // Coalescing ahead would verify a later target over wrong ticks: refused.
  EXPECT_EQ(psx_rb_episode_hold_raise(201, 201, 1), 0);
  // A local button held keeps the hold.
  g_np.live_pad = PSX_NET_PAD_NEUTRAL;
  g_np.live_pad.buttons = 0xBFFF;
  g_np.live_valid = 1;
  psx_rb_episode_pump();
  g_np.live_valid = 0;
  EXPECT_EQ(resim_calls, 0u);
  EXPECT_EQ(psx_rb_episode_own_phase(), RB_TIP_HOLD);
  VoskMessage drained{};
  last_sync_sent(raw, PSX_RB_SYNC_BEGIN, &drained);
  // Released, the hold of two coalesced extensions releases 100 ms after its
  // entry: instead of committing, it re-simulates from 166 (loading at or
  // before 165) through the newest tick run, 207, and is announced again
  // with that target.
  vosk_session_set_sim_tick(host, 208);
  std::this_thread::sleep_for(std::chrono::milliseconds(110));
  psx_rb_episode_pump();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("morvathen: rb tip-extend rereplay DEFER epoch=8 mismatch=170 from=160 tip=199 slot=1 "
                     "coalesce_n=1\n"
                     "morvathen: rb tip-extend rereplay DEFER epoch=8 mismatch=166 from=160 tip=199 slot=1 "
                     "coalesce_n=2\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("mismatch=180"), std::string::npos) << err;
  EXPECT_NE(err.find("morvathen: rb tip-hold deferred rereplay flush from=160 first_bad=166 tip=207 coalesce_n=2 "
                     "parked=0 prefer_plus=162\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(resim_calls, 1u);
  EXPECT_EQ(resim_asked, 165u);
  EXPECT_EQ(psx_rb_episode_own_phase(), RB_REPLAY);
  PsxRbEpisodeStats st{};
  psx_rb_episode_stats(&st);
  EXPECT_EQ(st.committed, 0u);
  EXPECT_EQ(st.extended, 2u);
  VoskMessage begin{};
  ASSERT_TRUE(last_sync_sent(raw, PSX_RB_SYNC_BEGIN, &begin));
  EXPECT_EQ(begin.rb_epoch, own);
  EXPECT_EQ(begin.rb_load_tick, 144u);
  EXPECT_EQ(begin.rb_target_tick, 207u);
  EXPECT_EQ(begin.rb_mismatch_tick, 150u);
  EXPECT_TRUE(begin.rb_flags & PSX_RB_BEGIN_EXTENDED);
  vosk_session_set_sim_tick(host, 200);
}

TEST_F(RbWire, AHoldWhoseDeferredCorrectionCannotBeReSimulatedCommitsItsVerifiedTarget) {
  open_verified(*this, true);
  resim_back = 0;  // no snapshot serves
  EXPECT_EQ(psx_rb_episode_rewind(170, 165, 199, 1), PSX_RB_REWIND_ABSORBED);
  // The hold releases once its quiet period (150 ms) has run.
  vosk_session_set_sim_tick(host, 208);
  psx_rb_episode_pump();
  std::this_thread::sleep_for(std::chrono::milliseconds(160));
  psx_rb_episode_pump();
  PsxRbEpisodeStats st{};
  psx_rb_episode_stats(&st);
  EXPECT_EQ(st.committed, 1u);
  EXPECT_EQ(psx_rb_episode_own_phase(), 0);
  EXPECT_EQ(g_rb.agreed_through, 160u);
  g_rb.agreed_valid = 0;
  vosk_session_set_sim_tick(host, 200);
}

TEST_F(RbWire, APeerCommitInsideAnExtensionCommitsTheHoldThroughThatTick) {
  const uint32_t own = psx_rb_epoch_make(1, 0);
  const struct {
    const char *what;
    bool defer_first;  // a correction deferred before the COMMIT arrives
    uint32_t commit;
    const char *lines;
  } table[] = {
      {"the peer commits at 158 while a correction waits", true, 158,
       "morvathen: rb tip-extend ABANDON (TipHold) \xE2\x80\x94 peer COMMIT epoch=8 tick=158 (extend_from=160 tip=160) "
       "\xE2\x80\x94 finalize\n"
       "morvathen: rb tip-hold commit clamp 160\xE2\x86\x92" "158 (deferred extension dropped)\n"},
      {"the peer committed at 155 before any extension: the next one is refused", false, 155,
       "morvathen: rb tip-extend REFUSED mismatch=170 \xE2\x80\x94 peer COMMIT epoch=8 tick=155 (tip=160)\n"
       "morvathen: rb tip-extend ABANDON (TipHold) \xE2\x80\x94 peer COMMIT epoch=8 tick=155 (extend_from=160 tip=160) "
       "\xE2\x80\x94 finalize\n"
       "morvathen: rb tip-hold commit clamp 160\xE2\x86\x92" "155 (deferred extension dropped)\n"},
  };
  for (const auto &row : table) {
    SCOPED_TRACE(row.what);
    g_rb.agreed_valid = 0;
    open_verified(*this, true);
    ASSERT_EQ(psx_rb_episode_own_phase(), RB_TIP_HOLD);
    testing::internal::CaptureStderr();
    if (row.defer_first) {
      EXPECT_EQ(psx_rb_episode_rewind(170, 165, 199, 1), PSX_RB_REWIND_ABSORBED);
    }
    VoskMessage drained{};
    last_sync_sent(raw, PSX_RB_SYNC_COMMIT, &drained);
    deliver(sync(own, 150, row.commit, 160, 1, PSX_RB_SYNC_COMMIT));
    // Below the target with nothing extended: the hold goes on.
    EXPECT_EQ(psx_rb_episode_own_phase(), row.defer_first ? 0 : RB_TIP_HOLD);
    if (!row.defer_first) {
      EXPECT_EQ(psx_rb_episode_rewind(170, 165, 199, 1), PSX_RB_REWIND_ABSORBED);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(row.lines), std::string::npos) << err;
    PsxRbEpisodeStats st{};
    psx_rb_episode_stats(&st);
    EXPECT_EQ(st.committed, 1u);
    EXPECT_EQ(st.dropped_malformed + st.dropped_stale, 0u);
    EXPECT_EQ(psx_rb_episode_own_phase(), 0);
    EXPECT_EQ(resim_calls, 0u);
    EXPECT_TRUE(g_rb.agreed_valid);
    EXPECT_EQ(g_rb.agreed_through, row.commit);
    VoskMessage commit{};
    ASSERT_TRUE(last_sync_sent(raw, PSX_RB_SYNC_COMMIT, &commit));
    EXPECT_EQ(commit.rb_epoch, own);
    EXPECT_EQ(commit.rb_load_tick, row.commit);
  }
  g_rb.agreed_valid = 0;
}

}  // namespace
