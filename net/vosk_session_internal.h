/* The session record shared by the vosk_session_* source files. */
#ifndef MORV_NET_VOSK_SESSION_INTERNAL_H
#define MORV_NET_VOSK_SESSION_INTERNAL_H

#include "net/vosk_rings.h"
#include "net/vosk_session.h"
#include "net/vosk_transport.h"

#define VOSK_SEATS 8
#define VOSK_STATE_CHUNK_BITS 7490u
/* Frame commits held until taken: each one repeats the four ticks before. */
#define VOSK_COMMIT_QUEUE 1024u
#define VOSK_SENDER_SOURCE 8

struct VoskStateSender {
  uint32_t active, done;
  uint8_t kind, slot;
  uint32_t id, size, checksum;
  uint8_t *data;
  uint32_t targets;
  uint32_t acked[VOSK_SEATS];
  uint64_t ack_time[VOSK_SEATS];
  uint32_t send_pos;
  uint64_t begin_sent, log_time;
  uint32_t logged_acked;
  uint64_t start_time;
  uint32_t window, chunks, timeout_ms;
};

struct VoskStateReceiver {
  uint32_t active, complete;
  uint8_t kind, slot;
  uint32_t id, size, checksum;
  uint32_t contiguous;
  uint32_t acked_value; /* contiguous count of the last STATE_ACK */
  uint8_t *buffer;
  uint64_t ack_sent, begin_time;
  uint8_t chunk_bits[(VOSK_STATE_CHUNK_BITS + 7) / 8];
};

struct VoskStateRecord {
  uint32_t id, size, checksum;
  uint8_t kind, slot;
  uint32_t finished;
  uint64_t raw_ack_time;
};

struct VoskProbe {
  uint32_t active, outgoing;
  uint32_t targets, replied, holding;
  uint32_t pending, answer;
  uint8_t kind, slot;
  uint32_t size, digest;
  uint64_t sent;
  /* When it began waiting for the next step of its owner: incoming, answered
     "miss" (the transfer must follow); outgoing, answered by every target
     (finish or transfer). 0 none. */
  uint64_t idle_since;
};

/* A probe whose next step never came (dropped after the wait). */
struct VoskProbeLapse {
  uint32_t valid;
  uint8_t kind, slot;
};

struct VoskRbSyncEntry {
  uint32_t epoch, mismatch_tick, load_tick, target_tick;
  uint8_t slot, kind, flags, seat;
};
struct VoskRbSealEntry {
  uint32_t epoch, seal_base_tick, target_tick, first_row;
  uint8_t slot;
  uint16_t count;
  VoskSealRow rows[VOSK_PROTO_MAX_SEAL_ROWS];
  uint8_t seat;
};
struct VoskRbBaselineEntry {
  uint32_t epoch, load_tick, core_digest, ready, av_digest, aux_digest;
  uint8_t seat;
};
struct VoskRbPostEntry {
  uint32_t epoch, tick, core_digest, av_digest;
  uint8_t flag, seat;
};
struct VoskRbCommitEntry {
  uint32_t tick, core_digest;
  uint8_t seat;
};
struct VoskSioEntry {
  uint32_t b;
  uint16_t c, d;
  uint8_t a;
};

/* A spectator a player has heard from lately: the first tick it has not played. */
#define VOSK_WATCHERS 4
struct VoskWatcher {
  uint32_t used;
  uint8_t seat;
  uint32_t need;
  uint64_t heard, answered;
};

/* A fixed ring with explicit indices; the entries live beside it. */
struct VoskQueue {
  uint32_t write, read, count;
};

struct VoskSession {
  VoskSessionConfig config;
  VoskSessionCallbacks callbacks;
  VoskTransport transport;
  VoskIceAgent *ice;
  uint64_t ice_start, ice_completed;
  uint64_t ice_next_resend; /* own signals go again until the peer's description arrives */
  uint32_t ice_fallback_ms, ice_private_ms, ice_dead_ms, ice_no_fallback;
  VoskMessage rx; /* the datagram being dispatched */
  uint32_t state; /* 0 waiting for ICE (or not started), 1 hello, 2 ready, 3 running */
  uint32_t is_host, observer;
  uint8_t wire_seat;

  /* Seat pinning: the address each seat's handshake arrived from. */
  uint8_t seat_pinned[VOSK_SEATS];
  VoskSockAddr seat_addr[VOSK_SEATS];

  uint8_t ready[VOSK_SEATS];
  uint8_t start_sent;
  uint64_t last_hello, last_ready;
  /* Seats whose HELLO arrived, and the mode byte each sent. */
  uint32_t hello_seen;
  uint8_t hello_mode[VOSK_SEATS];

  uint8_t committed_delay;
  uint32_t delay_pending;
  uint8_t pending_delay;
  uint32_t pending_tick;
  uint64_t last_delay_sync;

  uint32_t sim_tick;

  VoskInputRing local_ring;
  VoskInputRing seat_ring[VOSK_SEATS];
  uint32_t peer_ack_tick;
  uint32_t highest_gapless[VOSK_SEATS];
  uint32_t ack_of_us[VOSK_SEATS];
  uint8_t ack_of_us_valid[VOSK_SEATS];
  uint64_t last_bundle_time;
  uint32_t last_bundle_tip;
  uint32_t last_bundle_valid;
  uint32_t send_suppressed;
  uint16_t resync_epoch;
  uint64_t arrival_time[VOSK_SEATS][VOSK_RING_SLOTS];
  uint32_t arrival_tick[VOSK_SEATS][VOSK_RING_SLOTS];

