#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "net/vosk_netsim.h"
#include "net/vosk_rings.h"
#include "net/vosk_transport.h"

namespace {

struct EnvGuard {
  EnvGuard() { clear(); }
  ~EnvGuard() { clear(); }
  static void clear() {
    for (const char *n : {"VOSK_SIM_LATENCY_MS", "VOSK_SIM_JITTER_MS", "VOSK_SIM_LOSS_PCT", "VOSK_SIM_SEED"}) unsetenv(n);
  }
};

std::string local(const VoskTransport &t) { return "127.0.0.1:" + std::to_string(vosk_transport_local_port(&t)); }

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
  s.tick = 428;
  vosk_ring_store(&ring, &s);
  VoskInputSlot out;
  EXPECT_EQ(vosk_ring_get(&ring, 300, &out), 0);
  EXPECT_EQ(vosk_ring_get(&ring, 428, &out), 1);
  s.tick = 5;
  s.valid = 0;
  vosk_ring_store(&ring, &s);
  EXPECT_EQ(vosk_ring_get(&ring, 5, &out), 0);
  EXPECT_EQ(vosk_ring_highest_valid(&ring), 428u);
  EXPECT_EQ(vosk_ring_get(nullptr, 5, &out), 0);
}

TEST(VoskNetsim, EnvironmentBounds) {
  EnvGuard env;
  EXPECT_EQ(vosk_netsim_create(), nullptr);
  setenv("VOSK_SIM_LOSS_PCT", "100", 1);
  setenv("VOSK_SIM_SEED", "0", 1);
  VoskNetsim *sim = vosk_netsim_create();
  ASSERT_NE(sim, nullptr);
  EXPECT_EQ(sim->loss_pct, 90u);
  EXPECT_EQ(sim->random_state, 0x5EED1234u);
  vosk_netsim_destroy(sim);
  setenv("VOSK_SIM_LATENCY_MS", "2001", 1);
  EXPECT_EQ(vosk_netsim_create(), nullptr);
  setenv("VOSK_SIM_LATENCY_MS", "40", 1);
  setenv("VOSK_SIM_JITTER_MS", "100", 1);
  setenv("VOSK_SIM_LOSS_PCT", "x", 1);
  sim = vosk_netsim_create();
  ASSERT_NE(sim, nullptr);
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
  EXPECT_EQ(vosk_netsim_hold(sim, d, sizeof d, nullptr), 0);
  EXPECT_EQ(sim->overflow, 1u);
  uint8_t out[16];
  EXPECT_EQ(vosk_netsim_due(sim, out, sizeof out, nullptr), 0u);  // nothing is due for two seconds
  vosk_netsim_destroy(sim);
}

TEST(VoskTransport, DirectPeerFiltersOtherSenders) {
  EnvGuard env;
  VoskTransport a, b, c;
  vosk_transport_init(&a);
  vosk_transport_init(&b);
  vosk_transport_init(&c);
  ASSERT_EQ(vosk_transport_start_lan(&a, "127.0.0.1:0", nullptr), 0);
  ASSERT_EQ(vosk_transport_start_lan(&b, "127.0.0.1:0", local(a).c_str()), 0);
  ASSERT_EQ(vosk_transport_start_lan(&c, "127.0.0.1:0", local(a).c_str()), 0);
  const uint8_t hi[4] = {1, 2, 3, 4};
  EXPECT_EQ(vosk_transport_send(&a, hi, 4), -1);  // no peer learnt yet
  ASSERT_EQ(vosk_transport_send(&b, hi, 4), 4);
  uint8_t buf[64];
  ASSERT_EQ(recv_wait(&a, buf, sizeof buf), 4);
  vosk_transport_accept_pending_peer(&a);
  ASSERT_EQ(vosk_transport_send(&c, hi, 3), 3);  // a second sender is ignored from now on
  ASSERT_EQ(vosk_transport_send(&b, hi, 2), 2);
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
  EXPECT_EQ(vosk_transport_send(&hub, "x", 1), 0);  // no seat reached yet
  uint8_t buf[64];
  VoskSockAddr from1, from2;
  ASSERT_EQ(vosk_transport_send(&s1, "one", 3), 3);
  ASSERT_EQ(recv_wait(&hub, buf, sizeof buf, &from1), 3);
  ASSERT_EQ(vosk_transport_send(&s2, "two", 3), 3);
  ASSERT_EQ(recv_wait(&hub, buf, sizeof buf, &from2), 3);
  EXPECT_EQ(vosk_transport_hub_pin_seat(&hub, 1, &from1), 1);
  EXPECT_EQ(vosk_transport_hub_pin_seat(&hub, 2, &from2), 1);
  EXPECT_EQ(vosk_transport_hub_pin_seat(&hub, 1, &from2), 0);  // never re-pointed
  EXPECT_EQ(vosk_transport_hub_pin_seat(&hub, 8, &from2), 0);
  vosk_transport_hub_forward(&hub, "fwd", 3, &from1);
  EXPECT_EQ(recv_wait(&s2, buf, sizeof buf), 3);
  EXPECT_EQ(memcmp(buf, "fwd", 3), 0);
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
  ASSERT_EQ(vosk_os_parse_hostport(":7000", host, sizeof host, &port), 0);
  EXPECT_STREQ(host, "0.0.0.0");
  ASSERT_EQ(vosk_os_parse_hostport("a:b:9", host, sizeof host, &port), 0);
  EXPECT_STREQ(host, "a:b");
  for (const char *bad : {"host:", "host:70000", "host:70a", "nocolon"})
    EXPECT_EQ(vosk_os_parse_hostport(bad, host, sizeof host, &port), -1) << bad;
  EXPECT_EQ(vosk_os_parse_hostport("longhostname:1", host, 4, &port), -1);
}

}  // namespace
