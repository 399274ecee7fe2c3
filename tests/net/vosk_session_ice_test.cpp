/*
 * Drives pairs of sessions in one process through ICE setup over loopback and checks that both
 * seats play the same ticks. Signals travel by hand: a session's callback queues them in its Seat,
 * and carry() relabels each from local to remote and pushes it into the other session. play()
 * alternates pumping, admitting and carrying until both seats have counted enough ticks, and
 * digests chained by publish() then show whether the seats saw equal inputs. One test replaces the
 * pair with a single seat and a hand-moved clock to check when the relay fallback fires.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <deque>
#include <string>
#include <vector>

#include "net/vosk_platform.h"
#include "net/vosk_session.h"
#include "tests/net/turn_server.h"

namespace {

const uint32_t kSession = 0x1CE5EA7u;

// Every session callback receives the Seat's address as its user pointer, so a Seat must stay at
// the same address from make() until its session is destroyed.
struct Seat {
  VoskSession *s = nullptr;
  uint8_t seat = 0;
  uint32_t published = 0;
  uint32_t digest = 0;
  std::deque<VoskIceSignal> outbox;
  // Never drained, unlike outbox, so count_kind() can still count signals that carry() has already
  // taken.
  std::vector<VoskIceSignal> emitted;
  uint64_t *clock = nullptr;  // fake clock when set
  // Counts this seat's ICE attempts as carry() sees them: 1 after the first description, 2 once a
  // restart has sent its own.
  int descriptions_carried = 0;
  uint32_t limit = UINT32_MAX;  // ticks from here on are not counted
  ~Seat() { vosk_session_destroy(s); }
};

// The payload depends on both seat and tick, so swapped or shifted inputs would change the digest.
// The second byte wraps: tick 40 gives 280, stored as 24.
void sample(uint32_t tick, VoskInputSlot *out, void *user) {
  Seat *p = (Seat *)user;
  out->length = 2;
  out->payload[0] = p->seat;
  out->payload[1] = (uint8_t)(tick * 7);
}

void publish(uint32_t tick, const VoskInputSlot *in, uint32_t count, void *user) {
  Seat *p = (Seat *)user;
  if (tick >= p->limit) return;
  // Each step hashes the previous digest into the next, so the result depends on the order of
  // ticks and seats as well as on their contents.
  for (uint32_t i = 0; i < count; i++)
    p->digest = vosk_checksum(&p->digest, 4) ^ vosk_checksum(in[i].payload, in[i].length) ^ tick;
  p->published++;
}

uint64_t now_ms(void *user) {
  Seat *p = (Seat *)user;
  return p->clock ? *p->clock : vosk_os_monotonic_ms();
}

void on_signal(const VoskIceSignal *signal, void *user) {
  Seat *p = (Seat *)user;
  p->outbox.push_back(*signal);
  p->emitted.push_back(*signal);
}

void make(Seat *p, uint8_t seat) {
  VoskSessionConfig cfg{};
  cfg.seats = 2;
  cfg.local_seat = seat;
  cfg.input_delay = 2;
  cfg.redundancy = 3;
  cfg.session_id = kSession;
  cfg.magic = VOSK_PROTO_MAGIC;
  VoskSessionCallbacks cb{sample, publish, now_ms, on_signal, p};
  p->seat = seat;
  p->s = vosk_session_create(&cfg, &cb);
  ASSERT_NE(p->s, nullptr);
}

VoskIceConfig loopback(uint8_t controlling) {
  VoskIceConfig c;
  // Zeroing leaves the TURN fields unset; tests that want a relay fill them in afterwards.
  memset(&c, 0, sizeof c);
  c.local_bind = "127.0.0.1";
  c.gather_immediately = 1;
  c.controlling = controlling;
  return c;
}

// Carries the signals between the two seats as the lobby would; a cut
// first path drops every candidate of a seat's first attempt on the way, so
// only a restart can connect.
void carry(Seat &from, Seat &to, bool cut_first_path) {
  while (!from.outbox.empty()) {
    VoskIceSignal s = from.outbox.front();
    from.outbox.pop_front();
    if (s.kind == VOSK_ICE_SIGNAL_LOCAL_DESCRIPTION) {
      s.kind = VOSK_ICE_SIGNAL_REMOTE_DESCRIPTION;
      from.descriptions_carried++;
    }
    if (s.kind == VOSK_ICE_SIGNAL_LOCAL_CANDIDATE) {
      // The signal is already popped, so skipping it loses it for good. This relies on queue
      // order: the first description makes the count 1 and the candidates behind it are dropped;
      // the restart's description makes it 2 and later candidates pass.
      if (cut_first_path && from.descriptions_carried < 2) continue;
      s.kind = VOSK_ICE_SIGNAL_REMOTE_CANDIDATE;
    }
    vosk_session_push_signal(to.s, &s);
  }
}

// Pumps both seats until each has published `ticks` ticks or the guard time
// (a hang guard) passes. A seat that is done keeps admitting its last tick
// (uncounted) so that its confirms reach the other.
void play(Seat &a, Seat &b, uint32_t ticks, bool cut_first_path, int guard_ms) {
  const uint64_t end = vosk_os_monotonic_ms() + (uint64_t)guard_ms;
  a.limit = b.limit = ticks;
  while (vosk_os_monotonic_ms() < end && (a.published < ticks || b.published < ticks)) {
    for (Seat *p : {&a, &b}) {
      vosk_session_pump(p->s);
      const uint32_t tick = vosk_session_sim_tick(p->s);
      // The admit call must come first in the condition. With ticks = 60, a finished seat stays at
      // tick 60 and still admits it on each round; testing the tick first would short-circuit that
      // call and stop its confirms.
      if (vosk_session_try_admit(p->s, tick) && tick < ticks) vosk_session_advance(p->s);
    }
    carry(a, b, cut_first_path);
    carry(b, a, cut_first_path);
    vosk_os_sleep_micros(1000);
  }
}

int count_kind(const Seat &p, int kind) {
  int n = 0;
  for (const VoskIceSignal &s : p.emitted) n += s.kind == kind;
  return n;
}

TEST(VoskSessionIce, TwoSeatsPlayOverIce) {
  Seat a, b;
  make(&a, 0);
  make(&b, 1);
  // One side is controlling and the other controlled, the role split ICE expects of a pair.
  VoskIceConfig ca = loopback(1), cb = loopback(0);
  ASSERT_EQ(vosk_session_start_ice(a.s, &ca), 0);
  ASSERT_EQ(vosk_session_start_ice(b.s, &cb), 0);
  VoskSessionStats st;
  vosk_session_get_stats(a.s, &st);
  EXPECT_FALSE(st.running);
  EXPECT_STREQ(st.ice_path, "pending");
  play(a, b, 60, false, 20000);
  // play() also returns silently when its guard time runs out, so these checks are what turn a
  // hang into a failure.
  ASSERT_GE(a.published, 60u);
  ASSERT_GE(b.published, 60u);
  EXPECT_EQ(a.digest, b.digest);
  vosk_session_get_stats(b.s, &st);
  EXPECT_EQ(st.ice_state, (uint32_t)VOSK_ICE_COMPLETED);
  EXPECT_STREQ(st.ice_path, "host");
  EXPECT_NE(strstr(st.ice_local, "typ host"), nullptr) << st.ice_local;
  EXPECT_EQ(vosk_session_ice_state(a.s), (uint32_t)VOSK_ICE_COMPLETED);
}

TEST(VoskSessionIce, StatsWithoutAnAgentSayLan) {
  Seat a;
  make(&a, 0);
  VoskSessionStats st;
  vosk_session_get_stats(a.s, &st);
  EXPECT_STREQ(st.ice_path, "lan");
  EXPECT_EQ(st.ice_state, 0u);
  EXPECT_EQ(vosk_session_ice_state(a.s), 0u);
}

// The relay fallback's stall limit against a clock the test moves: a peer
// that never answers, with a TURN server configured.
TEST(VoskSessionIce, RelayFallbackAfterTheStallLimit) {
  // A null string leaves that environment variable unset. By the expected times, "1000" has no
  // effect and the limit stays at 5000 ms, "3000" is taken, and "0" keeps the fallback enabled.
  struct Case {
    const char *fallback_ms, *no_fallback;
    bool private_remote;
    uint64_t fires_at;  // 0: never
  } cases[] = {
      {nullptr, nullptr, false, 5000}, {"1000", nullptr, false, 5000}, {"3000", nullptr, false, 3000},
      {nullptr, nullptr, true, 2500},  {nullptr, "1", false, 0},       {nullptr, "0", false, 5000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.fallback_ms ? c.fallback_ms : "-") + " " + (c.no_fallback ? c.no_fallback : "-"));
    if (c.fallback_ms) setenv("VOSK_ICE_RELAY_FALLBACK_MS", c.fallback_ms, 1);
    if (c.no_fallback) setenv("VOSK_ICE_NO_RELAY_FALLBACK", c.no_fallback, 1);
    // Declared before the Seat so that it outlives it: the session may still read the time through
    // this pointer while being destroyed.
    uint64_t clock = 1000;
    Seat a;
    // Set before make(), so the session never sees the real clock.
    a.clock = &clock;
    make(&a, 0);
    VoskIceConfig cfg = loopback(1);
    cfg.turn_host = "127.0.0.1";
    cfg.turn_port = 9;  // nothing answers there
    cfg.turn_user = "u";
    cfg.turn_password = "p";
    ASSERT_EQ(vosk_session_start_ice(a.s, &cfg), 0);
    // Cleared right after the start so the next case does not inherit them; the limits checked
    // below must hold without the variables.
    unsetenv("VOSK_ICE_RELAY_FALLBACK_MS");
    unsetenv("VOSK_ICE_NO_RELAY_FALLBACK");
    if (c.private_remote) {
      VoskIceSignal s{};
      s.kind = VOSK_ICE_SIGNAL_REMOTE_CANDIDATE;
      strcpy(s.text, "a=candidate:1 1 UDP 2015363327 192.168.1.4 5000 typ host");
      vosk_session_push_signal(a.s, &s);
    }
    const uint64_t limit = c.fires_at ? c.fires_at : 60000;
    // Probes both sides of the limit: for 3000 the clock reads 3999, where nothing may fire, then
    // 4000, where the fallback must. Cases that never fire are checked at 60000 instead.
    clock = 1000 + limit - 1;
    testing::internal::CaptureStderr();
    vosk_session_pump(a.s);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("vosk_ice: TURN fallback"), std::string::npos) << err;
    clock = 1000 + limit;
    testing::internal::CaptureStderr();
    vosk_session_pump(a.s);
    err = testing::internal::GetCapturedStderr();
    if (!c.fires_at) {
      EXPECT_EQ(err.find("vosk_ice: TURN fallback"), std::string::npos) << err;
      // Only the description from the initial start; a second one would mean the agent had
      // restarted.
      EXPECT_EQ(count_kind(a, VOSK_ICE_SIGNAL_LOCAL_DESCRIPTION), 1);
      continue;
    }
    if (c.private_remote)
      EXPECT_NE(err.find("vosk_ice: TURN fallback with RFC1918-only remotes so far — restarting force_relay so both "
                         "sides can gather typ relay (early=2500ms stall=5000ms)\n"),
                std::string::npos)
          << err;
    else
      EXPECT_NE(err.find("vosk_ice: TURN fallback after host/STUN stall (" + std::to_string(c.fires_at) +
                         "ms) — restarting force_relay\n"),
                std::string::npos)
          << err;
    EXPECT_NE(err.find("vosk_ice: auto TURN fallback — restarting ICE with force_relay"), std::string::npos);
    // The restarted agent signals new credentials; the fallback happens once.
    EXPECT_EQ(count_kind(a, VOSK_ICE_SIGNAL_LOCAL_DESCRIPTION), 2);
    // Far beyond any limit in the table, so a fallback able to repeat would show here.
    clock += 100000;
    testing::internal::CaptureStderr();
    vosk_session_pump(a.s);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("vosk_ice: TURN fallback"), std::string::npos) << err;
  }
}

// The first attempt's candidates never arrive: after the stall limit a seat
// restarts relay-only, the other adopts it from the second description (or
// restarts itself), and the match plays through the relay.
TEST(VoskSessionIce, SeatsFallBackToTheRelayWhenTheFirstPathIsCut) {
  TurnServer turn(false);
  ASSERT_TRUE(turn.ready()) << turn.log();
  setenv("VOSK_ICE_RELAY_FALLBACK_MS", "2000", 1);
  Seat a, b;
  make(&a, 0);
  make(&b, 1);
  VoskIceConfig ca = loopback(1), cb = loopback(0);
  for (VoskIceConfig *c : {&ca, &cb}) {
    c->turn_host = "127.0.0.1";
    c->turn_port = turn.port();
    c->turn_user = "u";
    c->turn_password = "p";
  }
  ASSERT_EQ(vosk_session_start_ice(a.s, &ca), 0);
  ASSERT_EQ(vosk_session_start_ice(b.s, &cb), 0);
  unsetenv("VOSK_ICE_RELAY_FALLBACK_MS");
  // Both seats write to the same stderr, so the captured text shows that a restart happened but
  // not which seat began it.
  testing::internal::CaptureStderr();
  play(a, b, 30, true, 30000);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_GE(a.published, 30u) << err;
  ASSERT_GE(b.published, 30u) << err;
  EXPECT_EQ(a.digest, b.digest);
  EXPECT_NE(err.find("restarting force_relay"), std::string::npos);
  // Both ends must report the relay, whichever of them restarted first.
  for (Seat *p : {&a, &b}) {
    VoskSessionStats st;
    vosk_session_get_stats(p->s, &st);
    EXPECT_STREQ(st.ice_path, "relay");
  }
}

}  // namespace
