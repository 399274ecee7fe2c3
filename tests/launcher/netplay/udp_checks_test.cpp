// The UDP endpoint checks: port texts read and rewritten, bind tests of a
// port held by the test, and the guest bind address.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "launcher/launcher_udp.h"

namespace {

/* A UDP socket bound to a port of the wildcard address, held until destroyed. */
struct HeldPort {
  int fd = -1;
  int port = 0;
  // With want 0 the system picks a free port, and getsockname tells which. If the bind fails, for
  // instance because the port is taken, port stays 0 and the tests can tell.
  explicit HeldPort(int want = 0) {
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)want);
    socklen_t len = sizeof a;
    if (bind(fd, (sockaddr *)&a, sizeof a) == 0 && getsockname(fd, (sockaddr *)&a, &len) == 0) port = ntohs(a.sin_port);
  }
  ~HeldPort() { close(fd); }
};

// 7777 is the fallback for a missing, empty, zero, too large or non-numeric port, and for a null
// text. Leading digits are enough: "12ab" reads as 12. In a bracketed IPv6 address the port is the
// one after the bracket.
TEST(UdpChecks, PortOfAnEndpointText) {
  struct {
    const char *text;
    int port;
  } cases[] = {{"192.168.1.5:7790", 7790},
               {"192.168.1.5", 7777},
               {"10.0.0.1:", 7777},
               {"10.0.0.1:0", 7777},
               {"10.0.0.1:70000", 7777},
               {"[::1]:8000", 8000},
               {"h:12ab", 12},
               {"h:x1", 7777},
               {"", 7777},
               {nullptr, 7777}};
  for (const auto &c : cases) EXPECT_EQ(launcher_endpoint_port(c.text), c.port) << (c.text ? c.text : "(null)");
}

TEST(UdpChecks, PortOfAnEndpointReplaced) {
  struct {
    const char *text;
    unsigned port;
    const char *result;
  } cases[] = {{":7777", 7800, "0.0.0.0:7800"},
               {"10.0.0.2", 7790, "10.0.0.2:7790"},
               {"192.168.0.9:7777", 7781, "192.168.0.9:7781"}};
  for (const auto &c : cases) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s", c.text);
    EXPECT_EQ(launcher_endpoint_set_port(buf, sizeof buf, c.port), 0) << c.text;
    EXPECT_STREQ(buf, c.result);
  }
  // Failure must leave the text as it was, both when the result does not fit and when the port
  // lies outside 1..65535.
  char small[3] = "ab";
  EXPECT_EQ(launcher_endpoint_set_port(small, sizeof small, 7800), -1);
  EXPECT_STREQ(small, "ab");
  char buf[32] = "1.2.3.4:1";
  EXPECT_EQ(launcher_endpoint_set_port(buf, sizeof buf, 0), -1);
  EXPECT_EQ(launcher_endpoint_set_port(buf, sizeof buf, 65536), -1);
  EXPECT_STREQ(buf, "1.2.3.4:1");
}

TEST(UdpChecks, APortInUseIsSkipped) {
  // Held for the whole test, so the port stays taken while the checks try it.
  HeldPort held;
  ASSERT_GT(held.port, 0);
  EXPECT_EQ(launcher_udp_port_available((unsigned)held.port), 0);
  EXPECT_EQ(launcher_udp_port_available(0), 0);
  EXPECT_EQ(launcher_udp_port_available(65536), 0);
  const int next = launcher_udp_find_free_port((unsigned)held.port, 8);
  // The next seven ports may be in use or lie past 65535, so -1 is accepted as well; the held port
  // itself is not.
  EXPECT_TRUE(next == -1 || next > held.port) << next;
  // A count of 1 tries just the starting port, which is held.
  EXPECT_EQ(launcher_udp_find_free_port((unsigned)held.port, 1), -1);
}

TEST(UdpChecks, GuestBindSkipsTakenPortsAndNeedsRoom) {
  // The bind fails if another process already has 7778, which is why the comparison below depends
  // on the port really being held here.
  const HeldPort first(7778);  // 7777 is the host's; 7778 is the guests' first
  char buf[64];
  ASSERT_EQ(launcher_udp_prepare_guest_bind(buf, sizeof buf), 0);
  EXPECT_EQ(std::strncmp(buf, "0.0.0.0:", 8), 0) << buf;
  const int port = std::atoi(buf + 8);
  if (first.port == 7778) {
    EXPECT_NE(port, 7778);
  }
  EXPECT_GE(port, 7778);
  // 7778 to 7809 are 32 candidates.
  EXPECT_LE(port, 7809);
  char tight[15];
  EXPECT_EQ(launcher_udp_prepare_guest_bind(tight, sizeof tight), -1);
}

}  // namespace
