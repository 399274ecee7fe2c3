#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <string.h>

#include <atomic>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/vosk_platform.h"
#include "net/vosk_session.h"
#include "tools/lobby_server/lobby_relay.h"

namespace {

const uint32_t kSession = 0x51A7E5u;

struct Seat {
  VoskSession *s = nullptr;
  uint8_t seat = 0;
  uint32_t published = 0;
  uint32_t digest = 0;
  uint32_t limit = UINT32_MAX;  // ticks from here on are not counted
  ~Seat() { vosk_session_destroy(s); }
};

void sample(uint32_t tick, VoskInputSlot *out, void *user) {
  Seat *p = (Seat *)user;
  out->length = 2;
  out->payload[0] = p->seat;
  out->payload[1] = (uint8_t)(tick * 13);
}

void publish(uint32_t tick, const VoskInputSlot *in, uint32_t count, void *user) {
  Seat *p = (Seat *)user;
  if (tick >= p->limit) return;
  for (uint32_t i = 0; i < count; i++)
    p->digest = vosk_checksum(&p->digest, 4) ^ vosk_checksum(in[i].payload, in[i].length) ^ tick;
  p->published++;
}

// A spectator's local seat is `seats`, and it speaks for `relay` on the wire.
void make(Seat *p, uint8_t seats, uint8_t seat, uint8_t delay = 3, uint8_t rollback = 0, uint8_t relay = 0) {
  VoskSessionConfig cfg{};
  cfg.rollback = rollback;
  cfg.seats = seats;
  cfg.local_seat = seat;
  cfg.relay_seat = relay;
  cfg.input_delay = delay;
  cfg.redundancy = 3;
  cfg.session_id = kSession;
  cfg.magic = VOSK_PROTO_MAGIC;
  VoskSessionCallbacks cb{sample, publish, nullptr, nullptr, p};
  p->seat = seat;
  p->s = vosk_session_create(&cfg, &cb);
  ASSERT_NE(p->s, nullptr);
}

std::string addr_of(VoskSession *s) { return "127.0.0.1:" + std::to_string(vosk_session_local_port(s)); }

// Runs every seat for about ms milliseconds, advancing whichever admits,
// until each has published stop_at ticks. A seat that is done keeps trying
// to admit (without advancing) so that its confirms reach the others.
void run(std::vector<Seat *> seats, int ms, uint32_t stop_at = UINT32_MAX) {
  const uint64_t end = vosk_os_monotonic_ms() + (uint64_t)ms;
  for (Seat *p : seats) p->limit = stop_at;
  while (vosk_os_monotonic_ms() < end) {
    bool all = true;
    for (Seat *p : seats) {
      vosk_session_pump(p->s);
      const uint32_t tick = vosk_session_sim_tick(p->s);
      if (vosk_session_try_admit(p->s, tick) && tick < stop_at) vosk_session_advance(p->s);
      all = all && p->published >= stop_at;
    }
    if (all) return;
    vosk_session_wait_recv(seats[0]->s, 1);
  }
}

struct RawSocket {
  int fd = -1;
  int port = 0;
  VoskSockAddr to{};
  RawSocket(VoskSession *target) {
    fd = vosk_os_socket_create_dgram();
    VoskSockAddr any;
    vosk_os_resolve_sockaddr("127.0.0.1", 0, &any);
    vosk_os_bind(fd, &any);
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
    if (target) vosk_os_resolve_sockaddr("127.0.0.1", vosk_session_local_port(target), &to);
  }
  ~RawSocket() { vosk_os_socket_destroy(&fd); }
  void send(const uint8_t *d, int n) { ASSERT_EQ(vosk_os_sendto(fd, d, (size_t)n, &to), n); }
};

// Starts `seat` on LAN toward the raw socket, which readies at once (for a
// host) or sends START (for anyone else): the seat runs.
void run_toward_raw(Seat &seat, RawSocket &raw) {
  ASSERT_EQ(vosk_session_start_lan(seat.s, "127.0.0.1:0", ("127.0.0.1:" + std::to_string(raw.port)).c_str()), 0);
  vosk_os_resolve_sockaddr("127.0.0.1", vosk_session_local_port(seat.s), &raw.to);
  vosk_os_set_nonblocking(raw.fd);
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  raw.send(buf, seat.seat == 0 ? vosk_proto_encode_ready(buf, sizeof buf, VOSK_PROTO_MAGIC, kSession, 1)
                               : vosk_proto_encode_start(buf, sizeof buf, VOSK_PROTO_MAGIC, kSession, 0));
  for (int i = 0; i < 5000 && !vosk_session_is_running(seat.s); i++) {
    vosk_session_pump(seat.s);
    vosk_session_wait_recv(seat.s, 1);
  }
  ASSERT_TRUE(vosk_session_is_running(seat.s));
}

TEST(VoskSession, SeatsLearnEachOthersPlayModeFromTheirHellos) {
  Seat host, guest;
  make(&host, 2, 0, 3, 1);
  make(&guest, 2, 1);
  EXPECT_EQ(vosk_session_peer_rollback(host.s, 1), -1);
  ASSERT_EQ(vosk_session_start_lan(host.s, "127.0.0.1:0", nullptr), 0);
  ASSERT_EQ(vosk_session_start_lan(guest.s, "127.0.0.1:0", addr_of(host.s).c_str()), 0);
  run({&host, &guest}, 20000, 30);
  ASSERT_EQ(guest.published, 30u);
  // A seat that started running before any HELLO of the other came asks
  // for one until it is answered.
  for (int i = 0; i < 400 && (vosk_session_peer_rollback(host.s, 1) < 0 || vosk_session_peer_rollback(guest.s, 0) < 0);
       i++)
    run({&host, &guest}, 50);
  EXPECT_EQ(vosk_session_peer_rollback(host.s, 1), 0);
  EXPECT_EQ(vosk_session_peer_rollback(guest.s, 0), 1);
}

TEST(VoskSession, ASeatThatEndsFirstStaysUntilThePeerHoldsItsLastInputs) {
  // Half the datagrams lost each way: the last bundles of the seat that
  // ends are lost often, and only its lingering resends them.
  setenv("VOSK_SIM_LOSS_PCT", "50", 1);
  Seat host, guest;
  make(&host, 2, 0);
  make(&guest, 2, 1);
  ASSERT_EQ(vosk_session_start_lan(host.s, "127.0.0.1:0", nullptr), 0);
  ASSERT_EQ(vosk_session_start_lan(guest.s, "127.0.0.1:0", addr_of(host.s).c_str()), 0);
  // The simulator is made at a transport's first receive.
  vosk_session_pump(host.s);
  vosk_session_pump(guest.s);
  unsetenv("VOSK_SIM_LOSS_PCT");
  run({&host, &guest}, 20000, 30);
  ASSERT_EQ(host.published, 30u);
  // The guest goes on waiting for ticks past 30 while the host lingers.
  std::atomic<bool> stop{false};
  std::thread peer([&] {
    while (!stop) {
      vosk_session_pump(guest.s);
      vosk_session_try_admit(guest.s, vosk_session_sim_tick(guest.s));
      vosk_session_wait_recv(guest.s, 1);
    }
  });
  const int delivered = vosk_session_linger(host.s, 10000);
  stop = true;
  peer.join();
  EXPECT_EQ(delivered, 1);
  VoskInputSlot last{};
  uint32_t tip = 64;
  while (tip > 0 && vosk_session_peek_input(host.s, 0, tip, &last) != 1) tip--;
  EXPECT_GE(tip, 30u + 2) << "sampled through the last tick run and its delay";
  EXPECT_EQ(vosk_session_peek_remote_input(guest.s, 0, tip, &last), 1) << "the host's last input, tick " << tip;
  EXPECT_EQ(last.payload[0], 0);
}

// Host and guest on LAN, both played through `ticks` ticks.
void pair_to(Seat &host, Seat &guest, uint32_t ticks) {
  make(&host, 2, 0);
  make(&guest, 2, 1);
  ASSERT_EQ(vosk_session_start_lan(host.s, "127.0.0.1:0", nullptr), 0);
  ASSERT_EQ(vosk_session_start_lan(guest.s, "127.0.0.1:0", addr_of(host.s).c_str()), 0);
  run({&host, &guest}, 20000, ticks);
  ASSERT_EQ(host.published, ticks);
  ASSERT_EQ(guest.published, ticks);
}

TEST(VoskSession, AnEndingSeatStopsWaitingForAPeerThatFellSilent) {
  Seat host, guest;
  ASSERT_NO_FATAL_FAILURE(pair_to(host, guest, 30));
  // The guest vanishes without a goodbye; the host samples one more tick,
  // which nobody acknowledges.
  vosk_session_destroy(guest.s);
  guest.s = nullptr;
  vosk_session_try_admit(host.s, vosk_session_sim_tick(host.s));
  const uint64_t start = vosk_os_monotonic_ms();
  EXPECT_EQ(vosk_session_linger(host.s, 30000), 0);
  EXPECT_LT(vosk_os_monotonic_ms() - start, 20000u) << "a second of silence ends the wait, not the time-out";
}

// Pumps host alone (it waits at its next tick) until `until` says stop or
// ms pass; true when `until` said so.
template <typename F>
bool host_waits(Seat &host, uint64_t ms, F until) {
  const uint64_t end = vosk_os_monotonic_ms() + ms;
  while (vosk_os_monotonic_ms() < end) {
    vosk_session_pump(host.s);
    vosk_session_try_admit(host.s, vosk_session_sim_tick(host.s));
    if (until()) return true;
    vosk_session_wait_recv(host.s, 5);
  }
  return false;
}

// The guest stops pumping for twice the running silence rule (a long
// frame, a resimulation, a stall of its machine): its transport's thread
// still tells the host it lives, and the match goes on after.
TEST(VoskSession, APlayerThatStopsPumpingStillVouchesForItselfAndPlaysOn) {
  Seat host, guest;
  ASSERT_NO_FATAL_FAILURE(pair_to(host, guest, 30));
  const uint64_t quiet_from = vosk_os_monotonic_ms();
  const bool gone = host_waits(host, 3000, [&] { return vosk_session_peer_disconnected(host.s, 1500); });
  EXPECT_FALSE(gone) << "after " << vosk_os_monotonic_ms() - quiet_from << " ms";
  EXPECT_EQ(vosk_session_sim_tick(host.s), 30u) << "the host waited for the guest's inputs";
  run({&host, &guest}, 20000, 60);
  EXPECT_EQ(host.published, 60u);
  EXPECT_EQ(guest.published, 60u);
  EXPECT_EQ(host.digest, guest.digest);
  EXPECT_EQ(vosk_session_peer_gone_mask(host.s), 0u);
}

// The guest's process goes without a goodbye (its keepalive thread with
// it): the host's silence rule ends the match once the rule's time passed.
TEST(VoskSession, APlayerWhoseProcessIsGoneFallsSilentForTheRule) {
  Seat host, guest;
  ASSERT_NO_FATAL_FAILURE(pair_to(host, guest, 30));
  vosk_session_destroy(guest.s);
  guest.s = nullptr;
  const uint64_t gone_at = vosk_os_monotonic_ms();
  ASSERT_TRUE(host_waits(host, 20000, [&] { return vosk_session_peer_disconnected(host.s, 1500); }));
  EXPECT_GE(vosk_os_monotonic_ms() - gone_at, 1500u);
  EXPECT_FALSE(vosk_session_peer_gone(host.s, 1)) << "no goodbye came";
}

// The link simulator holds a player's inputs of a tick window while the
// player goes on sending, slowly, for longer than the silence after which
// a peer counts as gone: the held datagrams still show it alive. Once it
// falls silent, the window goes and the silence counts.
TEST(VoskSession, APlayerWhoseInputsTheLinkSimulatorHoldsIsStillHeard) {
  Seat host;
  make(&host, 2, 0);
  RawSocket guest(nullptr);
  setenv("VOSK_SIM_HOLD_TICKS", "5-1000", 1);
  run_toward_raw(host, guest);
  unsetenv("VOSK_SIM_HOLD_TICKS");
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  const auto pump_for = [&](uint64_t ms) {
    const uint64_t end = vosk_os_monotonic_ms() + ms;
    while (vosk_os_monotonic_ms() < end) {
      vosk_session_pump(host.s);
      vosk_session_wait_recv(host.s, 5);
    }
  };
  const uint64_t start = vosk_os_monotonic_ms();
  for (uint32_t tick = 5; vosk_os_monotonic_ms() - start < 2500; tick++) {
    VoskInputSlot e{};
    e.tick = tick;
    e.length = 1;
    e.valid = 1;
    guest.send(buf, vosk_proto_encode_input(buf, sizeof buf, VOSK_PROTO_MAGIC, kSession, 1, 0, 0, &e, 1));
    pump_for(300);
    ASSERT_FALSE(vosk_session_peer_disconnected(host.s, 1500)) << "tick " << tick;
  }
  VoskInputSlot got;
  EXPECT_EQ(vosk_session_peek_input(host.s, 1, 5, &got), 0) << "held, not dispatched";
  for (int i = 0; i < 120 && !vosk_session_peer_disconnected(host.s, 1500); i++) pump_for(50);
  EXPECT_TRUE(vosk_session_peer_disconnected(host.s, 1500));
  EXPECT_EQ(vosk_session_peek_input(host.s, 1, 5, &got), 1) << "delivered once the window went";
}

// Two players and two spectators through the server's input relay, each
// seat on its own thread, the players paced at a frame a tick: in lockstep,
// and as rollback seats do (each runs up to 8 ticks ahead of the other's
// inputs and admits nothing through the session, its final ticks are those
// whose inputs both rings hold; the session confirms those). A third of the
// datagrams toward the spectators are lost (their receive side's link simulator), and the
// spectators play nothing until both players have left: the players do not
// wait for them, and what the spectators miss (past the 128 ticks their
// rings take, every tick) they ask for and get from the relay's record.
TEST(VoskSession, SpectatorsFollowLockstepAndRollbackPlayersAndCatchUpFromTheRelayAfterTheyLeft) {
  constexpr uint32_t kTicks = 240;
  for (const bool rollback : {false, true}) {
    SCOPED_TRACE(rollback ? "rollback players" : "lockstep players");
    lobby::Relay relay(kSession, 4, 4);
    ASSERT_TRUE(relay.open("127.0.0.1:0"));
    const std::string at = "127.0.0.1:" + std::to_string(relay.port());
    Seat players[2], watchers[2];
    for (uint8_t i = 0; i < 2; i++) {
      make(&players[i], 2, i, 2, rollback ? 1 : 0);
      make(&watchers[i], 2, 2, 2, 0, uint8_t(2 + i));
    }
    for (Seat *p : {&players[0], &players[1], &watchers[0], &watchers[1]}) {
      p->limit = kTicks;
      ASSERT_EQ(vosk_session_start_lan(p->s, "127.0.0.1:0", at.c_str()), 0);
    }
    // The simulator is made at a transport's first receive.
    setenv("VOSK_SIM_LOSS_PCT", "33", 1);
    for (Seat &w : watchers) vosk_session_pump(w.s);
    unsetenv("VOSK_SIM_LOSS_PCT");

    std::atomic<bool> stop{false};
    std::atomic<int> playing{2};
    std::thread hub([&] {
      while (!stop) {
        relay.pump();
        vosk_os_poll_recv(relay.fd(), 1);
      }
    });
    uint64_t linger_ms[2] = {0, 0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; i++) {
      threads.emplace_back([&, i] {
        Seat &p = players[i];
        const uint64_t give_up = vosk_os_monotonic_ms() + 120000;
        uint64_t next = 0;
        uint32_t final_tick = 0;
        while (p.published < kTicks && vosk_os_monotonic_ms() < give_up) {
          vosk_session_pump(p.s);
          const uint32_t tick = vosk_session_sim_tick(p.s);
          if (!rollback) {
            if (vosk_os_monotonic_ms() >= next && vosk_session_try_admit(p.s, tick)) {
              vosk_session_advance(p.s);
              next = vosk_os_monotonic_ms() + 16;
            }
          } else {
            uint32_t tip = 0;
            const bool near = vosk_session_remote_tip(p.s, 1 - i, &tip) && tip + 8 >= tick;
            if (tick < kTicks && (near || tick < 8) && vosk_os_monotonic_ms() >= next &&
                vosk_session_prepare_local_tip(p.s, tick)) {
              vosk_session_advance(p.s);
              next = vosk_os_monotonic_ms() + 16;
            }
            VoskInputSlot in[2];
            while (vosk_session_peek_input(p.s, 0, final_tick, &in[0]) &&
                   vosk_session_peek_input(p.s, 1, final_tick, &in[1]))
              publish(final_tick++, in, 2, &p);
          }
          vosk_session_wait_recv(p.s, 1);
        }
        const uint64_t from = vosk_os_monotonic_ms();
        vosk_session_linger(p.s, 1000);
        linger_ms[i] = vosk_os_monotonic_ms() - from;
        vosk_session_send_bye(p.s);
        playing--;
      });
      threads.emplace_back([&, i] {
        Seat &w = watchers[i];
        const uint64_t give_up = vosk_os_monotonic_ms() + 120000;
        while (w.published < kTicks && vosk_os_monotonic_ms() < give_up) {
          vosk_session_pump(w.s);
          if (playing == 0 && vosk_session_try_admit(w.s, vosk_session_sim_tick(w.s))) vosk_session_advance(w.s);
          vosk_session_wait_recv(w.s, 1);
        }
      });
    }
    for (std::thread &t : threads) t.join();
    stop = true;
    hub.join();

    ASSERT_EQ(players[0].published, kTicks);
    ASSERT_EQ(players[1].published, kTicks);
    EXPECT_EQ(players[0].digest, players[1].digest);
    uint32_t asks = 0;
    for (int i = 0; i < 2; i++) {
      EXPECT_LT(linger_ms[i], 2000u) << "player " << i << " waited for the spectators";
      EXPECT_EQ(watchers[i].published, kTicks) << "spectator " << i;
      EXPECT_EQ(watchers[i].digest, players[0].digest) << "spectator " << i;
      EXPECT_EQ(vosk_session_input_desync(watchers[i].s, nullptr, nullptr, nullptr), 0);
      EXPECT_EQ(vosk_session_watch_lost(watchers[i].s), 0);
      VoskSessionStats st;
      vosk_session_get_stats(watchers[i].s, &st);
      asks += st.watch_asks;
    }
    EXPECT_GT(asks, 0u) << "nothing was lost on the way to the spectators";
  }
}

struct Bundle {
  uint32_t first, count, ack;  // first tick, entries, the tick written as acknowledged
};

// Every INPUT from `seat` that waits at `fd`.
std::vector<Bundle> bundles_from(int fd, uint8_t seat) {
  std::vector<Bundle> out;
  uint8_t d[VOSK_PROTO_MAX_DATAGRAM];
  VoskSockAddr from;
  int would_block = 0, n;
  auto m = std::make_unique<VoskMessage>();
  while ((n = vosk_os_recvfrom(fd, d, sizeof d, &from, &would_block)) > 0)
    if (vosk_proto_decode(d, (size_t)n, VOSK_PROTO_MAGIC, m.get()) == 0 && m->type == VOSK_MSG_INPUT && m->seat == seat)
      out.push_back({m->inputs[0].tick, m->input_count, m->ack_tick});
  return out;
}

// A running host (ticks 0..3 in its ring: delay 3, tick 0 sampled) hears,
// through its one peer, spectators' requests: it answers those that ask for
// a tick it holds, of this epoch, from a spectator seat, one row each for
// four spectators at most, with its inputs from the tick asked for.
TEST(VoskSession, APlayerAnswersSpectatorsFromItsRingWithinBounds) {
  Seat host;
  make(&host, 2, 0, 3);
  RawSocket peer(nullptr);
  ASSERT_NO_FATAL_FAILURE(run_toward_raw(host, peer));
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  EXPECT_FALSE(vosk_session_try_admit(host.s, 0));  // samples tick 3, waits for seat 1
  struct Case {
    uint8_t seat;
    uint16_t epoch;
    uint8_t flags;
    uint32_t tick;
    bool answered;
    const char *what;
  } cases[] = {
      {2, 0, VOSK_NACK_MISSING, 2, true, "ticks 2..3 held"},
      {3, 0, 0, 2, false, "a progress report asks for nothing"},
      {3, 1, VOSK_NACK_MISSING, 2, false, "another epoch"},
      {3, 0, VOSK_NACK_MISSING, 5, false, "past the tick after the tip"},
      {3, 0, VOSK_NACK_MISSING, 4, false, "the tick after the tip: nothing held yet"},
      {1, 0, VOSK_NACK_MISSING, 2, false, "a player's seat"},
      {4, 0, VOSK_NACK_MISSING, 1, true, "another spectator, at once"},
      {5, 0, VOSK_NACK_MISSING, 0, true, "the fourth spectator"},
      {6, 0, VOSK_NACK_MISSING, 0, false, "a fifth spectator has no row"},
  };
  bundles_from(peer.fd, 0);
  for (const Case &c : cases) {
    VoskSessionStats before, after;
    vosk_session_get_stats(host.s, &before);
    peer.send(buf, vosk_proto_encode_input_nack(buf, sizeof buf, VOSK_PROTO_MAGIC, kSession, c.seat, c.epoch, c.tick,
                                                c.flags));
    for (int i = 0; i < 1000 && !vosk_session_wait_recv(host.s, 1); i++) {}
    vosk_session_pump(host.s);
    vosk_session_get_stats(host.s, &after);
    EXPECT_EQ(after.watch_answers - before.watch_answers, c.answered ? 1u : 0u) << c.what;
    bool resent = false;
    for (const auto &b : bundles_from(peer.fd, 0)) resent = resent || (b.first == c.tick && b.count == 4 - c.tick);
    if (c.tick > 0) {  // the host's own bundles start at tick 0
      EXPECT_EQ(resent, c.answered) << c.what;
    }
  }
  // A spectator takes no part in the handshake: its READY is answered with
  // START, as a player's is once the match runs.
  peer.send(buf, vosk_proto_encode_ready(buf, sizeof buf, VOSK_PROTO_MAGIC, kSession, 3));
  for (int i = 0; i < 1000 && !vosk_session_wait_recv(host.s, 1); i++) {}
  vosk_session_pump(host.s);
  bool started = false;
  for (int i = 0; i < 50 && !started; i++) {
    uint8_t d[VOSK_PROTO_MAX_DATAGRAM];
    VoskSockAddr from;
    int would_block = 0;
    const int n = vosk_os_recvfrom(peer.fd, d, sizeof d, &from, &would_block);
    VoskMessage m;
    if (n > 0) started = vosk_proto_decode(d, (size_t)n, VOSK_PROTO_MAGIC, &m) == 0 && m.type == VOSK_MSG_START;
    else break;
  }
  EXPECT_TRUE(started);
  peer.send(buf, vosk_proto_encode_bye(buf, sizeof buf, VOSK_PROTO_MAGIC, kSession, 2));
  for (int i = 0; i < 1000 && !vosk_session_wait_recv(host.s, 1); i++) {}
  vosk_session_pump(host.s);
  EXPECT_EQ(vosk_session_peer_disconnected(host.s, 0), false) << "a spectator's BYE is not a player's";
}

// A spectator waiting for tick 0 gives up after 5 s when the players have
// left it behind: they went quiet, or their inputs run 128 ticks and more
// past it (nobody holds its tick any more). Players that wait themselves
// (their inputs end a few ticks past it) keep it waiting. The raw socket
// stands for both players.
TEST(VoskSession, ASpectatorLeftBehindGivesUpAndOneWhosePlayersWaitDoesNot) {
  struct Case {
    int sent_from;  // the first tick of the players' inputs, -1 for none
    bool lost;
    const char *what;
  } const cases[] = {
      {-1, true, "the players went quiet"},
      {200, true, "the players are 200 ticks ahead"},
      {3, false, "the players wait at tick 3"},
  };
  constexpr int kCases = sizeof cases / sizeof cases[0];
  Seat w[kCases];
  std::unique_ptr<RawSocket> players[kCases];
  for (int i = 0; i < kCases; i++) {
    make(&w[i], 2, 2, 2, 0, 2);
    players[i] = std::make_unique<RawSocket>(nullptr);
    ASSERT_NO_FATAL_FAILURE(run_toward_raw(w[i], *players[i]));
  }
  // The cases wait side by side, each on its own thread.
  uint64_t waited[kCases] = {};
  std::vector<std::thread> threads;
  for (int i = 0; i < kCases; i++)
    threads.emplace_back([&, i] {
      uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
      const uint64_t start = vosk_os_monotonic_ms();
      uint64_t sent = 0;
      // One that gives up does so soon after 5 s; one that does not is
      // watched 1.5 s past that.
      const uint64_t limit = cases[i].lost ? 30000 : 6500;
      while (vosk_os_monotonic_ms() - start < limit && !vosk_session_watch_lost(w[i].s)) {
        if (cases[i].sent_from >= 0 && vosk_os_monotonic_ms() - sent >= 50) {
          for (uint8_t seat = 0; seat < 2; seat++) {
            VoskInputSlot in[3]{};
            for (uint32_t k = 0; k < 3; k++) in[k] = {uint32_t(cases[i].sent_from) + k, 2, {seat, 1}, 1};
            players[i]->send(buf,
                             vosk_proto_encode_input(buf, sizeof buf, VOSK_PROTO_MAGIC, kSession, seat, 0, 0, in, 3));
          }
          sent = vosk_os_monotonic_ms();
        }
        vosk_session_pump(w[i].s);
        EXPECT_FALSE(vosk_session_try_admit(w[i].s, 0));
        vosk_session_wait_recv(w[i].s, 5);
      }
      waited[i] = vosk_os_monotonic_ms() - start;
    });
  for (std::thread &t : threads) t.join();
  for (int i = 0; i < kCases; i++) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(vosk_session_watch_lost(w[i].s), cases[i].lost ? 1 : 0);
    EXPECT_GE(waited[i], 5000u) << "it gave up before waiting 5 s";
  }
}

