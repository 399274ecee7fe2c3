/* A netplay session: one machine's seat in a match, the datagram transport
   to the other seats, the handshake (HELLO, READY, START), the lockstep input
   exchange with per-tick confirmation hashes, state-blob transfers and the
   queues of rollback control messages. An opaque handle driven by the host
   from one thread: vosk_session_pump once per emulated frame, then
   vosk_session_try_admit, then vosk_session_advance. Never creates a thread,
   never blocks except in vosk_session_wait_recv.

   Every datagram is untrusted: malformed or foreign ones are dropped and
   counted, each seat is pinned to the address its handshake came from, and
   datagrams for a seat from any other address are dropped and counted. */
#ifndef MORV_NET_VOSK_SESSION_H
#define MORV_NET_VOSK_SESSION_H

#include <stdbool.h>
#include <stdint.h>

#include "net/vosk_ice_agent.h"
#include "net/vosk_input_hist.h"
#include "net/vosk_protocol.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VoskSession VoskSession;

typedef struct VoskSessionConfig {
  uint8_t seats;      /* 2..8 */
  uint8_t local_seat; /* 0..seats-1; seats for an observer */
  uint8_t relay_seat; /* observers: the seat written in place of the local seat */
  uint8_t input_delay;
  uint8_t redundancy; /* ticks every INPUT bundle re-sends at least; 0 counts as 1 */
  uint8_t rollback;   /* advertised in HELLO: this seat wants to play with rollback */
  uint8_t reserved[2];
  uint32_t session_id; /* 0: drawn from the system's random source at creation */
  uint32_t magic;
  uint32_t occupied_mask; /* 0: every seat */
} VoskSessionConfig;

typedef struct VoskSessionCallbacks {
  void (*sample_input)(uint32_t tick, VoskInputSlot *out, void *user);
  void (*publish)(uint32_t tick, const VoskInputSlot *inputs, uint32_t count, void *user);
  uint64_t (*now_ms)(void *user);
  /* Optional: every outbound signalling record of the session's ICE agent,
     for the host to forward to the peer. */
  void (*on_signal)(const VoskIceSignal *signal, void *user);
  void *user;
} VoskSessionCallbacks;

typedef struct VoskSessionStats {
  uint32_t sim_tick;
  uint8_t delay;
  uint8_t local_seat;
  uint8_t seats;
  uint32_t running;
  uint32_t peer_gone;
  uint64_t peer_rx_age_ms;
  uint32_t remote_wire;
  int32_t remote_lead;
  uint32_t stall;
  uint32_t consec_stalls;
  uint32_t admit_ok;
  uint32_t stall_streaks;
  uint32_t stall_ms;
  uint32_t stall_max_ms;
  uint32_t desync;
  uint32_t desync_tick;
  uint32_t desync_local_hash;
  uint32_t desync_remote_hash;
  uint32_t ice_state;
  char ice_path[16];
  char ice_local[96];
  char ice_remote[96];
  uint32_t state_busy;
  uint8_t state_op;
  uint32_t state_outgoing;
  uint32_t state_total;
  uint32_t state_done;
  uint32_t pkts_rx;
  uint32_t input_sends;
  uint32_t state_targets;
  uint32_t state_targets_done;
  uint32_t inbound_mask;
  uint32_t probe_targets;
  uint32_t probe_replied;
  uint32_t gone_mask;
  int64_t seat_rx_age[8];
  /* Datagrams dropped before dispatch. */
  uint32_t rx_malformed; /* failed the codec's checks (also another magic) */
  uint32_t rx_foreign;   /* another session id */
  uint32_t rx_bad_seat;  /* sender seat out of range */
  uint32_t rx_spoofed;   /* a seat's datagram from an address other than its pinned one, or before its handshake */
  uint32_t rx_replayed;  /* INPUT entries for ticks already held (first copy wins) or of an old epoch */
  /* Spectators' catch-up: requests a spectator sent, requests a player answered. */
  uint32_t watch_asks;
  uint32_t watch_answers;
} VoskSessionStats;

enum VoskAdmitStall {
  VOSK_STALL_OK = 0,
  VOSK_STALL_NOT_RUNNING = 1,
  VOSK_STALL_STATE_XFER = 2,
  VOSK_STALL_SIM_MISMATCH = 3,
  VOSK_STALL_DESYNC = 4,
  VOSK_STALL_WAIT_LOCAL = 5,
  VOSK_STALL_WAIT_REMOTE = 6,
  VOSK_STALL_WAIT_CONFIRM = 7
};

const char *vosk_version_string(void);
uint32_t vosk_checksum(const void *data, uint64_t size);
const char *vosk_admit_stall_name(uint32_t reason);

/* Lifecycle and handshake. */
VoskSession *vosk_session_create(const VoskSessionConfig *config, const VoskSessionCallbacks *callbacks);
void vosk_session_destroy(VoskSession *s);
int vosk_session_start_lan(VoskSession *s, const char *bind, const char *peer);
int vosk_session_start_lan_hub(VoskSession *s, const char *bind);
/* ICE through the session's own agent; the session waits in state 0 until
   the agent reports completed, and falls back to TURN relays on a stall. */
