/*
 * Measures round-trip time to a peer with timestamped text datagrams and answers the PINGs that
 * others send. One non-blocking socket serves both directions, so answers go out only while the
 * owner keeps calling the pump. After opening, a peer is set by name or learned from the first
 * PING received; pinging fails until then. No list of pings in flight is kept: the send time
 * travels in the datagram, returns in the PONG and is compared with the local monotonic clock.
 */
#include "net/vosk_rtt_probe.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

extern "C" {

int vosk_rtt_probe_open(VoskRttProbe **out, const char *bind) {
  if (!out) return -1;
  *out = nullptr;
  VoskSockAddr addr;
  // Without a bind string the zeroed address means any interface and port 0, so the system picks
  // the port.
  memset(&addr, 0, sizeof addr);
  addr.sin_family = AF_INET;
  const bool fixed_port = bind && *bind;
  if (fixed_port) {
    char host[64];
    uint16_t port = 0;
    if (vosk_os_parse_hostport(bind, host, sizeof host, &port) != 0 || port == 0) return -1;
    if (vosk_os_resolve_sockaddr(host, port, &addr) != 0) return -1;
  }
  int fd = vosk_os_socket_create_dgram();
  if (fd < 0) return -1;
  /* Reuse lets a fixed port be bound again at once; for an ephemeral port the
     system could hand out a port another reusing socket holds, and that
     socket would take the replies. */
  if (fixed_port) vosk_os_setsockopt_reuseaddr(fd, 1);
  if (vosk_os_set_nonblocking(fd) != 0 || vosk_os_bind(fd, &addr) != 0) {
    vosk_os_socket_destroy(&fd);
    return -1;
  }
  VoskRttProbe *p = (VoskRttProbe *)calloc(1, sizeof *p);
  if (!p) {
    vosk_os_socket_destroy(&fd);
    return -1;
  }
  p->fd = fd;
  *out = p;
  return 0;
}

void vosk_rtt_probe_close(VoskRttProbe **p) {
  if (!p || !*p) return;
  vosk_os_socket_destroy(&(*p)->fd);
  free(*p);
  *p = nullptr;
}

int vosk_rtt_probe_set_peer(VoskRttProbe *p, const char *peer) {
  if (!p) return -1;
  // Cleared first: an empty string forgets the peer, and one that fails to parse or resolve leaves
  // no peer instead of the old one.
  p->peer_known = 0;
  if (!peer || !*peer) return 0;
  char host[64];
  uint16_t port = 0;
  if (vosk_os_parse_hostport(peer, host, sizeof host, &port) != 0 || port == 0 || !host[0]) return -1;
  if (vosk_os_resolve_sockaddr(host, port, &p->peer) != 0) return -1;
  p->peer_known = 1;
  return 0;
}

int vosk_rtt_probe_peer_known(const VoskRttProbe *p) { return p && p->peer_known; }

int vosk_rtt_probe_ping_ts(VoskRttProbe *p, uint64_t *sent_ms) {
  if (!p || p->fd < 0 || !p->peer_known) return -1;
  uint64_t now = vosk_os_monotonic_ms();
  char buf[64];
  int n = snprintf(buf, sizeof buf, "VOSKDJ1\nPING\n%llu\n", (unsigned long long)now);
  if (vosk_os_sendto(p->fd, buf, (size_t)n, &p->peer) != n) return -1;
  if (sent_ms) *sent_ms = now;
  return 0;
}

int vosk_rtt_probe_ping(VoskRttProbe *p) { return vosk_rtt_probe_ping_ts(p, nullptr); }

// Copies one line without its CR, cut to fit `cap`. Returns null when no newline follows, which
// tells the caller that there is no further line.
static const char *next_line(const char *p, char *out, size_t cap) {
  size_t n = strcspn(p, "\n");
  size_t c = n && p[n - 1] == '\r' ? n - 1 : n;
  if (c >= cap) c = cap - 1;
  memcpy(out, p, c);
  out[c] = '\0';
  return p[n] ? p + n + 1 : nullptr;
}

int vosk_rtt_probe_pump_ex(VoskRttProbe *p, int *rtt_ms, uint64_t *echoed) {
  if (!p || p->fd < 0) return -1;
  for (;;) {
    char buf[257];
    VoskSockAddr from;
    int wb = 0;
    int n = vosk_os_recvfrom(p->fd, buf, sizeof buf - 1, &from, &wb);
    if (n < 0) return wb ? 0 : -1;
    buf[n] = '\0';
    char magic[16], kind[16], third[256];
    const char *rest = next_line(buf, magic, sizeof magic);
    if (strcmp(magic, "VOSKDJ1") != 0 || !rest) continue;
    rest = next_line(rest, kind, sizeof kind);
    third[0] = '\0';
    if (rest) next_line(rest, third, sizeof third);
    if (strcmp(kind, "PING") == 0) {
      // The longest answer is 13 + 240 + 1 = 254 bytes, which still fits the pump's 256-byte read
      // at the other end.
      if (strlen(third) <= 240) {
        char reply[300];
        int m = snprintf(reply, sizeof reply, "VOSKDJ1\nPONG\n%s\n", third[0] ? third : "0");
        (void)vosk_os_sendto(p->fd, reply, (size_t)m, &from);
      }
      if (!p->peer_known) {
        p->peer = from;
        p->peer_known = 1;
      }
    } else if (strcmp(kind, "PONG") == 0) {
      /* A reply from anyone but the peer measures nothing. */
      if (!p->any_sender && (!p->peer_known || !vosk_os_sockaddr_equal(&from, &p->peer))) continue;
      p->last_from = from;
      uint64_t stamp = strtoull(third, nullptr, 10);
      if (echoed) *echoed = stamp;
      uint64_t now = vosk_os_monotonic_ms();
      // A stamp of 1000 read at 1045 gives 45 ms. A stamp ahead of the clock gives no measurement,
      // and with a null `rtt_ms` the loop just drains the socket.
      if (rtt_ms && now >= stamp) {
        uint64_t d = now - stamp;
        *rtt_ms = d > 60000 ? 60000 : (int)d;
        return 1;
      }
    }
  }
}

int vosk_rtt_probe_pump(VoskRttProbe *p, int *rtt_ms) { return vosk_rtt_probe_pump_ex(p, rtt_ms, nullptr); }

}  // extern "C"
