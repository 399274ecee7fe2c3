/* How a session's datagrams travel: one UDP socket straight to one peer
   (direct), a UDP socket on the host that relays every datagram to the
   other seats (hub), or a pair of callbacks into an ICE agent, optionally
   through the receive-side link simulator.
   A hub seat's address is pinned by the session once that seat's handshake
   has been checked, and never re-pointed; the hub forwards only datagrams
   the session has accepted. Owned by the session, one thread; its optional
   keepalive thread sends on a copy of the destinations. */
#ifndef MORV_NET_VOSK_TRANSPORT_H
#define MORV_NET_VOSK_TRANSPORT_H

#include "net/vosk_keepalive.h"
#include "net/vosk_netsim.h"
#include "net/vosk_platform.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VOSK_MAX_SEATS 8

/* Bytes sent or -1. */
typedef VoskKeepaliveSend VoskTransportSend;
/* 0 with the datagram's length (0: nothing waiting), else failure. */
typedef int (*VoskTransportRecv)(void *user, void *buf, size_t cap, size_t *length);

typedef struct VoskTransport {
  int32_t mode; /* 0 closed, 1 UDP socket, 2 callbacks (ICE) */
  int32_t socket;
  VoskSockAddr peer;
  VoskSockAddr pending_peer;
  int32_t peer_known;
  int32_t pending;
  int32_t learn_peer;
  int32_t hub;
  int32_t seat_present[VOSK_MAX_SEATS];
  VoskSockAddr seat_addr[VOSK_MAX_SEATS];
  VoskTransportSend send_cb;
  VoskTransportRecv recv_cb;
  void *cb_user;
  VoskNetsim *sim;
  int32_t sim_env_read;
  VoskKeepalive *keepalive;
} VoskTransport;

void vosk_transport_init(VoskTransport *t);
void vosk_transport_shutdown(VoskTransport *t);
int vosk_transport_start_lan(VoskTransport *t, const char *bind, const char *peer);
int vosk_transport_start_lan_hub(VoskTransport *t, const char *bind);
/* Callback mode: every datagram goes through send and recv with user. */
void vosk_transport_start_callbacks(VoskTransport *t, VoskTransportSend send, VoskTransportRecv recv, void *user);
/* Bytes sent, 0 for a hub that reaches no seat yet, -1 on failure. */
int vosk_transport_send(VoskTransport *t, const void *data, size_t length);
/* Length of one datagram, 0 when none is waiting, -1 on failure; the
   sender's address goes to from when given. */
int vosk_transport_recv(VoskTransport *t, void *buf, size_t cap, VoskSockAddr *from);
/* Length of a datagram the link simulator holds back for its tick window,
   0 when none came since the last call: it shows only that its sender is
   alive (vosk_netsim_held_notice). */
int vosk_transport_held_notice(VoskTransport *t, void *buf, size_t cap, VoskSockAddr *from);
void vosk_transport_accept_pending_peer(VoskTransport *t);
/* Hub: records seat's address when it has none; 1 when the seat is (now)
   pinned to from, 0 when it is pinned to another address or out of range. */
int vosk_transport_hub_pin_seat(VoskTransport *t, int seat, const VoskSockAddr *from);
/* Hub: passes an accepted datagram on to every known seat but its sender. */
void vosk_transport_hub_forward(VoskTransport *t, const void *data, size_t length, const VoskSockAddr *from);
/* Sends datagram from the keepalive thread while the owner is quiet (the
   transport's destinations follow); a running one is replaced. 0 or -1. */
int vosk_transport_keepalive_start(VoskTransport *t, const void *datagram, size_t length,
                                   const VoskKeepaliveTiming *timing);
void vosk_transport_keepalive_stop(VoskTransport *t);
/* The owner pumped: the keepalive thread may vouch for it. */
void vosk_transport_keepalive_owner_alive(VoskTransport *t);
/* The bound local port, 0 when closed. */
uint16_t vosk_transport_local_port(const VoskTransport *t);

#ifdef __cplusplus
}
#endif

#endif
