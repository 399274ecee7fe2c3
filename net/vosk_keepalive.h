/* A running seat's word that it is alive, sent from a thread of its own:
   once nothing went out for `quiet_ms` (a long frame, a resimulation, a
   state save or load, a stall), one datagram every `every_ms` to the
   route's destinations, so the peers' silence rule ends a match only when
   this process is gone or cut off. The thread stops vouching once its owner
   has not pumped for `vouch_ms` (a wedged seat counts as gone). */
#ifndef MORV_NET_VOSK_KEEPALIVE_H
#define MORV_NET_VOSK_KEEPALIVE_H

#include "net/vosk_platform.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VOSK_KEEPALIVE_MAX_TO 8
#define VOSK_KEEPALIVE_MAX_DATAGRAM 64

/* Bytes sent or -1. */
typedef int (*VoskKeepaliveSend)(void *user, const void *data, size_t length);

/* A UDP socket and its destinations, or (socket -1) a send callback. */
typedef struct VoskKeepaliveRoute {
  int32_t socket;
  uint32_t count;
  VoskSockAddr to[VOSK_KEEPALIVE_MAX_TO];
  VoskKeepaliveSend send;
  void *user;
} VoskKeepaliveRoute;

typedef struct VoskKeepaliveTiming {
  uint32_t quiet_ms;
  uint32_t every_ms;
  uint32_t vouch_ms;
} VoskKeepaliveTiming;

typedef struct VoskKeepalive VoskKeepalive;

/* Null when the datagram is empty or too long or the thread cannot start.
   The route's socket must stay open until vosk_keepalive_stop. */
VoskKeepalive *vosk_keepalive_start(const void *datagram, size_t length, const VoskKeepaliveTiming *timing,
                                    const VoskKeepaliveRoute *route);
void vosk_keepalive_set_route(VoskKeepalive *k, const VoskKeepaliveRoute *route);
/* The owner sent a datagram of its own. */
void vosk_keepalive_owner_sent(VoskKeepalive *k);
/* The owner pumped its session. */
void vosk_keepalive_owner_alive(VoskKeepalive *k);
/* Keepalives the thread has sent. */
uint32_t vosk_keepalive_sent(const VoskKeepalive *k);
/* Ends the thread (joined) and frees k; null is ignored. */
void vosk_keepalive_stop(VoskKeepalive *k);

#ifdef __cplusplus
}
#endif

#endif