// A spectator that waits long for a tick asks less and less often: from
// 20 ms into the wait, again after half the time waited (200 ms at most),
// about 13 asks in 2 s (asks at 20, 40, 80, 160, 320 ms, then every 200 ms),
// where one every 20 ms would be about 100. The raw socket stands for the
// players, which send nothing.
TEST(VoskSession, ASpectatorThatWaitsLongAsksLessOften) {
  Seat w;
  make(&w, 2, 2, 2, 0, 2);
  RawSocket players(nullptr);
  ASSERT_NO_FATAL_FAILURE(run_toward_raw(w, players));
  auto m = std::make_unique<VoskMessage>();
  uint8_t d[VOSK_PROTO_MAX_DATAGRAM];
  int asks = 0;
  const uint64_t start = vosk_os_monotonic_ms();
  while (vosk_os_monotonic_ms() - start < 2000) {
    EXPECT_FALSE(vosk_session_try_admit(w.s, 0));
    vosk_session_pump(w.s);
    VoskSockAddr from;
    int would_block = 0, n;
    while ((n = vosk_os_recvfrom(players.fd, d, sizeof d, &from, &would_block)) > 0)
      if (vosk_proto_decode(d, (size_t)n, VOSK_PROTO_MAGIC, m.get()) == 0 && m->type == VOSK_MSG_INPUT_NACK &&
          (m->nack_flags & VOSK_NACK_MISSING))
        asks++;
    vosk_session_wait_recv(w.s, 5);
  }
  EXPECT_GE(asks, 3);
  EXPECT_LE(asks, 25);
}

