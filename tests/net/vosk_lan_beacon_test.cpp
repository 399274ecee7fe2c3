// The LAN room beacon and the UDP round-trip probe on loopback.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "net/vosk_lan_beacon.h"
#include "net/vosk_platform.h"
#include "net/vosk_rtt_probe.h"

namespace {

TEST(LanBeacon, OnlyPrivateEndpointsAreAnnouncedAndLineFeedsBecomeBlanks) {
  const struct {
    const char *ep;
    bool ok;
  } cases[] = {{"192.168.1.20:7777", true}, {"10.0.0.1:1", true},      {"172.31.0.9:65535", true},
               {"127.0.0.1:7777", false},   {"203.0.113.5:7777", false}, {"172.32.0.1:7777", false},
               {"192.168.1.20:0", false},   {"192.168.1.20", false},     {"192.168.1.20:7777x", false}};
  for (const auto &c : cases) EXPECT_EQ(vosk_lan_endpoint_ok(c.ep), c.ok ? 1 : 0) << c.ep;
  VoskLanRoom r{};
  snprintf(r.room_id, sizeof r.room_id, "ro\nom");
  snprintf(r.endpoint, sizeof r.endpoint, "192.168.1.20:7777");
  snprintf(r.game_name, sizeof r.game_name, "Cinder Hollow");
  r.players = 1;
  r.max_players = 2;
  char buf[512];
  ASSERT_GT(vosk_lan_beacon_format_announce(&r, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "VOSKBC1\nANNOUNCE\nro om\n192.168.1.20:7777\nCinder Hollow\n\n\npw=0 players=1 max=2 started=0\n");
  VoskLanBeacon *pub = nullptr;
  ASSERT_EQ(vosk_lan_beacon_publish_open(&pub, 0), 0);
  EXPECT_EQ(vosk_lan_beacon_publish_set(pub, "room", "127.0.0.1:7777", "G"), -1);
  vosk_lan_beacon_close(&pub);
  EXPECT_EQ(pub, nullptr);
}

TEST(LanBeacon, ListenerKeepsThirtyTwoRoomsAndReplacesTheOldest) {
  VoskLanBeacon *l = nullptr;
  ASSERT_EQ(vosk_lan_beacon_listen_open(&l, 0), 0);
  auto announce = [&](const std::string &id, const char *ep) {
    std::string t = "VOSKBC1\r\nANNOUNCE\n" + id + "\n" + ep + "\n";
    return vosk_lan_beacon_listen_inject(l, t.data(), t.size());
  };
  EXPECT_EQ(announce("bad", "8.8.8.8:1"), 0);
  for (int i = 0; i < 32; i++) {
    ASSERT_EQ(announce("r" + std::to_string(i), "192.168.0.2:7000"), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(announce("r0", "192.168.0.3:7000"), 1);  // heard again: same slot, newest
  ASSERT_EQ(announce("r32", "192.168.0.9:7000"), 1);  // replaces r1, heard longest ago
  char ep[64];
  EXPECT_EQ(vosk_lan_beacon_lookup(l, "r1", ep, sizeof ep), 0);
  ASSERT_EQ(vosk_lan_beacon_lookup(l, "r0", ep, sizeof ep), 1);
  EXPECT_STREQ(ep, "192.168.0.3:7000");
  ASSERT_EQ(vosk_lan_beacon_lookup(l, "r32", ep, sizeof ep), 1);
  EXPECT_EQ(l->slots[1].room.players, 0);  // no counters line: all 0
  vosk_lan_beacon_close(&l);
}

TEST(RttProbe, MeasuresTheRoundTripAndIgnoresPongsFromOthers) {
  VoskRttProbe *a = nullptr, *b = nullptr;
  ASSERT_EQ(vosk_rtt_probe_open(&a, "127.0.0.1:0"), -1);  // a bind needs a port
  ASSERT_EQ(vosk_rtt_probe_open(&a, nullptr), 0);
  ASSERT_EQ(vosk_rtt_probe_open(&b, nullptr), 0);
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  getsockname(b->fd, (sockaddr *)&sa, &len);
  ASSERT_EQ(vosk_rtt_probe_set_peer(a, ("127.0.0.1:" + std::to_string(ntohs(sa.sin_port))).c_str()), 0);
  // A forged PONG from a third socket measures nothing.
  int third = vosk_os_socket_create_dgram();
  getsockname(a->fd, (sockaddr *)&sa, &len);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const char forged[] = "VOSKDJ1\nPONG\n1\n";
  ASSERT_GT(vosk_os_sendto(third, forged, sizeof forged - 1, &sa), 0);
  ASSERT_EQ(vosk_rtt_probe_ping(a), 0);
  int rtt = -1, got = 0;
  for (int i = 0; i < 2000 && !got; i++) {
    vosk_rtt_probe_pump(b, nullptr);  // answers the PING and learns its peer
    got = vosk_rtt_probe_pump(a, &rtt);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(got, 1);
  EXPECT_GE(rtt, 0);
  EXPECT_LT(rtt, 60000);
  EXPECT_TRUE(vosk_rtt_probe_peer_known(b));
  vosk_os_socket_destroy(&third);
  vosk_rtt_probe_close(&a);
  vosk_rtt_probe_close(&b);
}

TEST(RttProbe, AProbeOnAnEphemeralPortSharesItWithNoOtherSocket) {
  // The system hands an ephemeral port held by a socket that allows address
  // reuse to another such socket as well; the later one then takes the
  // port's datagrams (the probe's replies). A probe without a fixed port
  // allows no reuse, so no socket can bind its port.
  VoskRttProbe *p = nullptr;
  ASSERT_EQ(vosk_rtt_probe_open(&p, nullptr), 0);
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  ASSERT_EQ(getsockname(p->fd, (sockaddr *)&sa, &len), 0);
  const int other = socket(AF_INET, SOCK_DGRAM, 0), on = 1;
  ASSERT_EQ(setsockopt(other, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on), 0);
  EXPECT_NE(bind(other, (sockaddr *)&sa, sizeof sa), 0);
  close(other);
  vosk_rtt_probe_close(&p);
}

}  // namespace
