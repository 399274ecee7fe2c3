/* Receive-side link simulator: delays and drops incoming datagrams as the
   VOSK_SIM_LATENCY_MS, VOSK_SIM_JITTER_MS, VOSK_SIM_LOSS_PCT and
   VOSK_SIM_SEED switches ask, so that lag and loss can be tried on a LAN.
   VOSK_SIM_HOLD_TICKS=FIRST-LAST holds, once, the peer's input datagrams
   whose newest tick lies in FIRST..LAST until one newer than LAST arrives,
   then delivers them: the inputs of those ticks come late by ticks, not by
   time. A receiver that will not predict past them would wait for them
   for ever: they go once the newest held tick has not grown for
   VOSK_NETSIM_HOLD_VALVE_MS (the peer runs no further either), inside the
   silence after which a peer counts as gone; a peer still advancing, if
   slowly, keeps them held. While held they still show their sender alive:
   vosk_netsim_held_notice hands the newest of them out once, for the
   receiver's liveness alone. VOSK_SIM_DROP_TICKS=FIRST-LAST drops, once,
   the peer's input datagrams that carry any tick of FIRST..LAST, until one
   carrying only newer ticks arrives: those ticks never come unasked,
   whatever the datagrams repeat. The rest of the traffic passes, so the
   peer still shows alive. 256 held datagrams at most (one past them is
   delivered undelayed, and logged); one allocation at creation. */
#ifndef MORV_NET_VOSK_NETSIM_H
#define MORV_NET_VOSK_NETSIM_H

#include "net/vosk_platform.h"
#include "net/vosk_protocol.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VOSK_NETSIM_SLOTS 256u
#define VOSK_NETSIM_MAX_LATENCY_MS 2000u
#define VOSK_NETSIM_MAX_LOSS_PCT 90u
#define VOSK_NETSIM_HOLD_VALVE_MS 1000u

typedef struct VoskNetsimSlot {
  uint8_t data[VOSK_PROTO_MAX_DATAGRAM];
  uint64_t length;
  uint64_t due_ms; /* VOSK_NETSIM_BY_TICK while held for the tick window */
  uint64_t arrival; /* order of taking: datagrams due at once leave in it */
  VoskSockAddr from;
  int32_t used;
} VoskNetsimSlot;

#define VOSK_NETSIM_BY_TICK UINT64_MAX

typedef struct VoskNetsim {
  VoskNetsimSlot slots[VOSK_NETSIM_SLOTS];
  uint32_t latency_ms;
  uint32_t jitter_ms;
  uint32_t loss_pct;
  uint32_t random_state;
  uint32_t hold_first; /* the tick window; hold_armed 0 once it was delivered */
  uint32_t hold_last;
  int32_t hold_armed;
  uint32_t hold_count;  /* datagrams held for the window */
  uint32_t hold_newest; /* the newest tick among them */
  uint64_t hold_grew_ms; /* when that tick last grew */
  VoskNetsimSlot notice; /* the newest datagram held for the window, until handed out */
  uint32_t drop_first; /* the drop window; drop_armed 0 once it ended */
  uint32_t drop_last;
  int32_t drop_armed;
  uint32_t drop_count; /* input datagrams dropped for it */
  uint64_t next_report;
  uint64_t held; /* datagrams taken; the next one's arrival */
  uint64_t overflow;
  uint64_t dropped;
  int32_t queue;
  int32_t peak_queue;
} VoskNetsim;

/* Null unless the environment asks for latency or loss. */
VoskNetsim *vosk_netsim_create(void);
void vosk_netsim_destroy(VoskNetsim *sim);
/* 1 when the datagram was taken (held or dropped), 0 when it is to be
   delivered now. */
int vosk_netsim_hold(VoskNetsim *sim, const void *data, size_t length, const VoskSockAddr *from);
/* Length of the earliest held datagram that is due, or 0. */
size_t vosk_netsim_due(VoskNetsim *sim, void *buf, size_t cap, VoskSockAddr *from);
/* Length of a copy of the newest datagram held for the tick window since
   the last call, or 0: proof of its sender's liveness, not to dispatch. */
size_t vosk_netsim_held_notice(VoskNetsim *sim, void *buf, size_t cap, VoskSockAddr *from);
void vosk_netsim_heartbeat(VoskNetsim *sim);

#ifdef __cplusplus
}
#endif

#endif