// FNV-1a over the tick (little endian), then each seat's length, a zero
// and its payload: the hash every seat confirms for a tick.
uint32_t tick_hash(uint32_t tick, const VoskInputSlot *in, int seats) {
  uint32_t h = 0x811C9DC5u;
  auto eat = [&h](uint8_t b) { h = (h ^ b) * 16777619u; };
  for (int i = 0; i < 4; i++) eat((uint8_t)(tick >> (8 * i)));
  for (int seat = 0; seat < seats; seat++) {
    eat((uint8_t)in[seat].length);
    eat(0);
    for (int i = 0; i < in[seat].length; i++) eat(in[seat].payload[i]);
  }
  return h;
}

// A spectator checks the players' confirms against its own hash but sends
// no confirm of its own: everything it sends toward the players is its
// READY, HELLO and catch-up reports. The raw socket stands for both players.
TEST(VoskSession, ASpectatorChecksThePlayersConfirmsAndSendsNone) {
  constexpr uint32_t kTicks = 24;
  struct Case {
    uint32_t wrong_at;  // the tick whose confirm from seat 1 carries a wrong hash
    uint32_t played;
    bool desync;
  } const cases[] = {
      {UINT32_MAX, kTicks, false},
      // Admitting tick 5 confirms up to 5 + delay 2 and finds the wrong
      // hash; tick 5 agrees and plays, tick 6 does not.
      {7, 6, true},
  };
  for (const Case &c : cases) {
    Seat w;
    make(&w, 2, 2, 2, 0, 2);
    RawSocket players(nullptr);
    ASSERT_NO_FATAL_FAILURE(run_toward_raw(w, players));
    uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
    for (uint32_t t = 0; t < kTicks + 4; t++) {
      VoskInputSlot in[2]{};
      for (uint8_t seat = 0; seat < 2; seat++) {
        in[seat] = {t, 2, {seat, (uint8_t)(t * 7)}, 1};
        players.send(buf, vosk_proto_encode_input(buf, sizeof buf, VOSK_PROTO_MAGIC, kSession, seat, 0, t, &in[seat], 1));
      }
      const uint32_t hash = tick_hash(t, in, 2);
      for (uint8_t seat = 0; seat < 2; seat++)
        players.send(buf, vosk_proto_encode_input_confirm(buf, sizeof buf, VOSK_PROTO_MAGIC, kSession, seat, 0, t,
                                                          seat == 1 && t == c.wrong_at ? hash ^ 1u : hash));
    }
    while (vosk_session_wait_recv(w.s, 0)) vosk_session_pump(w.s);  // everything sent is held
    for (int i = 0; i < 2000 && w.published < kTicks; i++) {
      vosk_session_wait_recv(w.s, 1);
      vosk_session_pump(w.s);
      if (vosk_session_try_admit(w.s, vosk_session_sim_tick(w.s)) && w.published <= kTicks) vosk_session_advance(w.s);
      if (c.desync && vosk_session_input_desync(w.s, nullptr, nullptr, nullptr)) break;
    }
    EXPECT_EQ(w.published, c.played);
    uint32_t at = 0;
    EXPECT_EQ(vosk_session_input_desync(w.s, &at, nullptr, nullptr), c.desync ? 1 : 0);
    if (c.desync) {
      EXPECT_EQ(at, c.wrong_at);
    }
    uint32_t sent = 0, confirms = 0;
    uint8_t d[VOSK_PROTO_MAX_DATAGRAM];
    VoskSockAddr from;
    int would_block = 0, n;
    auto m = std::make_unique<VoskMessage>();
    while ((n = vosk_os_recvfrom(players.fd, d, sizeof d, &from, &would_block)) > 0) {
      if (vosk_proto_decode(d, (size_t)n, VOSK_PROTO_MAGIC, m.get()) != 0) continue;
      sent++;
      if (m->type == VOSK_MSG_INPUT_CONFIRM) confirms++;
    }
    EXPECT_GT(sent, 0u);
    EXPECT_EQ(confirms, 0u) << "players drop a spectator's confirms";
  }
}

