/*
 * Checks the input ring, the network simulator, the UDP transport and the host:port parser. The
 * simulator tests set environment variables, create a simulator that reads them, push encoded
 * input datagrams in with vosk_netsim_hold and read them back through due_now, which names each by
 * its newest tick. A hold result of 1 means the simulator took the datagram, whether to queue or
 * to drop it; 0 leaves delivery to the caller. The transport tests use real loopback sockets on
 * ports the system picks. The environment is shared by the whole process, so the tests that depend
 * on it begin with an EnvGuard.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/vosk_netsim.h"
#include "net/vosk_rings.h"
#include "net/vosk_transport.h"

namespace {

// Clears on entry as well as on exit, so neither the shell's settings nor an earlier test's reach
// this one. Declare it before the first setenv, or it wipes the test's own values.
struct EnvGuard {
  EnvGuard() { clear(); }
  ~EnvGuard() { clear(); }
  static void clear() {
    for (const char *n : {"VOSK_SIM_LATENCY_MS", "VOSK_SIM_JITTER_MS", "VOSK_SIM_LOSS_PCT", "VOSK_SIM_SEED",
                          "VOSK_SIM_HOLD_TICKS", "VOSK_SIM_DROP_TICKS"})
      unsetenv(n);
  }
};

// Valid only once the transport has started: the tests bind to port 0, and the real port is known
// after that.
std::string local(const VoskTransport &t) { return "127.0.0.1:" + std::to_string(vosk_transport_local_port(&t)); }

// Returns the first nonzero result, so an error ends the wait as a datagram does; 0 means nothing
// came in 2000 rounds.
int recv_wait(VoskTransport *t, uint8_t *buf, size_t cap, VoskSockAddr *from = nullptr) {
  for (int i = 0; i < 2000; i++) {
    int n = vosk_transport_recv(t, buf, cap, from);
    if (n != 0) return n;
    if (t->socket >= 0) vosk_os_poll_recv(t->socket, 5);
  }
  return 0;
}

TEST(VoskRing, SlotsAreTickModulo128) {
  static VoskInputRing ring;
  vosk_ring_clear(&ring);
  EXPECT_EQ(vosk_ring_highest_valid(&ring), 0u);
  VoskInputSlot s{};
  s.tick = 300;
  s.valid = 1;
  vosk_ring_store(&ring, &s);
  // 300 and 428 both leave 44 modulo 128, so the second store overwrites the first. The lookup of
  // 300 must then miss rather than return the slot of 428.
  s.tick = 428;
  vosk_ring_store(&ring, &s);
  VoskInputSlot out;
  EXPECT_EQ(vosk_ring_get(&ring, 300, &out), 0);
  EXPECT_EQ(vosk_ring_get(&ring, 428, &out), 1);
  s.tick = 5;
  s.valid = 0;
  // Tick 5 goes to slot 5 and leaves 428 alone. Stored as not valid, it is neither found nor
  // counted as the highest.
  vosk_ring_store(&ring, &s);
  EXPECT_EQ(vosk_ring_get(&ring, 5, &out), 0);
  EXPECT_EQ(vosk_ring_highest_valid(&ring), 428u);
  EXPECT_EQ(vosk_ring_get(nullptr, 5, &out), 0);
}

TEST(VoskNetsim, EnvironmentBounds) {
  EnvGuard env;
  // With none of the variables set there is nothing to simulate, and create returns null.
  EXPECT_EQ(vosk_netsim_create(), nullptr);
  setenv("VOSK_SIM_LOSS_PCT", "100", 1);
  setenv("VOSK_SIM_SEED", "0", 1);
  VoskNetsim *sim = vosk_netsim_create();
  ASSERT_NE(sim, nullptr);
  // A loss of 100 is capped at 90, and a seed of 0 is replaced by a fixed nonzero state.
  EXPECT_EQ(sim->loss_pct, 90u);
  EXPECT_EQ(sim->random_state, 0x5EED1234u);
  vosk_netsim_destroy(sim);
  setenv("VOSK_SIM_LATENCY_MS", "2001", 1);
  // The loss setting is still there and was enough to engage the simulator above, yet one latency
  // out of range refuses the whole of it.
  EXPECT_EQ(vosk_netsim_create(), nullptr);
  setenv("VOSK_SIM_LATENCY_MS", "40", 1);
  setenv("VOSK_SIM_JITTER_MS", "100", 1);
  setenv("VOSK_SIM_LOSS_PCT", "x", 1);
  sim = vosk_netsim_create();
  ASSERT_NE(sim, nullptr);
  // Jitter is capped at the latency, 100 down to 40, so latency minus jitter cannot go below zero.
  // The unreadable loss counts as 0 and does not refuse the rest.
  EXPECT_EQ(sim->jitter_ms, 40u);
  EXPECT_EQ(sim->loss_pct, 0u);
  vosk_netsim_destroy(sim);
}

TEST(VoskNetsim, FullQueueDeliversTheNextDatagramAtOnce) {
  EnvGuard env;
  setenv("VOSK_SIM_LATENCY_MS", "2000", 1);
  VoskNetsim *sim = vosk_netsim_create();
  ASSERT_NE(sim, nullptr);
  uint8_t d[8] = {1};
  for (int i = 0; i < 256; i++) EXPECT_EQ(vosk_netsim_hold(sim, d, sizeof d, nullptr), 1);
  // The 257th datagram finds no room: it is not lost but handed back with 0, and overflow records
  // it.
  EXPECT_EQ(vosk_netsim_hold(sim, d, sizeof d, nullptr), 0);
  EXPECT_EQ(sim->overflow, 1u);
  uint8_t out[16];
  EXPECT_EQ(vosk_netsim_due(sim, out, sizeof out, nullptr), 0u);  // nothing is due for two seconds
  vosk_netsim_destroy(sim);
}

TEST(VoskNetsim, TickWindowsTakeARangeFirstToLast) {
  EnvGuard env;
  // Refused are a reversed range, a missing end, a sign, trailing text and numbers beyond 32 bits;
  // cut to 32 bits, the last case would read as 0-1. A range of a single tick is allowed.
  struct Case {
    const char *value;
    bool engaged;
    uint32_t first, last;
  } const cases[] = {
      {"450-462", true, 450, 462}, {"7-7", true, 7, 7},  {"9-3", false, 0, 0}, {"450", false, 0, 0},
      {"450-", false, 0, 0},       {"-1-5", false, 0, 0}, {"4--5", false, 0, 0}, {"4-5x", false, 0, 0},
      {"4294967296-4294967297", false, 0, 0},
  };
  for (const bool drop : {false, true}) {
    const char *name = drop ? "VOSK_SIM_DROP_TICKS" : "VOSK_SIM_HOLD_TICKS";
    for (const Case &c : cases) {
      setenv(name, c.value, 1);
      VoskNetsim *sim = vosk_netsim_create();
      EXPECT_EQ(sim != nullptr, c.engaged) << name << "=" << c.value;
      if (sim) {
        EXPECT_EQ(drop ? sim->drop_first : sim->hold_first, c.first) << name << "=" << c.value;
        EXPECT_EQ(drop ? sim->drop_last : sim->hold_last, c.last) << name << "=" << c.value;
        // The other kind of window must stay unarmed, so that one variable does not switch on
        // both.
        EXPECT_EQ(drop ? sim->hold_armed : sim->drop_armed, 0) << name << "=" << c.value;
        EXPECT_EQ(sim->latency_ms, 0u) << name << "=" << c.value;
      }
      // Also reached with a null sim, after each refused value.
      vosk_netsim_destroy(sim);
    }
    // Without this the hold window would still be set while the drop values are tried.
    unsetenv(name);
  }
}

// An input datagram of seat 1 carrying ticks first..newest.
std::vector<uint8_t> inputs_through(uint32_t first, uint32_t newest) {
  std::vector<VoskInputSlot> e;
  for (uint32_t t = first; t <= newest; t++) {
    VoskInputSlot s{};
    s.tick = t;
    s.length = 2;
    s.valid = 1;
    e.push_back(s);
  }
  std::vector<uint8_t> buf(VOSK_PROTO_MAX_DATAGRAM);
  // The 0x1234u here has to match the one given to vosk_proto_decode, or due_now would report
  // these inputs as 0.
  const int n = vosk_proto_encode_input(buf.data(), buf.size(), 0x1234u, 77, 1, 0, 0, e.data(), (uint32_t)e.size());
  buf.resize(n > 0 ? (size_t)n : 0);
  return buf;
}

// The newest ticks of the input datagrams due now, in order.
std::vector<uint32_t> due_now(VoskNetsim *sim) {
  // 0 marks a datagram that is not a readable input, so the tests use newest ticks from 1 up. The
  // slots were encoded in rising order, which makes the last one the newest.
  std::vector<uint32_t> out;
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  for (size_t n; (n = vosk_netsim_due(sim, buf, sizeof buf, nullptr)) != 0;) {
    VoskMessage m;
    if (vosk_proto_decode(buf, n, 0x1234u, &m) == 0 && m.type == VOSK_MSG_INPUT)
      out.push_back(m.inputs[m.input_count - 1].tick);
    else
      out.push_back(0);
  }
  return out;
}

// A hold window goes by a datagram's newest tick: 15..22 is held by 20-22, while 15..23 ends the
// window although it repeats 20 to 22.
TEST(VoskNetsim, HoldTicksHoldsTheWindowsInputsUntilANewerOneComes) {
  EnvGuard env;
  setenv("VOSK_SIM_HOLD_TICKS", "20-22", 1);
  VoskNetsim *sim = vosk_netsim_create();
  ASSERT_NE(sim, nullptr);
  const auto hold = [&](const std::vector<uint8_t> &d) { return vosk_netsim_hold(sim, d.data(), d.size(), nullptr); };
  ASSERT_EQ(hold(inputs_through(10, 19)), 1);
  EXPECT_EQ(due_now(sim), std::vector<uint32_t>{19});  // no latency: due at once
  ASSERT_EQ(hold(inputs_through(15, 20)), 1);
  ASSERT_EQ(hold(inputs_through(15, 22)), 1);
  uint8_t notice[VOSK_PROTO_MAX_DATAGRAM];
  const size_t shown = vosk_netsim_held_notice(sim, notice, sizeof notice, nullptr);
  VoskMessage m;
  ASSERT_EQ(vosk_proto_decode(notice, shown, 0x1234u, &m), 0);
  EXPECT_EQ(m.inputs[m.input_count - 1].tick, 22u);  // the newest held, once
  EXPECT_EQ(vosk_netsim_held_notice(sim, notice, sizeof notice, nullptr), 0u);
  uint8_t other[64];
  const int bye = vosk_proto_encode_bye(other, sizeof other, 0x1234u, 77, 1);
  ASSERT_GT(bye, 0);
  ASSERT_EQ(vosk_netsim_hold(sim, other, (size_t)bye, nullptr), 1);
  EXPECT_EQ(due_now(sim), std::vector<uint32_t>{0});  // the window's inputs wait; the rest passes
  EXPECT_EQ(sim->hold_count, 2u);
  ASSERT_EQ(hold(inputs_through(15, 23)), 1);
  std::vector<uint32_t> released = due_now(sim);
  // Sorted because this test checks which datagrams are released, not their order.
  std::sort(released.begin(), released.end());
  EXPECT_EQ(released, (std::vector<uint32_t>{20, 22, 23}));
  EXPECT_EQ(sim->hold_armed, 0);
  ASSERT_EQ(hold(inputs_through(15, 21)), 1);  // the window holds once
  EXPECT_EQ(due_now(sim), std::vector<uint32_t>{21});
  vosk_netsim_destroy(sim);
}

TEST(VoskNetsim, HoldTicksLetsTheWindowGoWhenTheReceiverRunsNoFurther) {
  EnvGuard env;
  setenv("VOSK_SIM_HOLD_TICKS", "20-22", 1);
  VoskNetsim *sim = vosk_netsim_create();
  ASSERT_NE(sim, nullptr);
  const std::vector<uint8_t> d = inputs_through(15, 21);
  ASSERT_EQ(vosk_netsim_hold(sim, d.data(), d.size(), nullptr), 1);
  EXPECT_TRUE(due_now(sim).empty());
  // No newer tick comes, so the passing of the valve time alone must free the datagram, at the
  // next call to vosk_netsim_due.
  usleep((VOSK_NETSIM_HOLD_VALVE_MS + 20) * 1000);
  EXPECT_EQ(due_now(sim), std::vector<uint32_t>{21});
  EXPECT_EQ(sim->hold_armed, 0);
  vosk_netsim_destroy(sim);
}

TEST(VoskNetsim, HoldTicksKeepsTheWindowWhileThePeerStillAdvances) {
  // A slow peer: its newest tick grows every 0.6 valve times, so the window
  // stays held past one valve time from its first datagram.
  EnvGuard env;
  setenv("VOSK_SIM_HOLD_TICKS", "20-40", 1);
  VoskNetsim *sim = vosk_netsim_create();
  ASSERT_NE(sim, nullptr);
  for (uint32_t t = 21; t <= 23; t++) {
    const std::vector<uint8_t> d = inputs_through(t - 5, t);
    ASSERT_EQ(vosk_netsim_hold(sim, d.data(), d.size(), nullptr), 1) << t;
    EXPECT_TRUE(due_now(sim).empty()) << t;
    // Two sleeps of 0.6 make 1.2 valve times by tick 23, and the window must still be closed then.
    // The factor 600 is 0.6 times the 1000 microseconds in a millisecond.
    if (t < 23) usleep(VOSK_NETSIM_HOLD_VALVE_MS * 600);
  }
  const std::vector<uint8_t> again = inputs_through(18, 23);  // a resend: no newer tick
  ASSERT_EQ(vosk_netsim_hold(sim, again.data(), again.size(), nullptr), 1);
  usleep((VOSK_NETSIM_HOLD_VALVE_MS + 20) * 1000);
  std::vector<uint32_t> released = due_now(sim);
  std::sort(released.begin(), released.end());
  // 23 appears twice: the resend was held beside the first copy, not merged with it.
  EXPECT_EQ(released, (std::vector<uint32_t>{21, 22, 23, 23}));
  EXPECT_EQ(sim->hold_armed, 0);
  vosk_netsim_destroy(sim);
}

TEST(VoskNetsim, HoldTicksKeepsTheNewestWhenTheQueueIsFull) {
  EnvGuard env;
  setenv("VOSK_SIM_HOLD_TICKS", "100-400", 1);
  VoskNetsim *sim = vosk_netsim_create();
  ASSERT_NE(sim, nullptr);
  // Ten more than there are slots, yet each is taken and overflow stays 0: inside the window older
  // held datagrams make way for newer ones.
  for (uint32_t t = 100; t < 100 + VOSK_NETSIM_SLOTS + 10; t++) {
    const std::vector<uint8_t> d = inputs_through(t - 5, t);
    ASSERT_EQ(vosk_netsim_hold(sim, d.data(), d.size(), nullptr), 1) << t;
  }
  EXPECT_EQ(sim->overflow, 0u);
  EXPECT_TRUE(due_now(sim).empty());
  // Newest tick 401 lies past 400, so this ends the window even though it finds no free slot
  // itself.
  const std::vector<uint8_t> past = inputs_through(396, 401);
  EXPECT_EQ(vosk_netsim_hold(sim, past.data(), past.size(), nullptr), 0);  // no room left: delivered at once
  const std::vector<uint32_t> released = due_now(sim);
  EXPECT_EQ(released.size(), VOSK_NETSIM_SLOTS);
  // The last tick pushed in, 100 + slots + 9, must be among those kept.
  EXPECT_NE(std::find(released.begin(), released.end(), 100u + VOSK_NETSIM_SLOTS + 9), released.end());
  vosk_netsim_destroy(sim);
}

// A drop window goes by any tick carried, not just the newest: 22..24 is dropped by 20-22 because
// 22 is in it.
TEST(VoskNetsim, DropTicksDropsWhatCarriesTheWindowOnceAndPassesTheRest) {
  EnvGuard env;
  setenv("VOSK_SIM_DROP_TICKS", "20-22", 1);
  VoskNetsim *sim = vosk_netsim_create();
  ASSERT_NE(sim, nullptr);
  const auto hold = [&](const std::vector<uint8_t> &d) { return vosk_netsim_hold(sim, d.data(), d.size(), nullptr); };
  ASSERT_EQ(hold(inputs_through(10, 19)), 1);
  EXPECT_EQ(due_now(sim), std::vector<uint32_t>{19});
  ASSERT_EQ(hold(inputs_through(15, 20)), 1);
  ASSERT_EQ(hold(inputs_through(21, 21)), 1);
  EXPECT_TRUE(due_now(sim).empty());  // both dropped
  uint8_t other[64];
  const int bye = vosk_proto_encode_bye(other, sizeof other, 0x1234u, 77, 1);
  ASSERT_GT(bye, 0);
  ASSERT_EQ(vosk_netsim_hold(sim, other, (size_t)bye, nullptr), 1);
  EXPECT_EQ(due_now(sim), std::vector<uint32_t>{0});  // what is not an input passes
  ASSERT_EQ(hold(inputs_through(22, 24)), 1);
  EXPECT_TRUE(due_now(sim).empty());  // newer ticks, but it repeats 22
  EXPECT_EQ(sim->drop_armed, 1);
  ASSERT_EQ(hold(inputs_through(23, 25)), 1);
  EXPECT_EQ(due_now(sim), std::vector<uint32_t>{25});  // only newer ticks: the window ends
  EXPECT_EQ(sim->drop_armed, 0);
  ASSERT_EQ(hold(inputs_through(15, 21)), 1);  // a resend of the window passes now
  EXPECT_EQ(due_now(sim), std::vector<uint32_t>{21});
  // The three are 15..20, 21 alone and 22..24.
  EXPECT_EQ(sim->drop_count, 3u);
  EXPECT_EQ(sim->dropped, 3u);
  vosk_netsim_destroy(sim);
}

TEST(VoskNetsim, DatagramsDueTogetherLeaveInTheOrderTheyCame) {
  EnvGuard env;
  setenv("VOSK_SIM_HOLD_TICKS", "1000-1001", 1);  // engages it with no delay
  VoskNetsim *sim = vosk_netsim_create();
  ASSERT_NE(sim, nullptr);
  const auto hold = [&](uint32_t newest) {
    const std::vector<uint8_t> d = inputs_through(newest, newest);
    return vosk_netsim_hold(sim, d.data(), d.size(), nullptr);
  };
  for (uint32_t t = 1; t <= 3; t++) ASSERT_EQ(hold(t), 1);
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  // Takes out tick 1 only, leaving a free slot ahead of 2 and 3. Tick 4 may land there but must
  // still leave last, so order cannot follow slot position.
  ASSERT_GT(vosk_netsim_due(sim, buf, sizeof buf, nullptr), 0u);
  ASSERT_EQ(hold(4), 1);  // takes the slot the first one left
  EXPECT_EQ(due_now(sim), (std::vector<uint32_t>{2, 3, 4}));
  vosk_netsim_destroy(sim);
}

TEST(VoskTransport, DirectPeerFiltersOtherSenders) {
  EnvGuard env;
  VoskTransport a, b, c;
  vosk_transport_init(&a);
  vosk_transport_init(&b);
  vosk_transport_init(&c);
  // Started without a peer: it has to learn one from what it receives, while b and c are given its
  // address.
  ASSERT_EQ(vosk_transport_start_lan(&a, "127.0.0.1:0", nullptr), 0);
  ASSERT_EQ(vosk_transport_start_lan(&b, "127.0.0.1:0", local(a).c_str()), 0);
  ASSERT_EQ(vosk_transport_start_lan(&c, "127.0.0.1:0", local(a).c_str()), 0);
  const uint8_t hi[4] = {1, 2, 3, 4};
  EXPECT_EQ(vosk_transport_send(&a, hi, 4), -1);  // no peer learnt yet
  ASSERT_EQ(vosk_transport_send(&b, hi, 4), 4);
  uint8_t buf[64];
  ASSERT_EQ(recv_wait(&a, buf, sizeof buf), 4);
  // Makes the sender just heard, b, the peer; from here on a can send.
  vosk_transport_accept_pending_peer(&a);
  ASSERT_EQ(vosk_transport_send(&c, hi, 3), 3);  // a second sender is ignored from now on
  ASSERT_EQ(vosk_transport_send(&b, hi, 2), 2);
  // Lengths tell the senders apart: c sent 3 bytes before b sent 2, so a first result of 2 shows
  // that c's datagram was skipped.
  EXPECT_EQ(recv_wait(&a, buf, sizeof buf), 2);
  ASSERT_EQ(vosk_transport_send(&a, hi, 1), 1);
  EXPECT_EQ(recv_wait(&b, buf, sizeof buf), 1);
  vosk_transport_shutdown(&a);
  vosk_transport_shutdown(&b);
  vosk_transport_shutdown(&c);
}

TEST(VoskTransport, HubForwardsToPinnedSeatsOnly) {
  EnvGuard env;
  VoskTransport hub, s1, s2;
  vosk_transport_init(&hub);
  vosk_transport_init(&s1);
  vosk_transport_init(&s2);
  ASSERT_EQ(vosk_transport_start_lan_hub(&hub, "127.0.0.1:0"), 0);
  ASSERT_EQ(vosk_transport_start_lan(&s1, "127.0.0.1:0", local(hub).c_str()), 0);
  ASSERT_EQ(vosk_transport_start_lan(&s2, "127.0.0.1:0", local(hub).c_str()), 0);
  // With no seats a hub's send returns 0, where the direct transport without a peer returns -1.
  EXPECT_EQ(vosk_transport_send(&hub, "x", 1), 0);  // no seat reached yet
  uint8_t buf[64];
  VoskSockAddr from1, from2;
  ASSERT_EQ(vosk_transport_send(&s1, "one", 3), 3);
  ASSERT_EQ(recv_wait(&hub, buf, sizeof buf, &from1), 3);
  ASSERT_EQ(vosk_transport_send(&s2, "two", 3), 3);
  ASSERT_EQ(recv_wait(&hub, buf, sizeof buf, &from2), 3);
  // The addresses come from the datagrams received above, so each seat has to be heard before it
  // can be pinned.
  EXPECT_EQ(vosk_transport_hub_pin_seat(&hub, 1, &from1), 1);
  EXPECT_EQ(vosk_transport_hub_pin_seat(&hub, 2, &from2), 1);
  EXPECT_EQ(vosk_transport_hub_pin_seat(&hub, 1, &from2), 0);  // never re-pointed
  EXPECT_EQ(vosk_transport_hub_pin_seat(&hub, 8, &from2), 0);
  // Goes to the pinned seats except the one at from1, where the datagram came from.
  vosk_transport_hub_forward(&hub, "fwd", 3, &from1);
  EXPECT_EQ(recv_wait(&s2, buf, sizeof buf), 3);
  EXPECT_EQ(memcmp(buf, "fwd", 3), 0);
  // The result is the datagram's length, 3, not a sum over the two seats reached.
  EXPECT_EQ(vosk_transport_send(&hub, "all", 3), 3);
  EXPECT_EQ(recv_wait(&s1, buf, sizeof buf), 3);
  EXPECT_EQ(memcmp(buf, "all", 3), 0);  // s1 did not get its own forwarded datagram first
  EXPECT_EQ(recv_wait(&s2, buf, sizeof buf), 3);
  vosk_transport_shutdown(&hub);
  vosk_transport_shutdown(&s1);
  vosk_transport_shutdown(&s2);
}

TEST(VoskPlatform, HostPortTexts) {
  char host[64];
  uint16_t port = 0;
  ASSERT_EQ(vosk_os_parse_hostport("192.168.1.5:7000", host, sizeof host, &port), 0);
  EXPECT_STREQ(host, "192.168.1.5");
  EXPECT_EQ(port, 7000);
  // An empty host stands for all local addresses.
  ASSERT_EQ(vosk_os_parse_hostport(":7000", host, sizeof host, &port), 0);
  EXPECT_STREQ(host, "0.0.0.0");
  // The last colon splits the text, so earlier ones stay in the host.
  ASSERT_EQ(vosk_os_parse_hostport("a:b:9", host, sizeof host, &port), 0);
  EXPECT_STREQ(host, "a:b");
  // An empty port, one above 65535, one with trailing text, and no colon at all.
  for (const char *bad : {"host:", "host:70000", "host:70a", "nocolon"})
    EXPECT_EQ(vosk_os_parse_hostport(bad, host, sizeof host, &port), -1) << bad;
  // The capacity of 4 cannot hold the 12 characters of the name; the parser refuses rather than
  // cutting it short.
  EXPECT_EQ(vosk_os_parse_hostport("longhostname:1", host, 4, &port), -1);
}

}  // namespace
