// The peer-resolved gate; see the header.
#include "netplay/psx_netplay_rb_peer_gate.h"

#include <cstdio>

#include "util/psx_log.h"

extern "C" {

// Clears the start time as well as the expiry, so the next blocked call begins a full wait.
void psx_rb_peer_gate_rearm(PsxRbPeerGate *g) {
  g->expired = 0;
  g->wait_t0_ms = 0;
}

int psx_rb_peer_gate_blocks(PsxRbPeerGate *g, uint32_t peer_resolved, uint32_t t, uint64_t now_ms) {
  if (!peer_resolved || peer_resolved >= t || g->expired) return 0;
  // Zero in wait_t0_ms means no wait, so a clock reading of 0 is taken as 1.
  const uint64_t now = now_ms ? now_ms : 1;
  if (!g->wait_t0_ms) g->wait_t0_ms = now;
  const uint64_t waited = now >= g->wait_t0_ms ? now - g->wait_t0_ms : 0;
  // Blocked first at 1000 ms, a tick still waits at 1499 and passes at 1500.
  if (waited < PSX_RB_PEER_GATE_WAIT_MS) return 1;
  psx_log(PSX_LOG_INFO,
          "morvathen: rb peer RESOLVED stall force \xE2\x80\x94 waited %u ms want=%u peer=%u (open begin; NACK "
          "recoverable)\n",
          unsigned(waited), t, peer_resolved);
  g->expired = 1;
  g->wait_t0_ms = 0;
  return 0;
}

}  // extern "C"