// The mode byte of the next HELLO that reaches `fd`, -1 when none comes.
int next_hello_mode(int fd, int timeout_ms, VoskSession *pumped) {
  const uint64_t end = vosk_os_monotonic_ms() + (uint64_t)timeout_ms;
  while (vosk_os_monotonic_ms() < end) {
    vosk_session_pump(pumped);
    uint8_t d[VOSK_PROTO_MAX_DATAGRAM];
    VoskSockAddr from;
    int would_block = 0;
    const int n = vosk_os_recvfrom(fd, d, sizeof d, &from, &would_block);
    VoskMessage m;
    if (n > 0 && vosk_proto_decode(d, (size_t)n, VOSK_PROTO_MAGIC, &m) == 0 && m.type == VOSK_MSG_HELLO)
      return m.hello_mode;
    if (n <= 0) vosk_os_poll_recv(fd, 1);
  }
  return -1;
}

TEST(VoskSession, ARunningSeatThatMissedAHelloAsksForOneAndIsAnswered) {
  // Seat 1 (a raw socket) readies without a HELLO: the host runs without
  // knowing its mode and keeps asking; a HELLO that asks is answered.
  Seat host;
  make(&host, 2, 0, 3, 1);
  RawSocket seat1(nullptr);
  ASSERT_NO_FATAL_FAILURE(run_toward_raw(host, seat1));
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  EXPECT_EQ(vosk_session_peer_rollback(host.s, 1), -1);
  int mode = -1;
  for (int i = 0; i < 20 && (mode < 0 || !(mode & VOSK_HELLO_ANSWER_ME)); i++) mode = next_hello_mode(seat1.fd, 500, host.s);
  EXPECT_EQ(mode, int(VOSK_HELLO_ROLLBACK | VOSK_HELLO_ANSWER_ME));
  // Seat 1 asks (again, as a running seat does every 250 ms): the host heard
  // it now, and its answer asks for nothing more.
  mode = -1;
  for (int i = 0; i < 20 && (mode < 0 || (mode & VOSK_HELLO_ANSWER_ME)); i++) {
    seat1.send(buf, vosk_proto_encode_hello_mode(buf, sizeof buf, VOSK_PROTO_MAGIC, kSession, 1, 2, 3,
                                                 VOSK_HELLO_ANSWER_ME));
    mode = next_hello_mode(seat1.fd, 300, host.s);
  }
  EXPECT_EQ(mode, int(VOSK_HELLO_ROLLBACK));
  EXPECT_EQ(vosk_session_peer_rollback(host.s, 1), 0);
}