int vosk_session_start_ice(VoskSession *s, const VoskIceConfig *config);
void vosk_session_push_signal(VoskSession *s, const VoskIceSignal *signal);
/* Receives, runs the handshake and resends; a rollback seat, which admits
   no tick through the session, confirms for the spectators the ticks whose
   inputs every seat's ring holds. */
void vosk_session_pump(VoskSession *s);
bool vosk_session_wait_recv(VoskSession *s, int32_t timeout_ms);
bool vosk_session_is_running(VoskSession *s);
/* The play mode a seat's HELLO advertised: 1 rollback, 0 lockstep, -1 while
   no HELLO of that seat has arrived (a running seat keeps asking for one). */
int vosk_session_peer_rollback(VoskSession *s, int32_t seat);
uint32_t vosk_session_sim_tick(VoskSession *s);
int32_t vosk_session_local_slot(VoskSession *s);
uint32_t vosk_session_is_observer(VoskSession *s);
uint32_t vosk_session_id(VoskSession *s);
uint16_t vosk_session_local_port(VoskSession *s);
/* Pumps the session until every other seat holds this seat's inputs
   through the last one sampled (their acks say so), a BYE arrives, the
   players are 1 s silent or `timeout_ms` pass: a seat that ends first
   leaves none of its last inputs to a lossy link or a slowed peer.
   Spectators do not hold it: what they still miss the server's relay
   keeps. 1 when every seat holds them all. */
int vosk_session_linger(VoskSession *s, int32_t timeout_ms);
int vosk_session_send_bye(VoskSession *s);
void vosk_session_hard_resync(VoskSession *s);

/* Input exchange and admission. */
bool vosk_session_try_admit(VoskSession *s, uint32_t tick);
/* A spectator gave up following: the tick it waits for has been out of
   the players' and the relay's reach for a while. */
int vosk_session_watch_lost(VoskSession *s);
void vosk_session_advance(VoskSession *s);
void vosk_session_set_sim_tick(VoskSession *s, uint32_t tick);
uint8_t vosk_session_committed_delay(VoskSession *s);
int vosk_session_request_delay_change(VoskSession *s, uint8_t delay);
int vosk_session_prepare_local_tip(VoskSession *s, uint32_t tick);
void vosk_session_prime_delay_inputs(VoskSession *s, const void *data, uint16_t length);
void vosk_session_set_input_send_suppress(VoskSession *s, int on);
int vosk_session_peek_input(VoskSession *s, int32_t seat, uint32_t tick, VoskInputSlot *out);
int vosk_session_peek_remote_input(VoskSession *s, int32_t seat, uint32_t tick, VoskInputSlot *out);
int vosk_session_remote_tip(VoskSession *s, int32_t seat, uint32_t *out);
void vosk_session_clear_remote_inputs(VoskSession *s);
int vosk_session_input_desync(VoskSession *s, uint32_t *tick, uint32_t *local_hash, uint32_t *remote_hash);

/* State transfer (blobs of 1..8 MiB) and state probes. */
int vosk_session_state_begin(VoskSession *s, uint8_t kind, uint8_t slot, const void *data, uint32_t size);
bool vosk_session_state_busy(VoskSession *s);
int vosk_session_state_take_ready(VoskSession *s, uint8_t *kind, uint8_t *slot, const void **data, uint64_t *size);
int vosk_session_state_take_ready_from(VoskSession *s, int32_t *source, uint8_t *kind, uint8_t *slot,
                                       const void **data, uint64_t *size);
void vosk_session_state_finish(VoskSession *s, int resync);
void vosk_session_state_finish_from(VoskSession *s, int32_t seat, int resync);
int vosk_session_state_progress(VoskSession *s, int32_t seat, uint32_t *acked, uint32_t *size);
uint32_t vosk_session_state_pending_receivers(VoskSession *s);
uint8_t vosk_session_state_inbound_mask(VoskSession *s);
int vosk_session_state_drop_peer(VoskSession *s, int32_t seat);
int vosk_session_state_probe(VoskSession *s, uint8_t kind, uint8_t slot, uint32_t size, uint32_t digest);
int vosk_session_state_probe_take_reply(VoskSession *s, uint32_t *all_hold);
int vosk_session_state_probe_take_reply_from(VoskSession *s, int32_t seat, uint32_t *holds);
int vosk_session_state_probe_replies(VoskSession *s, uint32_t *targets, uint32_t *replied, uint32_t *holding);
int vosk_session_state_probe_pending(VoskSession *s, uint8_t *kind, uint8_t *slot, uint32_t *size, uint32_t *digest);
int vosk_session_state_probe_reply(VoskSession *s, int holds);
void vosk_session_state_probe_finish(VoskSession *s);
/* A probe that holds admission waits at most VOSK_PROBE_MISS_WAIT_MS for
   its next step: an incoming one this seat answered "miss" for the transfer
   that must follow, an outgoing one every target answered (some "miss") for
   its finish or transfer. Then it is dropped (admission and input sends go
   on) and reported here once: 1 with its kind and slot. An outgoing probe
   every target answered "hit" holds nothing from the last answer on: no
   transfer follows it. */