  uint32_t local_confirm_tick[VOSK_RING_SLOTS];
  uint32_t local_confirm_hash[VOSK_RING_SLOTS];
  uint8_t local_confirm_valid[VOSK_RING_SLOTS];
  uint32_t rx_confirm_tick[VOSK_RING_SLOTS][VOSK_SEATS];
  uint32_t rx_confirm_hash[VOSK_RING_SLOTS][VOSK_SEATS];
  uint8_t rx_confirm_valid[VOSK_RING_SLOTS][VOSK_SEATS];
  uint64_t confirm_sent[VOSK_RING_SLOTS];
  uint32_t desync, desync_tick, desync_local, desync_remote;

  uint32_t stall_reason, consec_stalls, admit_ok, stall_streaks;
  uint64_t stall_start;
  uint32_t stall_ms, stall_max_ms;
  uint32_t pkts_rx, input_sends;
  uint32_t rx_malformed, rx_foreign, rx_bad_seat, rx_spoofed, rx_replayed;

  uint64_t last_rx;
  uint64_t created;
  uint32_t bye_received;
  uint32_t keepalive_off; /* said goodbye, or no thread to be had */
  uint64_t seat_last_rx[VOSK_SEATS];
  uint32_t gone_mask;

  VoskStateSender sender;
  VoskStateReceiver receivers[VOSK_SEATS];
  VoskStateRecord records[VOSK_SEATS];
  uint32_t xfer_block;
  int32_t last_taken;
  uint32_t xfer_counter;
  VoskProbe probe;
  VoskProbeLapse probe_lapse;
  int32_t rb_peer;

  VoskQueue q_sync, q_seal, q_baseline, q_post, q_commit, q_resolved, q_sio;
  VoskRbSyncEntry sync_entries[32];
  VoskRbSealEntry seal_entries[32];
  VoskRbBaselineEntry baseline_entries[32];
  VoskRbPostEntry post_entries[32];
  VoskRbCommitEntry commit_entries[VOSK_COMMIT_QUEUE];
  uint32_t resolved_entries[32];
  VoskSioEntry sio_entries[32];
  char modset_text[VOSK_PROTO_MODSET_TEXT];
  uint32_t modset_pending;
  uint8_t verdict_status[VOSK_SEATS];
  char verdict_text[VOSK_SEATS][VOSK_PROTO_VERDICT_TEXT];
  uint32_t verdict_pending;
  uint32_t rb_dropped;
  int32_t rb_last_take;

  /* Spectators' catch-up: the players' table of watchers and the next tick
     a player confirms for them outside lockstep admission; a spectator's
     last report or request, the newest tick it saw a player send, whether
     it gave up following, and the counts of both sides. */
  VoskWatcher watchers[VOSK_WATCHERS];
  uint32_t held_confirm_next;
  uint64_t watch_sent;
  uint32_t watch_seen_tip, watch_lost;
  uint32_t watch_asks, watch_answers;
};

/* Shared between the session's source files. */
extern "C" {
uint64_t vosk_session_now(VoskSession *s);
int vosk_session_send_raw(VoskSession *s, const uint8_t *data, int length);
bool vosk_session_seat_present(const VoskSession *s, int seat);
/* Every other seat's acks cover this seat's inputs through the last one sampled. */
bool vosk_session_inputs_delivered(const VoskSession *s);
void vosk_session_receive(VoskSession *s);
void vosk_session_send_inputs(VoskSession *s);
void vosk_session_store_delay_inputs(VoskSession *s, uint8_t delay);
void vosk_session_on_input(VoskSession *s, const VoskMessage *m);
void vosk_session_on_delay_sync(VoskSession *s, const VoskMessage *m);
void vosk_session_on_confirm(VoskSession *s, const VoskMessage *m);
/* Repeats this seat's recent confirms that have waited past the repeat interval. */
void vosk_session_repeat_confirms(VoskSession *s);
void vosk_session_send_delay_sync(VoskSession *s);
/* Sends this seat's own inputs of ticks from..from+20 that its ring holds,
   and its recorded confirms of ticks from..from+7. */
void vosk_session_resend_from(VoskSession *s, uint32_t from);
/* A datagram of a spectator (a seat past the players'): READY, INPUT_NACK
   or BYE. */
bool vosk_session_from_watcher(const VoskSession *s, const VoskMessage *m);
void vosk_session_on_watcher(VoskSession *s, const VoskMessage *m);
/* A spectator reports its progress and asks for the tick it misses; it
   gives up when that tick is out of everyone's reach. */
void vosk_session_watch_pump(VoskSession *s, uint64_t now);
/* While a spectator is heard, confirms every tick whose inputs all seats'
   rings hold, in order (at most 64 a call). */
void vosk_session_confirm_held(VoskSession *s);
/* A spectator was heard from in the last 10 s. */
bool vosk_session_watched(VoskSession *s);
bool vosk_session_xfer_active(const VoskSession *s);
void vosk_session_state_pump(VoskSession *s);
void vosk_session_state_free(VoskSession *s);
void vosk_session_on_state(VoskSession *s, const VoskMessage *m);
void vosk_session_on_rb(VoskSession *s, const VoskMessage *m);
void vosk_session_ice_step(VoskSession *s);
void vosk_session_ice_stats(VoskSession *s, VoskSessionStats *out);
}

#endif