TEST(VoskSession, CreationRefusesBadConfigurations) {
  Seat p;
  VoskSessionConfig cfg{};
  cfg.seats = 9;
  VoskSessionCallbacks cb{sample, publish, nullptr, nullptr, &p};
  EXPECT_EQ(vosk_session_create(&cfg, &cb), nullptr);
  cfg.seats = 2;
  cfg.local_seat = 3;
  EXPECT_EQ(vosk_session_create(&cfg, &cb), nullptr);
  cfg.local_seat = 0;
  cb.publish = nullptr;
  EXPECT_EQ(vosk_session_create(&cfg, &cb), nullptr);
  cb.publish = publish;
  VoskSession *a = vosk_session_create(&cfg, &cb);
  VoskSession *b = vosk_session_create(&cfg, &cb);
  ASSERT_TRUE(a && b);
  EXPECT_NE(vosk_session_id(a), 0u);  // drawn, not a guessable default
  EXPECT_NE(vosk_session_id(a), vosk_session_id(b));
  vosk_session_destroy(a);
  vosk_session_destroy(b);
}

TEST(VoskSession, TwoSeatsAgreeOnEveryAdmittedTick) {
  Seat host, guest;
  make(&host, 2, 0);
  make(&guest, 2, 1);
  ASSERT_EQ(vosk_session_start_lan(host.s, "127.0.0.1:0", nullptr), 0);
  ASSERT_EQ(vosk_session_start_lan(guest.s, "127.0.0.1:0", addr_of(host.s).c_str()), 0);
  run({&host, &guest}, 20000, 400);
  ASSERT_EQ(host.published, 400u);
  ASSERT_EQ(guest.published, 400u);
  EXPECT_EQ(host.digest, guest.digest);
  VoskInputSlot slot;
  ASSERT_EQ(vosk_session_peek_remote_input(host.s, 1, 390, &slot), 1);
  EXPECT_EQ(slot.payload[0], 1);
  EXPECT_EQ(slot.payload[1], (uint8_t)((390 - 3) * 13));  // sampled delay ticks ahead
  EXPECT_EQ(vosk_session_input_desync(host.s, nullptr, nullptr, nullptr), 0);
  VoskSessionStats st;
  vosk_session_get_stats(host.s, &st);
  EXPECT_GE(st.admit_ok, 400u);  // a seat that is done goes on admitting its last tick for the others
  EXPECT_STREQ(st.ice_path, "lan");
  EXPECT_FALSE(vosk_session_peer_disconnected(host.s, 1500));
  ASSERT_EQ(vosk_session_send_bye(guest.s), 0);
  run({&host}, 50);
  EXPECT_TRUE(vosk_session_peer_gone(host.s, 1));
  EXPECT_EQ(vosk_session_peer_gone_mask(host.s), 2u);
  EXPECT_TRUE(vosk_session_peer_disconnected(host.s, 1500));
}

// Pumps `seat` until it has dropped as another epoch's at least as many
// INPUTs as `from` has sent since `sends` (at most 5 s).
void drop_sent_since(Seat &seat, Seat &from, uint32_t sends) {
  VoskSessionStats st{}, rx{};
  vosk_session_get_stats(from.s, &st);
  vosk_session_get_stats(seat.s, &rx);
  const uint32_t want = rx.rx_replayed + (st.input_sends - sends);
  for (int i = 0; i < 5000 && rx.rx_replayed < want; i++) {
    vosk_session_wait_recv(seat.s, 1);
    vosk_session_pump(seat.s);
    vosk_session_get_stats(seat.s, &rx);
  }
  ASSERT_GE(rx.rx_replayed, want);
}

// After both seats restart the timeline (a synchronised load), every
// datagram that carried the host's tick 0 is lost: here they reach the guest
// while it still plays the old timeline. The host's later bundles bring
// ticks 1..3 and the host waits at tick 2 for the guest; the guest, holding
// 1..3 but not 0, must not acknowledge them, so that tick 0 is sent again.
TEST(VoskSession, AFirstTickLostBehindLaterOnesAfterAResyncIsSentAgain) {
  Seat host, guest;
  make(&host, 2, 0, 1);
  make(&guest, 2, 1, 1);
  ASSERT_EQ(vosk_session_start_lan(host.s, "127.0.0.1:0", nullptr), 0);
  ASSERT_EQ(vosk_session_start_lan(guest.s, "127.0.0.1:0", addr_of(host.s).c_str()), 0);
  run({&host, &guest}, 20000, 30);
  ASSERT_EQ(guest.published, 30u);
  const uint8_t idle[2] = {9, 9};
  VoskSessionStats st{};
  vosk_session_get_stats(host.s, &st);
  vosk_session_hard_resync(host.s);
  vosk_session_prime_delay_inputs(host.s, idle, 2);  // tick 0
  ASSERT_EQ(vosk_session_prepare_local_tip(host.s, 0), 1);
  vosk_session_advance(host.s);
  ASSERT_EQ(vosk_session_prepare_local_tip(host.s, 1), 1);  // ticks 0..2
  ASSERT_NO_FATAL_FAILURE(drop_sent_since(guest, host, st.input_sends));
  vosk_session_hard_resync(guest.s);
  vosk_session_prime_delay_inputs(guest.s, idle, 2);
  vosk_session_advance(host.s);
  ASSERT_EQ(vosk_session_prepare_local_tip(host.s, 2), 1);  // ticks 1..3
  VoskInputSlot slot{};
  const uint64_t end = vosk_os_monotonic_ms() + 10000;
  while (vosk_os_monotonic_ms() < end && vosk_session_sim_tick(guest.s) == 0) {
    vosk_session_pump(host.s);
    vosk_session_try_admit(host.s, vosk_session_sim_tick(host.s));
    vosk_session_pump(guest.s);
    if (vosk_session_try_admit(guest.s, 0)) vosk_session_advance(guest.s);
    vosk_session_wait_recv(guest.s, 1);
  }
  EXPECT_EQ(vosk_session_peek_remote_input(guest.s, 0, 3, &slot), 1) << "the host's later ticks arrived";
  ASSERT_EQ(vosk_session_peek_remote_input(guest.s, 0, 0, &slot), 1) << "the host's tick 0 never came again";
  EXPECT_EQ(slot.payload[0], 9);
  EXPECT_EQ(vosk_session_sim_tick(guest.s), 1u) << "the guest admits tick 0";
}

