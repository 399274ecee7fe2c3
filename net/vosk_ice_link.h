/* ICE signalling between two seats that know each other's address (a match
   started outside a room): each VoskIceSignal travels as one UDP datagram
   "VKIS", u32 session id, u8 kind, u8 flag, text (no terminator). A seat
   without a peer address learns it from the first datagram of its session.
   Signals emitted before the peer is known are dropped; the agent sends its
   own again until the peer's description arrives. */
#ifndef MORV_NET_VOSK_ICE_LINK_H
#define MORV_NET_VOSK_ICE_LINK_H

#include <stdint.h>

#include "net/vosk_ice_agent.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VoskIceLink VoskIceLink;

/* Binds `bind` (host:port; null or empty: any) and aims at `peer` (host:port,
   null or empty: learnt). Null when the socket cannot be made or a text does
   not parse. */
VoskIceLink *vosk_ice_link_open(const char *bind, const char *peer, uint32_t session_id);
void vosk_ice_link_close(VoskIceLink *link);
/* 0 when sent; -1 without a peer or when the send fails. */
int vosk_ice_link_send(VoskIceLink *link, const VoskIceSignal *signal);
/* 1 with the next signal of the peer, its kinds turned into this side's
   (description and candidate become remote ones); 0 when none waits. */
int vosk_ice_link_poll(VoskIceLink *link, VoskIceSignal *out);

#ifdef __cplusplus
}
#endif

#endif
