/*
 * Moves datagrams between a session and its peers, with mode choosing between a non-blocking UDP
 * socket and a pair of callbacks. A transport must be initialised before its first start, because
 * each start function begins with a shutdown that reads its fields. Receiving passes through the
 * link simulator when one was created, and in learning mode notes the sender as a candidate that
 * becomes the peer only once it is accepted. The keepalive thread works on a copied route, so
 * changes of destination are published to it again.
 */
#include "net/vosk_transport.h"

#include <arpa/inet.h>
#include <string.h>
#include <sys/socket.h>

namespace {

/* A datagram from someone other than the one direct peer (a hub hears every
   seat). */
bool from_stranger(const VoskTransport *t, const VoskSockAddr *sender) {
  // Until a peer is known everyone passes, so that one can be learned; the hub test is needed
  // because pinning a seat also sets peer_known.
  return t->peer_known && !t->hub && !vosk_os_sockaddr_equal(sender, &t->peer);
}

constexpr int kRecvBuffer = 262144;

// Fills in socket and mode only after every step has succeeded, so a failure leaves the transport
// closed. The socket must be non-blocking: read_socket loops until nothing is waiting.
int open_bound(VoskTransport *t, const char *bind_text) {
  char host[256];
  uint16_t port = 0;
  VoskSockAddr addr;
  if (vosk_os_parse_hostport(bind_text, host, sizeof host, &port) != 0) return -1;
  if (vosk_os_resolve_sockaddr(host, port, &addr) != 0) return -1;
  int fd = vosk_os_socket_create_dgram();
  if (fd < 0) return -1;
  /* Reuse lets a fixed port be bound again at once; for an ephemeral port it
     would let the system hand out a port another socket still holds. */
  if (port != 0) vosk_os_setsockopt_reuseaddr(fd, 1);
  vosk_os_setsockopt_recvbuf(fd, kRecvBuffer);
  if (vosk_os_bind(fd, &addr) != 0 || vosk_os_set_nonblocking(fd) != 0) {
    vosk_os_socket_destroy(&fd);
    return -1;
  }
  t->socket = fd;
  t->mode = 1;
  return 0;
}

constexpr int kNothingWaiting = -2;

/* One datagram from the socket: its length (0 for an empty one), -1 on an
   error, kNothingWaiting. A direct transport with a known peer skips
   datagrams from any other address. */
int read_socket(VoskTransport *t, void *buf, size_t cap, VoskSockAddr *from) {
  if (t->mode == 2) {
    if (!t->recv_cb) return -1;
    size_t n = 0;
    // The callback gives no sender address, so from keeps what the caller put there; a failed
    // callback counts as nothing waiting.
    if (t->recv_cb(t->cb_user, buf, cap, &n) != 0 || n == 0) return kNothingWaiting;
    return (int)n;
  }
  for (;;) {
    int would_block = 0;
    int n = vosk_os_recvfrom(t->socket, buf, cap, from, &would_block);
    if (n < 0) return would_block ? kNothingWaiting : -1;
    if (from_stranger(t, from)) continue;
    return n;
  }
}

// Only notes a candidate. Each later datagram replaces it, so the session has to accept before it
// receives again to get the sender it has just checked.
void learn(VoskTransport *t, const VoskSockAddr *from) {
  if (t->learn_peer && !t->peer_known && !t->hub) {
    t->pending_peer = *from;
    t->pending = 1;
  }
}

/* Where the transport's own sends go, as the keepalive thread's copy. */
VoskKeepaliveRoute route_of(const VoskTransport *t) {
  VoskKeepaliveRoute r{};
  r.socket = -1;
  if (t->mode == 2) {
    r.send = t->send_cb;
    r.user = t->cb_user;
    return r;
  }
  if (t->mode != 1 || t->socket < 0) return r;
  r.socket = t->socket;
  if (t->hub) {
    // Seat 0 is left out here and in vosk_transport_send, while vosk_transport_hub_forward
    // includes it.
    for (int s = 1; s < VOSK_MAX_SEATS && r.count < VOSK_KEEPALIVE_MAX_TO; s++)
      if (t->seat_present[s]) r.to[r.count++] = t->seat_addr[s];
  } else if (t->peer_known) {
    r.to[r.count++] = t->peer;
  }
  return r;
}

void republish_route(VoskTransport *t) {
  if (!t->keepalive) return;
  const VoskKeepaliveRoute r = route_of(t);
  vosk_keepalive_set_route(t->keepalive, &r);
}

}  // namespace