// What a running guest writes as acknowledged into its bundles while the
// host's inputs arrive with holes: the newest tick below which it misses
// none, 0 while it lacks tick 0 itself. The raw socket plays the host.
TEST(VoskSession, ASeatAcknowledgesOnlyTheInputsItHoldsWithoutAGap) {
  Seat guest;
  make(&guest, 2, 1, 1);
  RawSocket host(nullptr);
  ASSERT_NO_FATAL_FAILURE(run_toward_raw(guest, host));
  struct Case {
    std::vector<uint32_t> ticks;
    uint32_t ack;
    const char *what;
  } cases[] = {
      {{1, 2, 3}, 0, "tick 0 missing behind 1..3"},
      {{0}, 3, "tick 0 closes the gap"},
      {{5, 6}, 3, "tick 4 missing"},
      {{4}, 6, "tick 4 closes it"},
      {{7}, 7, "no gap"},
  };
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  for (const Case &c : cases) {
    std::vector<VoskInputSlot> in;
    for (uint32_t t : c.ticks) {
      VoskInputSlot e{};
      e.tick = t;
      e.length = 2;
      e.valid = 1;
      in.push_back(e);
    }
    host.send(buf, vosk_proto_encode_input(buf, sizeof buf, VOSK_PROTO_MAGIC, kSession, 0, 0, 0, in.data(),
                                           uint32_t(in.size())));
    VoskInputSlot slot{};
    for (int i = 0; i < 5000 && !vosk_session_peek_remote_input(guest.s, 0, c.ticks.back(), &slot); i++) {
      vosk_session_wait_recv(guest.s, 1);
      vosk_session_pump(guest.s);
    }
    ASSERT_EQ(vosk_session_peek_remote_input(guest.s, 0, c.ticks.back(), &slot), 1) << c.what;
    // The guest waits at tick 0 and repeats its bundle: the next one
    // carries what it holds now.
    bundles_from(host.fd, 1);
    std::vector<Bundle> sent;
    for (int i = 0; i < 5000 && sent.empty(); i++) {
      vosk_session_try_admit(guest.s, 0);
      sent = bundles_from(host.fd, 1);
      if (sent.empty()) vosk_session_wait_recv(guest.s, 1);
    }
    ASSERT_FALSE(sent.empty()) << c.what;
    EXPECT_EQ(sent.back().ack, c.ack) << c.what;
  }
}

TEST(VoskSession, StateBlobArrivesWholeAndBoundsAreKept) {
  Seat host, guest;
  make(&host, 2, 0);
  make(&guest, 2, 1);
  ASSERT_EQ(vosk_session_start_lan(host.s, "127.0.0.1:0", nullptr), 0);
  ASSERT_EQ(vosk_session_start_lan(guest.s, "127.0.0.1:0", addr_of(host.s).c_str()), 0);
  run({&host, &guest}, 10000, 10);
  std::vector<uint8_t> blob(300001);
  for (size_t i = 0; i < blob.size(); i++) blob[i] = (uint8_t)(i * 31 + (i >> 9));
  EXPECT_EQ(vosk_session_state_begin(host.s, 2, 0, blob.data(), VOSK_STATE_MAX_BYTES + 1), -1);
  EXPECT_EQ(vosk_session_state_begin(host.s, 5, 0, blob.data(), 10), -1);   // uploads go to the host
  EXPECT_EQ(vosk_session_state_begin(guest.s, 2, 0, blob.data(), 10), -1);  // host kinds from a guest
  ASSERT_EQ(vosk_session_state_begin(host.s, 2, 7, blob.data(), (uint32_t)blob.size()), 0);
  const void *data = nullptr;
  uint64_t size = 0;
  uint8_t kind = 0, slot = 0;
  const uint64_t end = vosk_os_monotonic_ms() + 20000;
  while (!vosk_session_state_take_ready(guest.s, &kind, &slot, &data, &size) && vosk_os_monotonic_ms() < end) {
    vosk_session_pump(host.s);
    vosk_session_pump(guest.s);
    EXPECT_FALSE(vosk_session_try_admit(guest.s, vosk_session_sim_tick(guest.s)));  // held while the blob moves
    vosk_session_wait_recv(guest.s, 1);
  }
  ASSERT_EQ(size, blob.size());
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(slot, 7);
  EXPECT_EQ(memcmp(data, blob.data(), blob.size()), 0);
  vosk_session_state_finish(guest.s, 0);
  const uint64_t end2 = vosk_os_monotonic_ms() + 5000;
  while (vosk_session_state_busy(host.s) && vosk_os_monotonic_ms() < end2) {
    vosk_session_pump(guest.s);
    vosk_session_pump(host.s);
    vosk_session_wait_recv(host.s, 1);
  }
  EXPECT_FALSE(vosk_session_state_busy(host.s));
  vosk_session_state_finish(host.s, 0);
  run({&host, &guest}, 10000, 40);
  EXPECT_EQ(host.published, 40u);
  EXPECT_EQ(guest.published, 40u);
}

// A seat's clock runs `skip` milliseconds ahead once the test moves it.
uint64_t skip = 0;
uint64_t skewed_now(void *) { return vosk_os_monotonic_ms() + skip; }

// A host and a guest with the skewed clock, ten ticks into their match, and
// the host's probe of a blob the guest does not hold, answered "miss" and
// taken by the host.
struct LostTransfer : ::testing::Test {
  void SetUp() override {
    connect();
    offer(0);
  }
  void connect() {
    skip = 0;
    for (uint8_t seat = 0; seat < 2; seat++) {
      Seat *p = seat ? &guest : &host;
      VoskSessionConfig cfg{};
      cfg.seats = 2;
      cfg.local_seat = seat;
      cfg.input_delay = 3;
      cfg.redundancy = 3;
      cfg.session_id = kSession;
      cfg.magic = VOSK_PROTO_MAGIC;
      VoskSessionCallbacks cb{sample, publish, skewed_now, nullptr, p};
      p->seat = seat;
      p->s = vosk_session_create(&cfg, &cb);
      ASSERT_NE(p->s, nullptr);
    }
    ASSERT_EQ(vosk_session_start_lan(host.s, "127.0.0.1:0", nullptr), 0);
    ASSERT_EQ(vosk_session_start_lan(guest.s, "127.0.0.1:0", addr_of(host.s).c_str()), 0);
    run({&host, &guest}, 10000, 10);
    ASSERT_EQ(guest.published, 10u);
  }
  // The host offers a blob; the guest answers `holds`; the host has every
  // answer.
  void offer(int holds) {
    ASSERT_EQ(vosk_session_state_probe(host.s, 3, 0x2A, 4096, 0x1234u), 0);
    uint8_t kind = 0, slot = 0;
    uint32_t size = 0, sum = 0, all = 1;
    const uint64_t end = vosk_os_monotonic_ms() + 10000;
    while (!vosk_session_state_probe_pending(guest.s, &kind, &slot, &size, &sum) && vosk_os_monotonic_ms() < end) {
      vosk_session_pump(host.s);
      vosk_session_pump(guest.s);
      vosk_session_wait_recv(guest.s, 1);
    }
    ASSERT_EQ(kind, 3);
    ASSERT_EQ(slot, 0x2A);
    ASSERT_EQ(vosk_session_state_probe_reply(guest.s, holds), 0);
    while (!vosk_session_state_probe_take_reply(host.s, &all) && vosk_os_monotonic_ms() < end) {
      vosk_session_pump(guest.s);
      vosk_session_pump(host.s);
      vosk_session_wait_recv(host.s, 1);
    }
    ASSERT_EQ(all, uint32_t(holds));
  }
  // `seat` waits (no admission, no lapse); past the wait its probe is
  // dropped with `line`, reported once, and the match goes on.
  void expect_lapse(Seat &seat, const char *line) {
    for (int i = 0; i < 20; i++) {
      vosk_session_pump(seat.s);
      EXPECT_FALSE(vosk_session_try_admit(seat.s, vosk_session_sim_tick(seat.s)));
    }
    uint8_t kind = 0, slot = 0;
    EXPECT_EQ(vosk_session_state_probe_lapsed(seat.s, &kind, &slot), 0);
    skip = VOSK_PROBE_MISS_WAIT_MS;
    testing::internal::CaptureStderr();
    vosk_session_pump(seat.s);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(vosk_session_state_probe_lapsed(seat.s, &kind, &slot), 1);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(slot, 0x2A);
    EXPECT_EQ(vosk_session_state_probe_lapsed(seat.s, &kind, &slot), 0);
    run({&host, &guest}, 10000, 40);
    EXPECT_EQ(host.published, 40u);
    EXPECT_EQ(guest.published, 40u);
  }
  Seat host, guest;
};

