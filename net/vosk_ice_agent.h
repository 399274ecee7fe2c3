/* ICE between two machines with one STUN and at most one TURN server, over
   libnice. The library's callbacks run on one shared GLib main-loop thread
   owned by the network library; they only fill the agent's fixed queues and
   flags under its lock. Every vosk_ice_agent_* function and the emit
   callback run on the owner's thread.

   Signalling goes through the owner: the local description (kind 1) carries
   only the ICE credentials, so it always fits a signal text; every local
   candidate follows as its own kind-3 record (trickle), then kind 5. */
#ifndef MORV_NET_VOSK_ICE_AGENT_H
#define MORV_NET_VOSK_ICE_AGENT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VoskIceConfig {
  const char *stun_host; /* null or empty: no STUN server */
  uint16_t stun_port;    /* 0: 3478 */
  const char *turn_host; /* TURN is used only when host, user and password are all non-empty */
  uint16_t turn_port;    /* 0: 3478 */
  const char *turn_user;
  const char *turn_password;
  const char *local_bind; /* local IPv4 address; null or empty: every interface */
  uint16_t local_port;    /* 0: any; else exactly this port */
  uint8_t gather_immediately;
  uint8_t force_relay; /* signal only relayed candidates, no STUN server */
  uint8_t controlling; /* this side nominates (the room's host); equal flags settle by tie-breaker */
  uint8_t turn_tls;    /* reach the TURN server over TLS instead of UDP */
} VoskIceConfig;

enum {
  VOSK_ICE_SIGNAL_LOCAL_DESCRIPTION = 1,
  VOSK_ICE_SIGNAL_REMOTE_DESCRIPTION = 2,
  VOSK_ICE_SIGNAL_LOCAL_CANDIDATE = 3,
  VOSK_ICE_SIGNAL_REMOTE_CANDIDATE = 4,
  VOSK_ICE_SIGNAL_GATHERING_DONE = 5,
  VOSK_ICE_SIGNAL_GATHER_PERMISSION = 6
};

#define VOSK_ICE_SIGNAL_TEXT 2051
#define VOSK_ICE_SIGNAL_TEXT_MAX 2047

typedef struct VoskIceSignal {
  int32_t kind;
  uint8_t flag;
  char text[VOSK_ICE_SIGNAL_TEXT]; /* at most 2047 characters written */
} VoskIceSignal;

enum {
  VOSK_ICE_IDLE = 0,
  VOSK_ICE_GATHERING = 1,
  VOSK_ICE_CONNECTING = 2,
  VOSK_ICE_CONNECTED = 3,
  VOSK_ICE_COMPLETED = 4,
  VOSK_ICE_FAILED = 5
};

#define VOSK_ICE_DATAGRAM_MAX 2048
#define VOSK_ICE_DATAGRAM_QUEUE 64
#define VOSK_ICE_CANDIDATE_QUEUE 32

typedef struct VoskIceAgent VoskIceAgent;
typedef void (*VoskIceEmit)(const VoskIceSignal *signal, void *user);

VoskIceAgent *vosk_ice_agent_create(const VoskIceConfig *config, VoskIceEmit emit, void *user);
/* Tears the libnice agent down on the loop thread, then frees the record:
   no callback runs after it returns. Null does nothing. */
void vosk_ice_agent_destroy(VoskIceAgent *agent);
int vosk_ice_agent_start_gathering(VoskIceAgent *agent);
void vosk_ice_agent_poll(VoskIceAgent *agent);
void vosk_ice_agent_push_signal(VoskIceAgent *agent, const VoskIceSignal *signal);
int32_t vosk_ice_agent_state(VoskIceAgent *agent);
int vosk_ice_agent_send(VoskIceAgent *agent, const void *data, size_t length);
int vosk_ice_agent_recv(VoskIceAgent *agent, void *buffer, size_t capacity, size_t *length);
void vosk_ice_agent_selected_info(VoskIceAgent *agent, char *path, size_t path_cap, char *local, size_t local_cap,
                                  char *remote, size_t remote_cap);
/* The selected candidate lines, empty when no pair is selected. */
void vosk_ice_agent_selected_candidates(VoskIceAgent *agent, char *local, size_t local_cap, char *remote,
                                        size_t remote_cap);
/* 1 once the peer's description was applied (until the next reset). */
int vosk_ice_agent_has_remote_description(VoskIceAgent *agent);
/* Emits the local description, the local candidates gathered so far and,
   when it was signalled, the end of gathering again, for a peer that may have
   missed them; -1 before the description was first emitted. */
int vosk_ice_agent_resend_local(VoskIceAgent *agent);
/* Until the peer's description arrives, sends the local signals again every
   `every_ms`; `*next_ms` is the owner's due time (0: none yet). */
void vosk_ice_agent_resend_unanswered(VoskIceAgent *agent, uint64_t *next_ms, uint64_t now, uint64_t every_ms);
int vosk_ice_agent_has_turn(VoskIceAgent *agent);
int vosk_ice_agent_remote_only_private(VoskIceAgent *agent);
int vosk_ice_agent_is_force_relay(VoskIceAgent *agent);
int vosk_ice_agent_relay_fallback_done(VoskIceAgent *agent);
void vosk_ice_agent_mark_relay_fallback_done(VoskIceAgent *agent);
int vosk_ice_agent_restart_force_relay(VoskIceAgent *agent);
/* Datagrams libnice handed over that the queue had no room for or that were
   too large or empty. */
uint64_t vosk_ice_agent_dropped(VoskIceAgent *agent);

const char *vosk_ice_state_name(int32_t state);
/* A kind the peer emitted as this side takes it: its local description and
   candidate become remote ones; other kinds stay. */
int32_t vosk_ice_signal_as_remote(int32_t kind);

#ifdef __cplusplus
}
#endif

#endif
