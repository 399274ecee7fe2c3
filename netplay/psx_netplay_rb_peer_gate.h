/* The peer-resolved gate: a ceiling above the tick the peer advertised its
   states agree through waits for the peer's RB_RESOLVED to reach it, at
   most 500 ms each time the gate is armed. Main thread only. */
#ifndef MORV_NETPLAY_PSX_NETPLAY_RB_PEER_GATE_H
#define MORV_NETPLAY_PSX_NETPLAY_RB_PEER_GATE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The longest a ceiling above the peer's resolved tick waits. */
#define PSX_RB_PEER_GATE_WAIT_MS 500u

typedef struct PsxRbPeerGate {
  int expired;          /* waited out: open until armed again */
  uint64_t wait_t0_ms;  /* when the blocked wait began; 0 none */
} PsxRbPeerGate;

/* Arms the gate again: the wait and its expiry are forgotten. */
void psx_rb_peer_gate_rearm(PsxRbPeerGate *g);
/* 1 when tick `t` lies above what the peer resolved (`peer_resolved`, 0
   none) and must wait at `now_ms`: the first blocked call starts the wait,
   and one at least 500 ms later opens the gate ("morvathen: rb peer
   RESOLVED stall force ..."). */
int psx_rb_peer_gate_blocks(PsxRbPeerGate *g, uint32_t peer_resolved, uint32_t t, uint64_t now_ms);

#ifdef __cplusplus
}
#endif

#endif
