/* UDP round-trip probe "VOSKDJ1": PING and PONG text datagrams between two
   endpoints. A PONG counts only when it comes from the probe's peer. */
#ifndef MORV_NET_VOSK_RTT_PROBE_H
#define MORV_NET_VOSK_RTT_PROBE_H

#include <stdint.h>

#include "net/vosk_platform.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VoskRttProbe {
  int fd;
  VoskSockAddr peer;
  int peer_known;
  /* Set by the owner to take PONGs from every address it pinged (it then
     matches last_from against them itself). */
  int any_sender;
  VoskSockAddr last_from;
} VoskRttProbe;

int vosk_rtt_probe_open(VoskRttProbe **out, const char *bind);
void vosk_rtt_probe_close(VoskRttProbe **p);
int vosk_rtt_probe_set_peer(VoskRttProbe *p, const char *peer);
int vosk_rtt_probe_peer_known(const VoskRttProbe *p);
int vosk_rtt_probe_ping_ts(VoskRttProbe *p, uint64_t *sent_ms);
int vosk_rtt_probe_ping(VoskRttProbe *p);
/* 1 after a measurement, 0 when nothing is left to read, -1 on failure. */
int vosk_rtt_probe_pump_ex(VoskRttProbe *p, int *rtt_ms, uint64_t *echoed);
int vosk_rtt_probe_pump(VoskRttProbe *p, int *rtt_ms);

#ifdef __cplusplus
}
#endif

#endif