#define VOSK_PROBE_MISS_WAIT_MS 3000u
int vosk_session_state_probe_lapsed(VoskSession *s, uint8_t *kind, uint8_t *slot);
/* The host tells spectators again of an offer the players have settled: a
   probe every player seat is marked as having answered, so only spectators
   take it (their answers change nothing here). -1 unless the host runs with
   no probe or transfer of its own under way. */
int vosk_session_state_probe_repeat_for_spectators(VoskSession *s, uint8_t kind, uint8_t slot, uint32_t size,
                                                   uint32_t digest);
/* 1 while a spectator heard within the last second has not played its first
   tick and the players have: one that may have missed the start's offers. */
int vosk_session_spectator_at_start(VoskSession *s);

/* Rollback control and mod-set messages: sent at once, received into
   fixed queues the host drains between pumps. */
int vosk_session_send_rb_sync(VoskSession *s, uint32_t epoch, uint32_t mismatch_tick, uint32_t load_tick,
                              uint32_t target_tick, uint8_t slot, uint8_t kind, uint8_t flags);
int vosk_session_send_rb_seal_rows(VoskSession *s, uint32_t epoch, uint32_t seal_base_tick, uint32_t target_tick,
                                   uint8_t slot, uint32_t first_row, const VoskInputFrame *rows, uint16_t count);
int vosk_session_send_rb_baseline(VoskSession *s, uint32_t epoch, uint32_t load_tick, uint32_t core_digest,
                                  uint32_t ready, uint32_t av_digest, uint32_t aux_digest);
int vosk_session_send_rb_post(VoskSession *s, uint32_t epoch, uint32_t tick, uint32_t core_digest, uint32_t av_digest,
                              uint8_t flag);
int vosk_session_send_rb_frame_commit(VoskSession *s, uint32_t tick, uint32_t core_digest);
int vosk_session_send_rb_resolved(VoskSession *s, uint32_t resolved_tick);
int vosk_session_send_modset(VoskSession *s, const char *text);
int vosk_session_send_modset_ack(VoskSession *s, uint8_t status, const char *text);
int vosk_session_send_sio_multi_xfer(VoskSession *s, uint8_t a, uint32_t b, uint16_t c, uint16_t d);
int vosk_session_take_rb_sync(VoskSession *s, uint32_t *epoch, uint32_t *mismatch_tick, uint32_t *load_tick,
                              uint32_t *target_tick, uint8_t *slot, uint8_t *kind, uint8_t *flags);
int vosk_session_take_rb_seal_rows(VoskSession *s, uint32_t *epoch, uint32_t *seal_base_tick, uint32_t *target_tick,
                                   uint8_t *slot, uint32_t *first_row, VoskInputFrame *rows, uint16_t *count);
int vosk_session_take_rb_baseline(VoskSession *s, uint32_t *epoch, uint32_t *load_tick, uint32_t *core_digest,
                                  uint32_t *ready, uint32_t *av_digest, uint32_t *aux_digest);
int vosk_session_take_rb_post(VoskSession *s, uint32_t *epoch, uint32_t *tick, uint32_t *core_digest,
                              uint32_t *av_digest, uint8_t *flag);
int vosk_session_take_rb_frame_commit(VoskSession *s, uint32_t *tick, uint32_t *core_digest);
int vosk_session_take_rb_resolved(VoskSession *s, uint32_t *resolved_tick);
int vosk_session_poll_sio_multi_xfer(VoskSession *s, uint8_t *a, uint32_t *b, uint16_t *c, uint16_t *d);
int vosk_session_take_modset(VoskSession *s, char *buffer, uint32_t capacity);
int vosk_session_take_modset_ack(VoskSession *s, uint8_t *status, char *buffer, uint32_t capacity);
int32_t vosk_session_rb_last_take_from(VoskSession *s);
uint32_t vosk_session_rb_ctrl_dropped(VoskSession *s);
void vosk_session_set_rb_peer_slot(VoskSession *s, int32_t seat);

/* Statistics and peer liveness. */
void vosk_session_get_stats(VoskSession *s, VoskSessionStats *out);
uint32_t vosk_session_ice_state(VoskSession *s);
bool vosk_session_peer_disconnected(VoskSession *s, uint64_t timeout_ms);
bool vosk_session_peer_slot_disconnected(VoskSession *s, int32_t seat, uint64_t timeout_ms);
uint32_t vosk_session_disconnected_peers(VoskSession *s, uint64_t timeout_ms);
bool vosk_session_peer_gone(VoskSession *s, int32_t seat);
uint32_t vosk_session_peer_gone_mask(VoskSession *s);
int64_t vosk_session_peer_rx_age_ms(VoskSession *s, int32_t seat);
void vosk_session_touch_peer_liveness(VoskSession *s);
int32_t vosk_session_remote_arrival_age_ms(VoskSession *s, int32_t seat, uint32_t tick);

#ifdef __cplusplus
}
#endif

#endif