TEST_F(LostTransfer, TheGuestStopsWaitingForATransferAfterItsMiss) {
  vosk_session_state_probe_finish(host.s);  // the host gives the exchange up: nothing is sent
  expect_lapse(guest, "vosk_state: probe kind=3 slot=42 answered miss \xE2\x80\x94 no transfer after ");
}

TEST_F(LostTransfer, AHostThatNeverFinishesItsAnsweredProbeStopsHoldingItself) {
  // The guest is released first; the host never finishes nor transfers.
  skip = VOSK_PROBE_MISS_WAIT_MS;
  vosk_session_pump(guest.s);
  skip = 0;
  expect_lapse(host, "vosk_state: probe kind=3 slot=42 answered by every seat \xE2\x80\x94 not finished after ");
}

// The same probe, held by the guest.
struct HeldEverywhere : LostTransfer {
  void SetUp() override {
    connect();
    offer(1);
  }
};

TEST_F(HeldEverywhere, AProbeEverySeatAnsweredHitStopsHoldingTheHostAtTheLastAnswer) {
  // Nothing follows such a probe: with the host's clock unmoved, its next
  // tick (the guest's input of it is in) is admitted at once, before the
  // host finishes the probe, and the probe never lapses.
  const uint32_t tick = vosk_session_sim_tick(host.s);
  EXPECT_TRUE(vosk_session_try_admit(host.s, tick));
  uint32_t all = 0;
  EXPECT_EQ(vosk_session_state_probe_take_reply(host.s, &all), 1);  // still there for its owner
  EXPECT_EQ(all, 1u);
  skip = VOSK_PROBE_MISS_WAIT_MS;
  testing::internal::CaptureStderr();
  vosk_session_pump(host.s);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("vosk_state: probe"), std::string::npos) << err;
  uint8_t kind = 0, slot = 0;
  EXPECT_EQ(vosk_session_state_probe_lapsed(host.s, &kind, &slot), 0);
  vosk_session_state_probe_finish(host.s);
  skip = 0;
  run({&host, &guest}, 10000, 40);
  EXPECT_EQ(host.published, 40u);
  EXPECT_EQ(guest.published, 40u);
}

