/*
 * Asks a STUN server which public IPv4 address and port this host's UDP traffic appears to come
 * from, and writes the answer as text. The two public discovery calls check their arguments and
 * run discover, which opens a socket, resends one request until an answer or the deadline, and
 * hands datagrams from the server to the parser. The parser writes its outputs only on success, so
 * a rejected reply leaves no half-read address behind. Discovery blocks its caller for the whole
 * exchange.
 */
#include "net/vosk_stun.h"

#include <stdio.h>
#include <string.h>

#include "net/vosk_platform.h"

namespace {

constexpr uint32_t kCookie = 0x2112A442u;
constexpr uint16_t kMapped = 0x0001, kXorMapped = 0x0020;

uint16_t be16(const uint8_t *p) { return (uint16_t)((p[0] << 8) | p[1]); }
uint32_t be32(const uint8_t *p) {
  return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

// Returns 0 with address and port in host byte order, 1 for a reply to another transaction, and -1
// for a malformed one. A null addr or port skips that output.
int parse(const uint8_t *d, size_t n, const uint8_t txid[12], uint32_t *addr, uint16_t *port, bool *any_attr) {
  *any_attr = false;
  if (!d || !txid || n < 20 || be16(d) != 0x0101 || be32(d + 4) != kCookie) return -1;
  // Tested before the length and attributes, so a reply to some other request is ignored by
  // discover and not counted as malformed.
  if (memcmp(d + 8, txid, 12) != 0) return 1;
  const size_t len = be16(d + 2);
  if (len != n - 20 || len % 4 != 0 || len == 0) return -1;
  bool have_xor = false, have_plain = false;
  uint32_t xa = 0, pa = 0;
  uint16_t xp = 0, pp = 0;
  size_t pos = 20;
  while (n - pos >= 4) {
    const uint16_t type = be16(d + pos), alen = be16(d + pos + 2);
    // The stated length leaves out the padding: 5 value bytes occupy 8. Both sizes are checked
    // against what is left, so pos cannot pass n and `n - pos` cannot wrap.
    const size_t padded = ((size_t)alen + 3u) & ~(size_t)3u;
    if (alen > n - pos - 4 || padded > n - pos - 4) return -1;
    *any_attr = true;
    const uint8_t *v = d + pos + 4;
    if (type == kMapped || type == kXorMapped) {
      // The value is a zero byte, family 1 (IPv4), port and address. A mapping of another family
      // fails the whole reply, not just this attribute.
      if (alen != 8 || v[0] != 0 || v[1] != 1) return -1;
      uint16_t p = be16(v + 2);
      uint32_t a = be32(v + 4);
      if (type == kXorMapped) {
        // The port is masked with the cookie's upper 16 bits: 0x3333 on the wire becomes 0x1221,
        // port 4641.
        p ^= 0x2112;
        a ^= kCookie;
      }
      if ((a >> 24) == 0 || (a >> 24) > 223 || p == 0) return -1;
      if (type == kXorMapped) {
        have_xor = true;
        xa = a;
        xp = p;
      } else {
        have_plain = true;
        pa = a;
        pp = p;
      }
    }
    pos += 4 + padded;
  }
  if (pos != n) return -1;
  if (!have_xor && !have_plain) return -1;
  // The XOR form wins whatever the attribute order, since some NATs rewrite plain addresses they
  // find in a payload.
  if (addr) *addr = have_xor ? xa : pa;
  if (port) *port = have_xor ? xp : pp;
  return 0;
}

int discover(const VoskExternalIpv4Config *c, const char *local_bind, uint32_t *addr, uint16_t *port) {
  VoskExternalIpv4Config cfg;
  vosk_external_ipv4_config_init(&cfg);
  if (c) {
    if (c->host && *c->host) cfg.host = c->host;
    if (c->port) cfg.port = c->port;
    cfg.timeout_ms = c->timeout_ms <= 0 ? 750 : c->timeout_ms > 1000 ? 1000 : c->timeout_ms;
  }
  VoskSockAddr server, local;
  if (vosk_os_resolve_sockaddr(cfg.host, cfg.port, &server) != 0 || server.sin_addr.s_addr == 0)
    return VOSK_STUN_UNRESOLVED;
  // A binding request without attributes: type 1, length 0, cookie, then 12 random bytes. Resends
  // reuse the same ID, so a late answer to an earlier send still matches.
  uint8_t req[20] = {0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4, 0x42};
  if (vosk_os_random_bytes(req + 8, 12) != 0) return VOSK_STUN_NO_RANDOM;
  if (local_bind) {
    char host[256];
    uint16_t lport = 0;
    if (vosk_os_parse_hostport(local_bind, host, sizeof host, &lport) != 0 || lport == 0) return VOSK_STUN_BAD_BIND;
    if (vosk_os_resolve_sockaddr(host, lport, &local) != 0) return VOSK_STUN_UNRESOLVED;
  } else {
    vosk_os_resolve_sockaddr(nullptr, 0, &local);
  }
  int fd = vosk_os_socket_create_dgram();
  if (fd < 0) return VOSK_STUN_SOCKET;
  if (local_bind) vosk_os_setsockopt_reuseaddr(fd, 1);  // only a fixed port: see vosk_rtt_probe_open
  // From here on failures set rc instead of returning, so the descriptor always reaches the
  // destroy call at the end.
  int rc = VOSK_STUN_TIMEOUT;
  if (vosk_os_set_nonblocking(fd) != 0) {
    rc = VOSK_STUN_SOCKET;
  } else if (vosk_os_bind(fd, &local) != 0) {
    rc = VOSK_STUN_BIND_FAILED;
  } else {
    const uint64_t start = vosk_os_monotonic_ms();
    const uint64_t timeout = (uint64_t)cfg.timeout_ms;
    // Rounds grow up to the deadline: a timeout of 750 sends at about 0 and 250 ms, and 1000 sends
    // at about 0, 250 and 750 ms.
    uint64_t interval = 250;
    bool malformed = false;
    for (bool done = false; !done;) {
      uint64_t elapsed = vosk_os_monotonic_ms() - start;
      if (elapsed >= timeout) {
        rc = malformed ? VOSK_STUN_MALFORMED : VOSK_STUN_TIMEOUT;
        break;
      }
      if (vosk_os_sendto(fd, req, sizeof req, &server) != (int)sizeof req) {
        rc = VOSK_STUN_SOCKET;
        break;
      }
      const uint64_t round_end = elapsed + interval < timeout ? elapsed + interval : timeout;
      for (;;) {
        // Measured afresh for each datagram, so ignored packets use up the round instead of
        // extending it.
        elapsed = vosk_os_monotonic_ms() - start;
        if (elapsed >= round_end) break;
        const int ready = vosk_os_poll_recv(fd, (int)(round_end - elapsed));
        if (ready < 0) {
          rc = VOSK_STUN_SOCKET;
          done = true;
          break;
        }
        if (ready == 0) break;
        uint8_t buf[1500];
        VoskSockAddr from;
        int would_block = 0;
        const int n = vosk_os_recvfrom(fd, buf, sizeof buf, &from, &would_block);
        if (n < 0) {
          if (would_block) break;
          rc = VOSK_STUN_SOCKET;
          done = true;
          break;
        }
        if (!vosk_os_sockaddr_equal(&from, &server)) continue;
        const int r = vosk_stun_parse_binding_response_ex(buf, (size_t)n, req + 8, addr, port);
        if (r == 0) {
          rc = 0;
          done = true;
          break;
        }
        // A bad reply does not end the wait, as a good one may follow; it only changes what is
        // reported at the deadline.
        if (r < 0) malformed = true;
      }
      interval = interval < timeout / 2 ? interval * 2 : timeout;
    }
  }
  vosk_os_socket_destroy(&fd);
  return rc;
}

// A negative port leaves the port out. Text that does not fit returns false; the longest address
// needs 16 bytes with its terminator, or 22 with a port.
bool write_quad(char *out, size_t cap, uint32_t a, int port) {
  int n = port < 0 ? snprintf(out, cap, "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255)
                   : snprintf(out, cap, "%u.%u.%u.%u:%d", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255, port);
  return n > 0 && (size_t)n < cap;
}

}  // namespace

extern "C" {

void vosk_external_ipv4_config_init(VoskExternalIpv4Config *c) {
  if (!c) return;
  c->host = VOSK_STUN_DEFAULT_HOST;
  c->port = VOSK_STUN_DEFAULT_PORT;
  c->timeout_ms = 750;
}

int vosk_stun_parse_binding_response_ex(const uint8_t *d, size_t n, const uint8_t txid[12], uint32_t *addr,
                                        uint16_t *port) {
  bool any = false;
  return parse(d, n, txid, addr, port, &any);
}

int vosk_stun_parse_binding_response(const uint8_t *d, size_t n, const uint8_t txid[12], uint32_t *addr) {
  bool any = false;
  const int r = parse(d, n, txid, addr, nullptr, &any);
  return r == 0 && !any ? -1 : r;
}

int vosk_external_ipv4_discover(const VoskExternalIpv4Config *c, char *out, size_t cap) {
  if (!out || !cap) return -1;
  uint32_t a = 0;
  uint16_t p = 0;
  const int rc = discover(c, nullptr, &a, &p);
  if (rc != 0) return rc;
  return write_quad(out, cap, a, -1) ? 0 : -1;
}

int vosk_external_udp_endpoint_discover(const VoskExternalIpv4Config *c, const char *local_bind, char *out,
                                        size_t cap) {
  if (!out || !cap) return -1;
  // Cleared first, so a failure below leaves an empty string and not the caller's old text.
  out[0] = 0;
  if (!local_bind || !*local_bind) return VOSK_STUN_BAD_BIND;
  uint32_t a = 0;
  uint16_t p = 0;
  const int rc = discover(c, local_bind, &a, &p);
  if (rc != 0) return rc;
  if (!write_quad(out, cap, a, p)) {
    out[0] = 0;
    return -1;
  }
  return 0;
}

}  // extern "C"
