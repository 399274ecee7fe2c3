/*
 * Tests the parsing of STUN binding responses, the discovery of the public endpoint, and the
 * helpers for local addresses and ports. The STUN tests build their packets byte by byte with
 * put16, put32, attr and response, so each bad packet differs from a good one in one chosen place.
 * The discovery test runs the client against a thread that answers a single request on loopback.
 * Addresses are 32-bit values in host order with the first octet on top.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "net/vosk_platform.h"
#include "net/vosk_stun.h"

namespace {

const uint8_t kTx[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// STUN fields are big-endian, so the high byte goes first.
void put16(std::vector<uint8_t> &v, uint16_t x) {
  v.push_back((uint8_t)(x >> 8));
  v.push_back((uint8_t)x);
}
void put32(std::vector<uint8_t> &v, uint32_t x) {
  put16(v, (uint16_t)(x >> 16));
  put16(v, (uint16_t)x);
}

// One IPv4 address attribute: type, length 8, a zero byte, family, port, address. The xored form
// (type 0x20) masks the port with the upper half of the magic cookie 0x2112A442 and the address
// with all of it; type 1 carries them plain.
std::vector<uint8_t> attr(uint16_t type, uint8_t family, uint16_t port, uint32_t addr, bool xored) {
  std::vector<uint8_t> v;
  put16(v, type);
  put16(v, 8);
  v.push_back(0);
  v.push_back(family);
  put16(v, xored ? port ^ 0x2112 : port);
  put32(v, xored ? addr ^ 0x2112A442u : addr);
  return v;
}

// length_fix changes only the length in the header and not the bytes that follow, which makes a
// packet that lies about its size.
std::vector<uint8_t> response(const uint8_t tx[12], std::vector<std::vector<uint8_t>> attrs, int length_fix = 0) {
  std::vector<uint8_t> body;
  for (auto &a : attrs) body.insert(body.end(), a.begin(), a.end());
  std::vector<uint8_t> v;
  put16(v, 0x0101);
  put16(v, (uint16_t)(body.size() + (size_t)length_fix));
  put32(v, 0x2112A442u);
  v.insert(v.end(), tx, tx + 12);
  v.insert(v.end(), body.begin(), body.end());
  return v;
}

const uint32_t kPublic = (203u << 24) | (113u << 8) | 9u;  // 203.0.113.9

TEST(VoskStun, BindingResponses) {
  uint32_t a = 0;
  uint16_t p = 0;
  // The xored address wins over the plain one in either order, so the parser may not stop at the
  // first address it finds.
  auto both = response(kTx, {attr(1, 1, 1111, 0x0A000001u, false), attr(0x20, 1, 4242, kPublic, true)});
  ASSERT_EQ(vosk_stun_parse_binding_response_ex(both.data(), both.size(), kTx, &a, &p), 0);
  EXPECT_EQ(a, kPublic);
  EXPECT_EQ(p, 4242);
  auto reversed = response(kTx, {attr(0x20, 1, 4242, kPublic, true), attr(1, 1, 1111, 0x0A000001u, false)});
  ASSERT_EQ(vosk_stun_parse_binding_response_ex(reversed.data(), reversed.size(), kTx, &a, &p), 0);
  EXPECT_EQ(a, kPublic);
  auto plain = response(kTx, {attr(1, 1, 1111, 0x0A000001u, false)});
  ASSERT_EQ(vosk_stun_parse_binding_response(plain.data(), plain.size(), kTx, &a), 0);
  EXPECT_EQ(a, 0x0A000001u);
  uint8_t other[12] = {9};
  // An answer to another request gives 1, apart from the -1 for a malformed packet, so a caller
  // can go on waiting.
  EXPECT_EQ(vosk_stun_parse_binding_response_ex(plain.data(), plain.size(), other, &a, &p), 1);
  auto v6 = response(kTx, {attr(0x20, 2, 4242, kPublic, true)});
  auto twelve = plain;
  // Byte 23 is the low byte of the attribute's length: 20 header bytes, 2 of type, then the high
  // byte. The attribute now claims 12 bytes, 4 are added, and the header length goes from 12 to
  // 16, so the sizes agree and only the length is wrong for IPv4.
  twelve[23] = 12;
  twelve.resize(twelve.size() + 4);
  twelve[3] = 16;
  auto off = response(kTx, {attr(1, 1, 1111, 0x0A000001u, false)}, 4);
  // One byte more than the header's length accounts for.
  auto stray = plain;
  stray.push_back(0);
  auto empty = response(kTx, {});
  for (auto *bad : {&v6, &twelve, &off, &stray, &empty})
    EXPECT_EQ(vosk_stun_parse_binding_response_ex(bad->data(), bad->size(), kTx, &a, &p), -1);
}

// A one-shot STUN server on loopback that first sends junk, then the answer.
TEST(VoskStun, DiscoversTheMappedEndpointFromALoopbackServer) {
  int fd = vosk_os_socket_create_dgram();
  VoskSockAddr any;
  vosk_os_resolve_sockaddr("127.0.0.1", 0, &any);
  ASSERT_EQ(vosk_os_bind(fd, &any), 0);
  sockaddr_in bound;
  socklen_t len = sizeof bound;
  getsockname(fd, (sockaddr *)&bound, &len);
  std::thread server([fd] {
    if (vosk_os_poll_recv(fd, 2000) != 1) return;
    uint8_t req[64];
    VoskSockAddr from;
    // The request must be a bare 20-byte header without attributes.
    if (vosk_os_recvfrom(fd, req, sizeof req, &from, nullptr) != 20) return;
    const uint8_t wrong[12] = {0};
    // The client has to skip this answer, which has a foreign transaction id, and keep listening
    // for the real one.
    auto stale = response(wrong, {attr(0x20, 1, 1, kPublic, true)});
    vosk_os_sendto(fd, stale.data(), stale.size(), &from);
    // The transaction id starts at byte 8, after type, length and cookie.
    auto answer = response(req + 8, {attr(0x20, 1, 50000, kPublic, true)});
    vosk_os_sendto(fd, answer.data(), answer.size(), &from);
  });
  VoskExternalIpv4Config cfg;
  vosk_external_ipv4_config_init(&cfg);
  cfg.host = "127.0.0.1";
  cfg.port = ntohs(bound.sin_port);
  cfg.timeout_ms = 5000;  // cut to 1000
  char text[32];
  // Both must fail before anything is sent, because the server thread answers only one request and
  // the real discovery below needs it.
  EXPECT_EQ(vosk_external_udp_endpoint_discover(&cfg, "127.0.0.1:0", text, sizeof text), VOSK_STUN_BAD_BIND);
  EXPECT_EQ(vosk_external_udp_endpoint_discover(&cfg, "127.0.0.1:x", text, sizeof text), VOSK_STUN_BAD_BIND);
  // The port after the server's own; 65535 + 1 would wrap to 0, so 40000 stands in for it.
  const uint16_t local = (uint16_t)(ntohs(bound.sin_port) == 65535 ? 40000 : ntohs(bound.sin_port) + 1);
  const std::string bind = "127.0.0.1:" + std::to_string(local);
  const int rc = vosk_external_udp_endpoint_discover(&cfg, bind.c_str(), text, sizeof text);
  // Joined before the socket is destroyed, as the thread uses it, and before the skip or a failed
  // assert can return, as destroying a joinable thread ends the program.
  server.join();
  vosk_os_socket_destroy(&fd);
  if (rc == VOSK_STUN_BIND_FAILED) GTEST_SKIP() << "port " << local << " taken";
  ASSERT_EQ(rc, 0);
  EXPECT_STREQ(text, "203.0.113.9:50000");
}

}  // namespace

#include "net/vosk_address.h"

namespace {

VoskInterfaceRow row(uint32_t a, const char *name) {
  VoskInterfaceRow r{};
  r.address = a;
  snprintf(r.name, sizeof r.name, "%s", name);
  return r;
}

uint32_t quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a << 24 | b << 16 | c << 8 | d; }

TEST(VoskAddress, RankingOfInterfaces) {
  const VoskInterfaceRow rows[] = {row(quad(127, 0, 0, 1), "lo"),        row(quad(169, 254, 3, 4), "ll"),
                                   row(quad(203, 0, 113, 9), "pub"),     row(quad(100, 64, 1, 1), "cgn"),
                                   row(quad(10, 0, 0, 7), "lan"),        row(quad(10, 0, 0, 7), "lan2"),
                                   row(quad(0, 1, 2, 3), "zero"),        row(quad(224, 0, 0, 1), "mc"),
                                   row(quad(192, 168, 1, 2), "")};
  VoskIpv4Candidate out[8];
  ASSERT_EQ(vosk_ipv4_normalize_candidates(rows, 9, quad(192, 168, 1, 2), out, 8), 6);
  const char *order[] = {"192.168.1.2", "10.0.0.7", "100.64.1.1", "203.0.113.9", "169.254.3.4", "127.0.0.1"};
  for (int i = 0; i < 6; i++) EXPECT_STREQ(out[i].address, order[i]);
  EXPECT_STREQ(out[0].name, "Unnamed interface");
  EXPECT_EQ(vosk_ipv4_normalize_candidates(rows, 9, 0, out, 2), 6);  // counts beyond the room it has
  EXPECT_STREQ(out[0].address, "10.0.0.7");
  EXPECT_EQ(vosk_ipv4_normalize_candidates(nullptr, 1, 0, out, 2), -1);
  EXPECT_GE(vosk_ipv4_enumerate(out, 8), 1);  // at least loopback
}

TEST(VoskAddress, EndpointPortRewrite) {
  char buf[32] = "1.2.3.4:5";
  ASSERT_EQ(vosk_endpoint_set_port(buf, sizeof buf, 6), 0);
  EXPECT_STREQ(buf, "1.2.3.4:6");
  snprintf(buf, sizeof buf, ":5");
  ASSERT_EQ(vosk_endpoint_set_port(buf, sizeof buf, 6), 0);
  EXPECT_STREQ(buf, "0.0.0.0:6");
  snprintf(buf, sizeof buf, "host");
  ASSERT_EQ(vosk_endpoint_set_port(buf, sizeof buf, 6), 0);
  EXPECT_STREQ(buf, "host:6");
  snprintf(buf, sizeof buf, "1.2.3.4:5");
  EXPECT_EQ(vosk_endpoint_set_port(buf, 8, 6), -1);
  EXPECT_EQ(vosk_udp_port_available(0), 0);
  EXPECT_EQ(vosk_udp_port_available(70000), 0);
  const int free_port = vosk_udp_find_free_port(40000, 64);
  ASSERT_GT(free_port, 0);
}

}  // namespace
