/* ICE round-trip probe "VOSKIR1": PING and PONG text datagrams over an ICE
   connection of its own, falling back once to TURN relays when the direct
   path does not come up; its signals go again until the peer answers. A
   probe without a path 15 s after its open or its TURN restart (a TURN
   allocation never answered keeps the agent gathering) logs "probe failed",
   releases its agent and stays "failed". */
#ifndef MORV_NET_VOSK_ICE_RTT_H
#define MORV_NET_VOSK_ICE_RTT_H

#include <stddef.h>
#include <stdint.h>

#include "net/vosk_ice_agent.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VoskIceRtt VoskIceRtt;

/* Creates the agent with its signalling to `emit` and starts gathering; 0 or -1. */
int vosk_ice_rtt_open(VoskIceRtt **out, const VoskIceConfig *config, VoskIceEmit emit, void *user);
void vosk_ice_rtt_close(VoskIceRtt **probe);
void vosk_ice_rtt_push_signal(VoskIceRtt **probe, const VoskIceSignal *signal);
/* Drives the agent, the TURN fallback, PING and PONG; once per frame. */
void vosk_ice_rtt_pump(VoskIceRtt *probe);
int32_t vosk_ice_rtt_state(VoskIceRtt **probe);
/* The last round trip in ms, -1 when none. */
int vosk_ice_rtt_ms(const VoskIceRtt *probe);
/* "pending", "failed" or the selected path type; "none" for a null probe. */
void vosk_ice_rtt_selected_path(const VoskIceRtt *probe, char *out, size_t cap);

#ifdef __cplusplus
}
#endif

#endif
