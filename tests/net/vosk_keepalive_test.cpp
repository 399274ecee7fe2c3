/*
 * Runs the keepalive over real UDP sockets on loopback and counts what arrives. A Listener is the
 * receiving end; an Owner holds the sending socket and builds the route to a Listener. The tests
 * play the owner's part, reporting sends and pumping or falling silent, and compare the datagrams
 * heard with the keepalive's own counter. Timing is real, so the checks rest on the monotonic
 * clock and on sleeps.
 */
#include <gtest/gtest.h>
#include <string.h>
#include <sys/socket.h>

#include "net/vosk_keepalive.h"

namespace {

struct Listener {
  int fd = -1;
  VoskSockAddr addr{};
  Listener() {
    fd = vosk_os_socket_create_dgram();
    // Port 0 lets the system pick a free port at the bind; getsockname then writes it into addr,
    // which route_to copies.
    vosk_os_resolve_sockaddr("127.0.0.1", 0, &addr);
    vosk_os_bind(fd, &addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    vosk_os_set_nonblocking(fd);
  }
  ~Listener() { vosk_os_socket_destroy(&fd); }
  // Datagrams waiting now; each must be the keepalive's bytes.
  int drain() {
    int count = 0, would_block = 0, n;
    // Larger than the five bytes expected, so an overlong datagram shows as a wrong length instead
    // of being cut to fit.
    uint8_t d[256];
    VoskSockAddr from;
    while ((n = vosk_os_recvfrom(fd, d, sizeof d, &from, &would_block)) > 0) {
      EXPECT_EQ(n, 5);
      EXPECT_EQ(memcmp(d, "alive", 5), 0);
      count++;
    }
    return count;
  }
};

// A route carries only the descriptor's number and the Owner still closes it, so the keepalive has
// to be stopped before the Owner goes out of scope.
struct Owner {
  int sender = vosk_os_socket_create_dgram();
  ~Owner() { vosk_os_socket_destroy(&sender); }
  VoskKeepaliveRoute route_to(const Listener &l) const {
    VoskKeepaliveRoute r{};
    r.socket = sender;
    r.count = 1;
    r.to[0] = l.addr;
    return r;
  }
};

// Calls step every few milliseconds for ms milliseconds.
template <typename F>
void for_ms(uint64_t ms, F step) {
  const uint64_t end = vosk_os_monotonic_ms() + ms;
  while (vosk_os_monotonic_ms() < end) {
    step();
    vosk_os_sleep_micros(5000);
  }
}

// Pumps the owner (alive, sending nothing) until `done` or ms pass.
template <typename F>
bool pump_until(VoskKeepalive *k, uint64_t ms, F done) {
  const uint64_t end = vosk_os_monotonic_ms() + ms;
  while (vosk_os_monotonic_ms() < end) {
    vosk_keepalive_owner_alive(k);
    if (done()) return true;
    vosk_os_sleep_micros(5000);
  }
  // Time ran out: false makes the caller's ASSERT_TRUE fail instead of letting the test hang.
  return false;
}

const VoskKeepaliveTiming kTiming = {1000, 100, 2500};

TEST(VoskKeepalive, NothingGoesWhileTheOwnerSendsItself) {
  Listener l;
  Owner o;
  const VoskKeepaliveRoute r = o.route_to(l);
  VoskKeepalive *k = vosk_keepalive_start("alive", 5, &kTiming, &r);
  ASSERT_NE(k, nullptr);
  for_ms(800, [&] {
    vosk_keepalive_owner_sent(k);
    vosk_keepalive_owner_alive(k);
  });
  vosk_keepalive_stop(k);
  EXPECT_EQ(l.drain(), 0);
}

// A quiet owner that still pumps is vouched for at the bounded rate, on
// the route it last gave; once it stops pumping the keepalives stop too.
TEST(VoskKeepalive, AQuietOwnerIsVouchedForAtABoundedRateUntilItStopsPumping) {
  Listener first, second;
  Owner o;
  const VoskKeepaliveRoute r = o.route_to(first);
  const uint64_t start = vosk_os_monotonic_ms();
  VoskKeepalive *k = vosk_keepalive_start("alive", 5, &kTiming, &r);
  ASSERT_NE(k, nullptr);
  int heard = 0;
  uint64_t first_heard = 0;
  ASSERT_TRUE(pump_until(k, 20000, [&] {
    const int n = first.drain();
    if (n && !first_heard) first_heard = vosk_os_monotonic_ms();
    return (heard += n) >= 3;
  }));
  // The counter is read before the clock, so elapsed covers each send counted and the bound below
  // cannot come out too small. With a quiet time of 1000 and a step of 100, 1250 ms would allow
  // 250 / 100 + 1 = 3.
  const uint32_t sent_so_far = vosk_keepalive_sent(k);
  const uint64_t elapsed = vosk_os_monotonic_ms() - start;
  EXPECT_GE(first_heard - start, kTiming.quiet_ms) << "the first after the owner's quiet time";
  EXPECT_LE(sent_so_far, (elapsed - kTiming.quiet_ms) / kTiming.every_ms + 1) << elapsed << " ms";

  const VoskKeepaliveRoute moved = o.route_to(second);
  vosk_keepalive_set_route(k, &moved);
  ASSERT_TRUE(pump_until(k, 20000, [&] { return second.drain() > 0; }));

  // Not pumped past the vouch time: nothing more goes.
  vosk_os_sleep_micros((kTiming.vouch_ms + 1000) * 1000ull);
  // Empties what arrived while the owner was still vouched for, so the final drains count only
  // later datagrams.
  first.drain();
  second.drain();
  const uint32_t sent = vosk_keepalive_sent(k);
  vosk_os_sleep_micros(6 * kTiming.every_ms * 1000ull);
  EXPECT_EQ(vosk_keepalive_sent(k), sent);
  EXPECT_EQ(second.drain(), 0);
  vosk_keepalive_stop(k);
  EXPECT_EQ(first.drain(), 0) << "the old route is left";
}

TEST(VoskKeepalive, StartRefusesWhatItCannotSend) {
  Listener l;
  Owner o;
  const VoskKeepaliveRoute r = o.route_to(l);
  uint8_t big[VOSK_KEEPALIVE_MAX_DATAGRAM + 1] = {};
  EXPECT_EQ(vosk_keepalive_start(big, sizeof big, &kTiming, &r), nullptr);
  EXPECT_EQ(vosk_keepalive_start(big, 0, &kTiming, &r), nullptr);
  EXPECT_EQ(vosk_keepalive_start("alive", 5, nullptr, &r), nullptr);
  EXPECT_EQ(vosk_keepalive_start("alive", 5, &kTiming, nullptr), nullptr);
  vosk_keepalive_stop(nullptr);
}

}  // namespace