TEST(VoskSession, EpisodeControlQueueDropsWhenFull) {
  Seat host, guest;
  make(&host, 2, 0);
  make(&guest, 2, 1);
  ASSERT_EQ(vosk_session_start_lan(host.s, "127.0.0.1:0", nullptr), 0);
  ASSERT_EQ(vosk_session_start_lan(guest.s, "127.0.0.1:0", addr_of(host.s).c_str()), 0);
  run({&host, &guest}, 10000, 5);
  for (uint32_t i = 0; i < 33; i++) ASSERT_EQ(vosk_session_send_rb_sync(guest.s, i, 1, 2, 3, 0, 1, 0), 0);
  VoskInputFrame rows[3] = {};
  rows[2].buttons = 0x1234;
  ASSERT_EQ(vosk_session_send_rb_seal_rows(guest.s, 1, 100, 120, 0, 10, rows, 3), 0);
  run({&host}, 100);
  uint32_t epoch = 0, n = 0;
  while (vosk_session_take_rb_sync(host.s, &epoch, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) n++;
  EXPECT_EQ(n, 32u);
  EXPECT_EQ(epoch, 31u);
  EXPECT_EQ(vosk_session_rb_ctrl_dropped(host.s), 1u);
  EXPECT_EQ(vosk_session_rb_last_take_from(host.s), 1);
  VoskInputFrame got[24];
  uint16_t count = 0;
  ASSERT_EQ(vosk_session_take_rb_seal_rows(host.s, nullptr, nullptr, nullptr, nullptr, nullptr, got, &count), 1);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(got[0].tick, 10u);
  EXPECT_EQ(got[2].tick, 12u);
  EXPECT_EQ(got[2].buttons, 0x1234);
}

// A spectator runs no rollback episodes: the players' episode control is
// not queued (nothing fills its queue), their frame commits are.
TEST(VoskSession, ASpectatorQueuesThePlayersFrameCommitsButNoEpisodeControl) {
  Seat w;
  make(&w, 2, 2, 2, 0, 2);
  RawSocket players(nullptr);
  ASSERT_NO_FATAL_FAILURE(run_toward_raw(w, players));
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  for (uint32_t i = 0; i < 40; i++)
    players.send(buf, vosk_proto_encode_rb_sync(buf, sizeof buf, VOSK_PROTO_MAGIC, kSession, 1, i, 1, 2, 3, 0, 1, 0));
  players.send(buf, vosk_proto_encode_rb_frame_commit(buf, sizeof buf, VOSK_PROTO_MAGIC, kSession, 0, 7, 0xC0DEu));
  uint32_t tick = 0, digest = 0;
  for (int i = 0; i < 2000 && !vosk_session_take_rb_frame_commit(w.s, &tick, &digest); i++) {
    vosk_session_wait_recv(w.s, 1);
    vosk_session_pump(w.s);
  }
  EXPECT_EQ(tick, 7u);
  EXPECT_EQ(digest, 0xC0DEu);
  EXPECT_FALSE(vosk_session_take_rb_sync(w.s, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(vosk_session_rb_ctrl_dropped(w.s), 0u);
}

// A hub of three seats; seat 2 is played by a raw socket so that the test
// can send exactly the datagrams it wants.
TEST(VoskSession, HostileDatagramsAreDroppedAndCounted) {
  Seat host, guest;
  make(&host, 3, 0);
  make(&guest, 3, 1);
  ASSERT_EQ(vosk_session_start_lan_hub(host.s, "127.0.0.1:0"), 0);
  ASSERT_EQ(vosk_session_start_lan(guest.s, "127.0.0.1:0", addr_of(host.s).c_str()), 0);
  run({&host, &guest}, 300);
  RawSocket seat2(host.s), intruder(host.s);
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM + 200];
  const uint32_t magic = VOSK_PROTO_MAGIC;
  seat2.send(buf, vosk_proto_encode_hello(buf, sizeof buf, magic, kSession, 2, 3, 3));
  run({&host, &guest}, 50);
  // Its part done, the guest goes: once quiet it would vouch for itself
  // and add to the host's counts below.
  vosk_session_destroy(guest.s);
  guest.s = nullptr;
  VoskInputSlot e[3] = {};
  for (int i = 0; i < 3; i++) {
    e[i].tick = 5 + (uint32_t)i;
    e[i].length = 1;
    e[i].payload[0] = 0xA0;
  }
  const uint32_t acks[3] = {0, 0, 0};
  const int input = vosk_proto_encode_input_acks(buf, sizeof buf, magic, kSession, 2, 0, 0, e, 3, acks, 3);
  seat2.send(buf, input);
  run({&host}, 30);
  VoskInputSlot got;
  ASSERT_EQ(vosk_session_peek_input(host.s, 2, 6, &got), 1);
  EXPECT_EQ(got.payload[0], 0xA0);

  VoskSessionStats before, after;
  auto delta = [&](auto send, uint32_t VoskSessionStats::*field, const char *what) {
    vosk_session_get_stats(host.s, &before);
    send();
    run({&host}, 30);
    vosk_session_get_stats(host.s, &after);
    EXPECT_EQ(after.*field - before.*field, field == &VoskSessionStats::rx_replayed ? 3u : 1u) << what;
    EXPECT_EQ(after.pkts_rx, before.pkts_rx + (field == &VoskSessionStats::rx_replayed ? 1u : 0u)) << what;
  };
  delta([&] { seat2.send(buf, input); }, &VoskSessionStats::rx_replayed, "replayed");
  e[0].payload[0] = 0xBB;
  delta([&] { seat2.send(buf, vosk_proto_encode_input_acks(buf, sizeof buf, magic, kSession, 2, 0, 0, e, 3, acks, 3)); },
        &VoskSessionStats::rx_replayed, "replayed with other payload");
  delta([&] { intruder.send(buf, vosk_proto_encode_bye(buf, sizeof buf, magic, kSession, 2)); },
        &VoskSessionStats::rx_spoofed, "BYE for a taken seat from another port");
  delta([&] { intruder.send(buf, vosk_proto_encode_hello(buf, sizeof buf, magic, kSession, 1, 3, 3)); },
        &VoskSessionStats::rx_spoofed, "HELLO for a taken seat from another port");
  e[0].tick = 9;
  delta([&] { intruder.send(buf, vosk_proto_encode_input_acks(buf, sizeof buf, magic, kSession, 2, 0, 0, e, 1, acks, 3)); },
        &VoskSessionStats::rx_spoofed, "INPUT for a taken seat from another port");
  delta([&] { intruder.send(buf, vosk_proto_encode_delay_sync(buf, sizeof buf, magic, kSession, 9, 1)); },
        &VoskSessionStats::rx_spoofed, "DELAY_SYNC from an unknown address");
  delta([&] { intruder.send(buf, vosk_proto_encode_hello(buf, sizeof buf, magic, kSession + 1, 2, 3, 3)); },
        &VoskSessionStats::rx_foreign, "wrong session");
  delta([&] { intruder.send(buf, vosk_proto_encode_hello(buf, sizeof buf, magic + 1, kSession, 2, 3, 3)); },
        &VoskSessionStats::rx_malformed, "wrong protocol magic");
  delta([&] { intruder.send(buf, vosk_proto_encode_hello(buf, sizeof buf, magic, kSession, 2, 3, 3) - 1); },
        &VoskSessionStats::rx_malformed, "truncated");
  delta([&] { memset(buf, 0x4B, 1300); intruder.send(buf, 1300); }, &VoskSessionStats::rx_malformed, "oversized");
  delta([&] { intruder.send(buf, vosk_proto_encode_hello(buf, sizeof buf, magic, kSession, 9, 3, 3)); },
        &VoskSessionStats::rx_bad_seat, "seat out of range");

  ASSERT_EQ(vosk_session_peek_input(host.s, 2, 5, &got), 1);
  EXPECT_EQ(got.payload[0], 0xA0);  // the first copy stands
  EXPECT_EQ(vosk_session_peek_input(host.s, 2, 9, &got), 0);
  EXPECT_EQ(vosk_session_peer_gone_mask(host.s), 0u);
  EXPECT_EQ(vosk_session_committed_delay(host.s), 3);
}

}  // namespace

namespace {

// Pumps every seat (admitting nothing) for about `ms` milliseconds.
void pump_all(std::initializer_list<Seat *> seats, int ms) {
  const uint64_t end = vosk_os_monotonic_ms() + (uint64_t)ms;
  while (vosk_os_monotonic_ms() < end) {
    for (Seat *p : seats) vosk_session_pump(p->s);
    vosk_os_sleep_micros(1000);
  }
}

}  // namespace

// The players settle an offer before a spectator's session is up (the relay
// let the start pass without it); while the spectator waits at its first
// tick the host tells it again, and only it takes the repeat (the guest,
// marked as having answered, does not).
TEST(VoskSession, AnOfferSettledBeforeASpectatorCameIsRepeatedForItAlone) {
  lobby::Relay relay(kSession, 4, 2);  // the players start without waiting for the spectator
  ASSERT_TRUE(relay.open("127.0.0.1:0"));
  const std::string at = "127.0.0.1:" + std::to_string(relay.port());
  Seat host, guest, watcher;
  make(&host, 2, 0, 2);
  make(&guest, 2, 1, 2);
  make(&watcher, 2, 2, 2, 0, 2);
  for (Seat *p : {&host, &guest}) ASSERT_EQ(vosk_session_start_lan(p->s, "127.0.0.1:0", at.c_str()), 0);
  std::atomic<bool> stop{false};
  std::thread hub([&] {
    while (!stop) {
      relay.pump();
      vosk_os_poll_recv(relay.fd(), 1);
    }
  });
  run({&host, &guest}, 10000, 20);
  ASSERT_EQ(host.published, 20u);
  ASSERT_EQ(vosk_session_state_probe(host.s, 2, 0, 1000, 0xC0FFEE), 0);
  uint8_t kind = 0, slot = 0;
  uint32_t size = 0, sum = 0, all = 0;
  for (int n = 0; n < 2000 && !vosk_session_state_probe_pending(guest.s, &kind, &slot, &size, &sum); n++)
    pump_all({&host, &guest}, 1);
  ASSERT_EQ(vosk_session_state_probe_reply(guest.s, 1), 0);
  for (int n = 0; n < 2000 && !vosk_session_state_probe_take_reply(host.s, &all); n++) pump_all({&host, &guest}, 1);
  ASSERT_EQ(all, 1u);
  vosk_session_state_probe_finish(host.s);
  EXPECT_EQ(vosk_session_spectator_at_start(host.s), 0) << "no spectator heard yet";

  ASSERT_EQ(vosk_session_start_lan(watcher.s, "127.0.0.1:0", at.c_str()), 0);
  for (int n = 0; n < 5000 && !vosk_session_spectator_at_start(host.s); n++) pump_all({&host, &guest, &watcher}, 1);
  ASSERT_EQ(vosk_session_spectator_at_start(host.s), 1) << "the spectator's reports never reached the host";
  EXPECT_FALSE(vosk_session_state_probe_pending(watcher.s, nullptr, nullptr, nullptr, nullptr));
  // The repeat offers another card digest: a late copy of the first probe,
  // sent before the host heard the guest's answer, may still reach the guest
  // through a busy relay and is told apart from the repeat.
  ASSERT_EQ(vosk_session_state_probe_repeat_for_spectators(host.s, 2, 0, 1000, 0xC0FFEF), 0);
  bool seen = false;
  for (int n = 0; n < 2000 && !seen; n++) {
    pump_all({&host, &guest, &watcher}, 1);
    seen = vosk_session_state_probe_pending(watcher.s, &kind, &slot, &size, &sum) != 0;
  }
  stop = true;
  hub.join();
  ASSERT_TRUE(seen) << "the repeat never reached the spectator";
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(size, 1000u);
  EXPECT_EQ(sum, 0xC0FFEFu);
  uint32_t guest_sum = 0;
  if (vosk_session_state_probe_pending(guest.s, nullptr, nullptr, nullptr, &guest_sum)) {
    EXPECT_EQ(guest_sum, 0xC0FFEEu) << "the guest took the repeat";
  }
  EXPECT_EQ(vosk_session_state_probe_reply(watcher.s, 1), 0);
}
