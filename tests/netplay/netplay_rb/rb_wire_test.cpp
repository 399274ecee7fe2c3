// The rollback episode messages of a peer, as datagrams on a loopback
// socket: seat 0 is a real session with its episodes, seat 1 a raw socket
// that sends exactly the datagrams of the table. Each row is taken, dropped
// as malformed or dropped as stale, and counted as such.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "net/vosk_platform.h"
#include "netplay/psx_netplay_rb_episode.h"
#include "netplay/psx_netplay_rb_state.h"
#include "netplay/psx_netplay_rb_wire.h"
#include "netplay/psx_netplay_state.h"

namespace {

constexpr uint32_t kSession = 0x5EA1u;
constexpr uint32_t kMagic = VOSK_PROTO_MAGIC;

void sample(uint32_t, VoskInputSlot *out, void *) {
  out->length = 0;
}
void publish(uint32_t, const VoskInputSlot *, uint32_t, void *) {}

int none_final(uint32_t, uint32_t *) {
  return 0;
}
int holds_all(uint32_t) {
  return 1;
}
int no_input(int, uint32_t, PsxNetPad *) {
  return 0;
}

struct RbWire : ::testing::Test {
  void SetUp() override {
    raw = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(raw, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(raw, reinterpret_cast<sockaddr *>(&a), &len);
    VoskSessionConfig cfg{};
    cfg.seats = 2;
    cfg.input_delay = 2;
    cfg.session_id = kSession;
    cfg.magic = kMagic;
    VoskSessionCallbacks cb{sample, publish, nullptr, nullptr, nullptr};
    host = vosk_session_create(&cfg, &cb);
    ASSERT_NE(host, nullptr);
    const std::string peer = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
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
    const PsxRbEpisodeOps ops{none_final, holds_all, no_input};
    psx_rb_episode_reset(&ops);
    // Our own episode 8 (counter 1, seat 0) re-simulates 145..160.
    psx_rb_episode_rewind(150, 144, 160, 1);
  }
  void TearDown() override {
    psx_rb_episode_reset(nullptr);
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

  int sync(uint32_t epoch, uint32_t mismatch, uint32_t load, uint32_t target, uint8_t seat, uint8_t kind) {
    return vosk_proto_encode_rb_sync(buf, sizeof buf, kMagic, kSession, 1, epoch, mismatch, load, target, seat, kind,
                                     0);
  }

  int raw = -1;
  VoskSockAddr to{};
  VoskSession *host = nullptr;
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
};

enum Outcome { kTaken, kMalformed, kStale, kCodec };

TEST_F(RbWire, MalformedAndStaleMessagesAreDroppedAndCounted) {
  const uint32_t own = psx_rb_epoch_make(1, 0), older = psx_rb_epoch_make(1, 1), followed = psx_rb_epoch_make(2, 1);
  const VoskSealRow rows[3] = {};
  // The peer's episode 17 (counter 2, seat 1) begins: followed.
  deliver(sync(followed, 141, 140, 150, 0, PSX_RB_SYNC_BEGIN));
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

}  // namespace