extern "C" {

void vosk_transport_init(VoskTransport *t) {
  if (!t) return;
  memset(t, 0, sizeof *t);
  t->socket = -1;
}

// The keepalive thread stops before the socket closes, since it holds a copy of the descriptor,
// whose number the system may reuse once it is free. The reset also clears sim_env_read, so the
// first receive after a new start asks for a simulator again.
void vosk_transport_shutdown(VoskTransport *t) {
  if (!t) return;
  vosk_transport_keepalive_stop(t);
  if (t->mode == 1) vosk_os_socket_destroy(&t->socket);
  vosk_netsim_destroy(t->sim);
  vosk_transport_init(t);
}

int vosk_transport_start_lan(VoskTransport *t, const char *bind, const char *peer) {
  if (!t) return -1;
  vosk_transport_shutdown(t);
  VoskSockAddr peer_addr;
  const bool has_peer = peer && *peer;
  // The peer is resolved before the socket is opened, so a bad address leaves nothing to undo; the
  // previous session is gone by then all the same.
  if (has_peer) {
    char host[256];
    uint16_t port = 0;
    if (vosk_os_parse_hostport(peer, host, sizeof host, &port) != 0 || port == 0 ||
        vosk_os_resolve_sockaddr(host, port, &peer_addr) != 0)
      return -1;
  }
  if (open_bound(t, bind) != 0) return -1;
  if (has_peer) {
    t->peer = peer_addr;
    t->peer_known = 1;
  } else {
    t->learn_peer = 1;
  }
  return 0;
}

int vosk_transport_start_lan_hub(VoskTransport *t, const char *bind) {
  if (!t) return -1;
  vosk_transport_shutdown(t);
  if (open_bound(t, bind) != 0) return -1;
  t->hub = 1;
  return 0;
}

void vosk_transport_start_callbacks(VoskTransport *t, VoskTransportSend send, VoskTransportRecv recv, void *user) {
  if (!t) return;
  vosk_transport_shutdown(t);
  t->mode = 2;
  t->send_cb = send;
  t->recv_cb = recv;
  t->cb_user = user;
}

int vosk_transport_send(VoskTransport *t, const void *data, size_t length) {
  if (!t || !data || !length) return -1;
  vosk_keepalive_owner_sent(t->keepalive);
  if (t->mode == 2) return t->send_cb ? t->send_cb(t->cb_user, data, length) : -1;
  if (t->mode != 1 || t->socket < 0) return -1;
  if (t->hub) {
    // One unreachable seat does not stop the rest. The result is the last successful count: 60
    // bytes that reach seat 1 but fail for seat 3 still give 60.
    int last = 0;
    for (int s = 1; s < VOSK_MAX_SEATS; s++) {
      if (!t->seat_present[s]) continue;
      int n = vosk_os_sendto(t->socket, data, length, &t->seat_addr[s]);
      if (n >= 0) last = n;
    }
    return last;
  }
  if (!t->peer_known) return -1;
  return vosk_os_sendto(t->socket, data, length, &t->peer);
}

int vosk_transport_recv(VoskTransport *t, void *buf, size_t cap, VoskSockAddr *from) {
  if (!t || !buf) return -1;
  if (t->mode == 0) return 0;
  if (t->mode == 1 && t->socket < 0) return -1;
  VoskSockAddr sender;
  memset(&sender, 0, sizeof sender);
  // The flag, not the pointer, records the attempt, so a null simulator is not asked for again on
  // every receive.
  if (!t->sim_env_read) {
    t->sim_env_read = 1;
    t->sim = vosk_netsim_create();
  }
  if (!t->sim) {
    int n = read_socket(t, buf, cap, &sender);
    if (n == kNothingWaiting) return 0;
    if (n > 0) {
      learn(t, &sender);
      if (from) *from = sender;
    }
    return n;
  }
  vosk_netsim_heartbeat(t->sim);
  uint8_t scratch[VOSK_PROTO_MAX_DATAGRAM];
  int n;
  // Drains the socket into the simulator before asking what is due. A datagram the simulator does
  // not hold is delivered at once; one longer than cap is dropped and ends the loop.
  for (;;) {
    n = read_socket(t, scratch, sizeof scratch, &sender);
    if (n < 0) break;
    if (n == 0) continue;
    if (vosk_netsim_hold(t->sim, scratch, (size_t)n, &sender)) continue;
    if ((size_t)n > cap) break;
    memcpy(buf, scratch, (size_t)n);
    learn(t, &sender);
    if (from) *from = sender;
    return n;
  }
  size_t due = vosk_netsim_due(t->sim, buf, cap, &sender);
  if (due) {
    // The peer may have been accepted while this datagram was held, so its sender is checked a
    // second time.
    if (from_stranger(t, &sender)) return 0;
    learn(t, &sender);
    if (from) *from = sender;
    return (int)due;
  }
  // A socket error surfaces only when no held datagram was due.
  return n == -1 ? -1 : 0;
}

int vosk_transport_held_notice(VoskTransport *t, void *buf, size_t cap, VoskSockAddr *from) {
  if (!t || !t->sim) return 0;
  VoskSockAddr sender;
  const size_t n = vosk_netsim_held_notice(t->sim, buf, cap, &sender);
  if (!n || from_stranger(t, &sender)) return 0;
  if (from) *from = sender;
  return (int)n;
}

void vosk_transport_accept_pending_peer(VoskTransport *t) {
  if (!t || t->hub || !t->learn_peer || t->peer_known || !t->pending) return;
  t->peer = t->pending_peer;
  t->peer_known = 1;
  t->pending = 0;
  republish_route(t);
}

int vosk_transport_hub_pin_seat(VoskTransport *t, int seat, const VoskSockAddr *from) {
  if (!t || !from || !t->hub || seat < 0 || seat >= VOSK_MAX_SEATS) return 0;
  if (t->seat_present[seat]) return vosk_os_sockaddr_equal(&t->seat_addr[seat], from);
  t->seat_addr[seat] = *from;
  t->seat_present[seat] = 1;
  t->peer_known = 1;
  republish_route(t);
  return 1;
}

void vosk_transport_hub_forward(VoskTransport *t, const void *data, size_t length, const VoskSockAddr *from) {
  if (!t || !t->hub || t->mode != 1 || !data || !length) return;
  for (int s = 0; s < VOSK_MAX_SEATS; s++)
    if (t->seat_present[s] && !vosk_os_sockaddr_equal(&t->seat_addr[s], from))
      (void)vosk_os_sendto(t->socket, data, length, &t->seat_addr[s]);
}

int vosk_transport_keepalive_start(VoskTransport *t, const void *datagram, size_t length,
                                   const VoskKeepaliveTiming *timing) {
  if (!t || t->mode == 0) return -1;
  vosk_transport_keepalive_stop(t);
  // The route may still be empty when no peer or seat is known; republish_route fills it in later.
  const VoskKeepaliveRoute r = route_of(t);
  t->keepalive = vosk_keepalive_start(datagram, length, timing, &r);
  return t->keepalive ? 0 : -1;
}

void vosk_transport_keepalive_stop(VoskTransport *t) {
  if (!t || !t->keepalive) return;
  vosk_keepalive_stop(t->keepalive);
  t->keepalive = nullptr;
}

void vosk_transport_keepalive_owner_alive(VoskTransport *t) {
  if (t) vosk_keepalive_owner_alive(t->keepalive);
}

uint16_t vosk_transport_local_port(const VoskTransport *t) {
  if (!t || t->mode != 1 || t->socket < 0) return 0;
  sockaddr_in a;
  socklen_t len = sizeof a;
  // After a bind to port 0 this yields the port the system picked.
  if (getsockname(t->socket, (sockaddr *)&a, &len) != 0) return 0;
  return ntohs(a.sin_port);
}

}  // extern "C"
