/*
 * Runs one seat's side of a match: the handshake, the filtering of what arrives and the timed
 * resends. The host's pump call drives it: each datagram is decoded into the session's one message
 * buffer, its sender is checked, and a handler here or in the input, state or rollback code takes
 * it. The state field steers the rest: 1 sends HELLO and READY, 2 has heard a HELLO and sends
 * READY, 3 is running. Seat 0 is the host; it sends START once the occupied seats are ready, and
 * the others run when START reaches them.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "net/vosk_session_internal.h"
#include "util/psx_log.h"

namespace {

// The timers test for more than these values, so on a millisecond clock they fire from 100, 250
// and 50 ms on.
constexpr uint64_t kHelloMs = 99;
constexpr uint64_t kKeepAliveMs = 249;
constexpr uint64_t kDelaySyncMs = 49;
/* An ending seat stops waiting for its peers' acks once they are this long silent. */
constexpr uint64_t kLingerSilenceMs = 1000;
/* Well inside both silence rules; a seat that has not pumped for the vouch
   time is wedged and left to them. */
constexpr VoskKeepaliveTiming kKeepalive = {300, 250, 15000};

/* Every other occupied seat's HELLO has arrived. */
bool heard_all(const VoskSession *s) {
  for (int seat = 0; seat < s->config.seats && seat < VOSK_SEATS; seat++)
    if (seat != s->wire_seat && vosk_session_seat_present(s, seat) && !((s->hello_seen >> seat) & 1u)) return false;
  return true;
}

// Asks for an answer while an occupied seat is still unheard. Once they are all heard the flag is
// gone, so running seats do not answer each other without end.
bool send_hello(VoskSession *s) {
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  const uint8_t mode = uint8_t((s->config.rollback ? VOSK_HELLO_ROLLBACK : 0u) | (heard_all(s) ? 0u : VOSK_HELLO_ANSWER_ME));
  int n = vosk_proto_encode_hello_mode(buf, sizeof buf, s->config.magic, s->config.session_id, s->wire_seat,
                                       s->config.seats, s->committed_delay, mode);
  return vosk_session_send_raw(s, buf, n) >= 0;
}

void send_ready(VoskSession *s) {
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  vosk_session_send_raw(
      s, buf, vosk_proto_encode_ready(buf, sizeof buf, s->config.magic, s->config.session_id, s->wire_seat));
}

void send_start(VoskSession *s) {
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  vosk_session_send_raw(s, buf, vosk_proto_encode_start(buf, sizeof buf, s->config.magic, s->config.session_id, 0));
}

void enter_running(VoskSession *s, uint32_t tick) {
  s->state = 3;
  s->sim_tick = tick;
  vosk_session_store_delay_inputs(s, s->committed_delay);
  vosk_session_send_inputs(s);
}

// Counts this seat too; handshake_timers sets its flag, since admit_sender drops a seat's own
// READY as an echo.
bool all_ready(const VoskSession *s) {
  for (int seat = 0; seat < s->config.seats && seat < VOSK_SEATS; seat++)
    if (vosk_session_seat_present(s, seat) && !s->ready[seat]) return false;
  return true;
}

void on_hello(VoskSession *s, const VoskMessage *m) {
  // A sender with another seat count is ignored whole: it is not marked as heard and its delay is
  // not adopted.
  if (m->hello_seats != s->config.seats) return;
  if (m->seat < VOSK_SEATS) {
    s->hello_seen |= 1u << m->seat;
    s->hello_mode[m->seat] = m->hello_mode;
  }
  // A running seat answers a peer that has not heard it yet (its HELLOs of
  // the handshake were lost); answers ask for nothing once all are heard.
  if (s->state == 3 && (m->hello_mode & VOSK_HELLO_ANSWER_ME) && vosk_session_now(s) - s->last_hello > kHelloMs) {
    send_hello(s);
    s->last_hello = vosk_session_now(s);
  }
  // One HELLO is enough to end this seat's regular greeting, whichever seat sent it; the pump
  // greets seats still unheard once the match runs.
  if (s->state == 1) s->state = 2;
  // Seat 0 sets the delay and the others follow. Before the start, with a local delay of 4, a
  // HELLO carrying 6 changes both fields to 6 and stores the delay inputs anew, while 1 or 21 is
  // ignored.
  if (s->config.local_seat == 0 || m->seat != 0) return;
  const uint8_t d = m->hello_delay;
  if (d < 2 || d > 20 || d == s->committed_delay) return;
  // Once ticks have been played the delay stays as it is; the static flag limits the message to
  // one per process.
  if (s->state == 3 && s->sim_tick != 0) {
    static bool logged = false;
    if (!logged) {
      logged = true;
      psx_log(PSX_LOG_ERROR, "pelmora-net: HELLO delay mismatch local=%u peer=%u after RUNNING — not adopting\n",
              s->committed_delay, d);
      fflush(stderr);
    }
    return;
  }
  s->committed_delay = d;
  s->config.input_delay = d;
  if (s->state != 3) vosk_session_store_delay_inputs(s, d);
}

void on_ready(VoskSession *s, const VoskMessage *m) {
  if (m->seat >= s->config.seats) return;
  s->ready[m->seat] = 1;
  // A running seat sends no READY, so one that arrives after the start suggests that START was
  // lost; it is repeated for each such READY.
  if (s->is_host && s->start_sent && s->state == 3 && m->seat < VOSK_SEATS && vosk_session_seat_present(s, m->seat))
    send_start(s);
}

void on_start(VoskSession *s, const VoskMessage *m) {
  // A repeated START must not set sim_tick back during play.
  if (s->state == 3) return;
  enter_running(s, m->start_tick);
}

void on_bye(VoskSession *s, const VoskMessage *m) {
  if (m->seat == s->wire_seat) return;
  s->bye_received = 1;
  if (m->seat < VOSK_SEATS) s->gone_mask |= 1u << m->seat;
}

/* Which seat a datagram speaks for, -1 for DELAY_SYNC (it carries none). */
int source_seat(const VoskMessage *m) {
  // START is the host's message, so it is checked as seat 0's; the host itself drops one as its
  // own echo.
  if (m->type == VOSK_MSG_START) return 0;
  if (m->type == VOSK_MSG_DELAY_SYNC) return -1;
  return m->seat;
}

// Serves DELAY_SYNC, which names no seat: it is enough that the address belongs to one of the
// other pinned seats.
bool from_pinned_seat(const VoskSession *s, const VoskSockAddr *from) {
  for (int seat = 0; seat < VOSK_SEATS; seat++)
    if (seat != s->wire_seat && s->seat_pinned[seat] && vosk_os_sockaddr_equal(&s->seat_addr[seat], from))
      return true;
  return false;
}

/* A direct transport with a known peer, like ICE, hears only that peer (the
   hub relays every seat through it). */
bool hears_one_peer(const VoskSession *s) {
  return s->transport.mode == 2 || (!s->transport.hub && s->transport.peer_known);
}

/* A spectator's datagram reaches a player only through a relay. A spectator
   takes no part in the handshake: one that missed START gets it from its
   next READY, as a player does. */
void on_watcher(VoskSession *s, const VoskMessage *m) {
  if (!hears_one_peer(s)) {
    s->rx_bad_seat++;
    return;
  }
  if (m->type != VOSK_MSG_READY)
    vosk_session_on_watcher(s, m);
  else if (s->is_host && s->start_sent && s->state == 3)
    send_start(s);
}

/* Decides whether a decoded datagram of this session may act for its seat.
   A seat is pinned to the address of its first handshake message (HELLO,
   READY, or START from the host); everything else for that seat must come
   from there. */
bool admit_sender(VoskSession *s, const VoskMessage *m, const VoskSockAddr *from) {
  const int seat = source_seat(m);
  /* Hearing only one peer leaves only the seat number to check. */
  const bool direct_peer = hears_one_peer(s);
  if (seat < 0) {
    if (direct_peer || from_pinned_seat(s, from)) return true;
    s->rx_spoofed++;
    return false;
  }
  if (seat == s->wire_seat) return false; /* our own echo */
  if (seat >= s->config.seats || seat >= VOSK_SEATS) {
    s->rx_bad_seat++;
    return false;
  }
  if (direct_peer) return true;
  // If seat 2 greeted from address A, an INPUT for seat 2 from address B is dropped and counted,
  // even when B is pinned for seat 3.
  if (s->seat_pinned[seat]) {
    if (vosk_os_sockaddr_equal(&s->seat_addr[seat], from)) return true;
    s->rx_spoofed++;
    return false;
  }
  const bool handshake = m->type == VOSK_MSG_HELLO || m->type == VOSK_MSG_READY || m->type == VOSK_MSG_START;
  // The hub must accept the address before the session pins it; a refusal leaves the seat
  // unpinned, so a later handshake message can try again.
  if (!handshake || (s->transport.hub && !vosk_transport_hub_pin_seat(&s->transport, seat, from))) {
    s->rx_spoofed++;
    return false;
  }
  s->seat_pinned[seat] = 1;
  s->seat_addr[seat] = *from;
  return true;
}

void dispatch(VoskSession *s, const VoskMessage *m) {
  switch (m->type) {
    case VOSK_MSG_HELLO: on_hello(s, m); break;
    case VOSK_MSG_READY: on_ready(s, m); break;
    case VOSK_MSG_START: on_start(s, m); break;
    case VOSK_MSG_BYE: on_bye(s, m); break;
    case VOSK_MSG_INPUT: vosk_session_on_input(s, m); break;
    case VOSK_MSG_DELAY_SYNC: vosk_session_on_delay_sync(s, m); break;
    case VOSK_MSG_INPUT_CONFIRM: vosk_session_on_confirm(s, m); break;
    case VOSK_MSG_INPUT_NACK: break; /* players acknowledge instead */
    case VOSK_MSG_KEEPALIVE: break;  /* its arrival is all it says */
    case VOSK_MSG_STATE_BEGIN:
    case VOSK_MSG_STATE_CHUNK:
    case VOSK_MSG_STATE_ACK:
    case VOSK_MSG_STATE_PROBE:
    case VOSK_MSG_STATE_PROBE_REPLY: vosk_session_on_state(s, m); break;
    default: vosk_session_on_rb(s, m); break;
  }
}

void handshake_timers(VoskSession *s, uint64_t now) {
  // last_hello starts at 0, so the first pump greets at once when the clock reads over 99. In
  // state 2 this stops and READY alone goes on.
  if (s->state == 1 && now - s->last_hello > kHelloMs) {
    send_hello(s);
    s->last_hello = now;
  }
  if (s->state != 1 && s->state != 2) return;
  if (now - s->last_ready > kHelloMs) {
    send_ready(s);
    s->last_ready = now;
  }
  // A spectator's local_seat equals the seat count, so it has no player's flag to set.
  if (!s->observer) s->ready[s->config.local_seat] = 1;
  // start_sent keeps this step to a single START; further copies go out from on_ready and
  // on_watcher.
  if (all_ready(s) && s->is_host && !s->start_sent) {
    send_start(s);
    s->start_sent = 1;
    enter_running(s, 0);
  }
}

/* A running player vouches for itself from the transport's thread while it
   cannot pump; a spectator's word says nothing of the match. */
void keepalive_pump(VoskSession *s) {
  if (s->state != 3 || s->observer || s->keepalive_off) return;
  // Started by the first pump in state 3 and told at each later one that its owner still runs. A
  // failed start sets keepalive_off, so it is not tried again.
  if (!s->transport.keepalive) {
    uint8_t buf[VOSK_KEEPALIVE_MAX_DATAGRAM];
    const int n = vosk_proto_encode_keepalive(buf, sizeof buf, s->config.magic, s->config.session_id, s->wire_seat);
    if (n <= 0 || vosk_transport_keepalive_start(&s->transport, buf, (size_t)n, &kKeepalive) != 0) {
      s->keepalive_off = 1;
      return;
    }
  }
  vosk_transport_keepalive_owner_alive(&s->transport);
}

// A clock reading of 0 is stored as 1, so a heard seat differs from the zeros of a fresh session.
// Seat -1 moves just the session-wide time.
void mark_heard(VoskSession *s, int seat) {
  const uint64_t now = vosk_session_now(s);
  s->last_rx = now ? now : 1;
  if (seat >= 0 && seat < VOSK_SEATS && seat != s->wire_seat) s->seat_last_rx[seat] = now ? now : 1;
}

/* An input datagram the link simulator holds back still shows its player
   alive; it is dispatched when the simulator delivers it. */
void note_held_datagram(VoskSession *s) {
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  VoskSockAddr from;
  const int n = vosk_transport_held_notice(&s->transport, buf, sizeof buf, &from);
  // Sharing s->rx works because the receive loop has finished with it. A held datagram pins no
  // seat and counts no drop; that waits for its delivery.
  VoskMessage &m = s->rx;
  if (n <= 0 || vosk_proto_decode(buf, (size_t)n, s->config.magic, &m) != 0 ||
      m.session_id != s->config.session_id || vosk_session_from_watcher(s, &m))
    return;
  const int seat = source_seat(&m);
  if (seat < 0 || seat == s->wire_seat || seat >= s->config.seats || seat >= VOSK_SEATS) return;
  if (hears_one_peer(s) || (s->seat_pinned[seat] && vosk_os_sockaddr_equal(&s->seat_addr[seat], &from)))
    mark_heard(s, seat);
}

}  // namespace

extern "C" {

const char *vosk_version_string(void) { return "0.1.0"; }

uint32_t vosk_checksum(const void *data, uint64_t size) { return vosk_proto_checksum(data, (size_t)size); }

const char *vosk_admit_stall_name(uint32_t reason) {
  // Indexed by VoskAdmitStall, so the order must match and a new reason needs an entry: 6 gives
  // "wait_remote_input", 8 gives "unknown".
  static const char *const names[] = {"ok",     "not_running",      "state_xfer",        "sim_mismatch",
                                      "desync", "wait_local_input", "wait_remote_input", "wait_confirm"};
  return reason < sizeof names / sizeof names[0] ? names[reason] : "unknown";
}

// Times the handshake and the resends. s->created and the deadline in vosk_session_linger use the
// system's monotonic clock instead, so the two kinds of time must not be compared.
uint64_t vosk_session_now(VoskSession *s) {
  return s->callbacks.now_ms ? s->callbacks.now_ms(s->callbacks.user) : vosk_os_monotonic_ms();
}

int vosk_session_send_raw(VoskSession *s, const uint8_t *data, int length) {
  // Lets callers such as send_ready pass an encoder's result on unchecked: 0 or less sends
  // nothing.
  if (length <= 0) return -1;
  return vosk_transport_send(&s->transport, data, (size_t)length);
}

bool vosk_session_seat_present(const VoskSession *s, int seat) {
  if (seat < 0 || seat >= VOSK_SEATS) return false;
  // A mask of 5 (binary 101) means seats 0 and 2, so the handshake does not wait for seat 1.
  return s->config.occupied_mask == 0 || (s->config.occupied_mask >> seat) & 1u;
}

VoskSession *vosk_session_create(const VoskSessionConfig *config, const VoskSessionCallbacks *callbacks) {
  if (!config || !callbacks || !callbacks->sample_input || !callbacks->publish) return nullptr;
  if (config->seats < 2 || config->seats > VOSK_SEATS || config->local_seat > config->seats) return nullptr;
  // A spectator writes relay_seat on the wire, so it must lie outside the players' numbers: with 2
  // seats, 1 is refused, 5 is accepted, and 0 makes it write 2.
  if (config->local_seat == config->seats && config->relay_seat != 0 && config->relay_seat < config->seats)
    return nullptr;
  VoskSession *s = (VoskSession *)calloc(1, sizeof(VoskSession));
  if (!s) return nullptr;
  s->config = *config;
  s->callbacks = *callbacks;
  /* A guessable id lets anyone who reaches the port join: draw one. */
  while (s->config.session_id == 0) {
    if (vosk_os_random_bytes(&s->config.session_id, sizeof s->config.session_id) != 0) {
      free(s);
      return nullptr;
    }
  }
  s->committed_delay = config->input_delay;
  s->observer = config->local_seat == config->seats;
  s->is_host = !s->observer && config->local_seat == 0;
  s->wire_seat = config->relay_seat ? config->relay_seat : config->local_seat;
  // Tick 0 is a real tick, so UINT32_MAX, not the zero left by calloc, marks that none is held
  // yet.
  for (uint32_t &t : s->highest_gapless) t = UINT32_MAX;
  s->rb_peer = -1;
  s->rb_last_take = -1;
  s->last_taken = -1;
  s->created = vosk_os_monotonic_ms();
  vosk_transport_init(&s->transport);
  return s;
}

void vosk_session_destroy(VoskSession *s) {
  if (!s) return;
  vosk_session_state_free(s);
  vosk_transport_shutdown(&s->transport);
  vosk_ice_agent_destroy(s->ice);
  free(s);
}

int vosk_session_start_lan(VoskSession *s, const char *bind, const char *peer) {
  if (!s || vosk_transport_start_lan(&s->transport, bind, peer) != 0) return -1;
  // Set after the transport has started, so a failed start leaves the state as it was and the
  // handshake timers idle.
  s->state = 1;
  s->last_hello = 0;
  return 0;
}

int vosk_session_start_lan_hub(VoskSession *s, const char *bind) {
  if (!s || vosk_transport_start_lan_hub(&s->transport, bind) != 0) return -1;
  s->state = 1;
  s->last_hello = 0;
  return 0;
}

void vosk_session_receive(VoskSession *s) {
  // Bounds the work of one pump so a full queue cannot hold up the host's frame; a transfer raises
  // the bound. What is left waits for the next call.
  const int budget = vosk_session_xfer_active(s) ? 512 : 64;
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  VoskMessage &m = s->rx;
  for (int i = 0; i < budget; i++) {
    VoskSockAddr from;
    memset(&from, 0, sizeof from);
    int n = vosk_transport_recv(&s->transport, buf, sizeof buf, &from);
    if (n <= 0) break;
    if (vosk_proto_decode(buf, (size_t)n, s->config.magic, &m) != 0) {
      s->rx_malformed++;
      continue;
    }
    if (m.session_id != s->config.session_id) {
      s->rx_foreign++;
      continue;
    }
    // Spectators' datagrams say nothing of the players' liveness.
    if (vosk_session_from_watcher(s, &m)) {
      on_watcher(s, &m);
      continue;
    }
    if (!admit_sender(s, &m, &from)) continue;
    // From here on the datagram is admitted: a dropped one is neither taken as the peer, nor
    // forwarded by the hub, nor counted as a sign of life.
    vosk_transport_accept_pending_peer(&s->transport);
    vosk_transport_hub_forward(&s->transport, buf, (size_t)n, &from);
    mark_heard(s, source_seat(&m));
    s->pkts_rx++;
    dispatch(s, &m);
  }
  note_held_datagram(s);
}

void vosk_session_pump(VoskSession *s) {
  if (!s) return;
  if (s->ice && s->transport.mode == 2) vosk_session_ice_step(s);
  vosk_session_receive(s);
  // Read after receiving, because on_hello may just have set last_hello: with an earlier reading
  // the unsigned difference could wrap and fire the timer at once.
  const uint64_t now = vosk_session_now(s);
  handshake_timers(s, now);
  vosk_session_state_pump(s);
  // A running seat whose inputs are held back would fall silent, so HELLO goes out in their place.
  if (s->state == 3 && (s->send_suppressed || s->xfer_block || !heard_all(s)) && now - s->last_hello > kKeepAliveMs) {
    send_hello(s);
    s->last_hello = now;
  }
  vosk_session_send_inputs(s);
  if (s->config.rollback) vosk_session_confirm_held(s);
  vosk_session_repeat_confirms(s);
  vosk_session_watch_pump(s, now);
  keepalive_pump(s);
  if (s->delay_pending && s->state == 3 && (s->last_delay_sync == 0 || now - s->last_delay_sync > kDelaySyncMs))
    vosk_session_send_delay_sync(s);
}

bool vosk_session_wait_recv(VoskSession *s, int32_t timeout_ms) {
  if (!s) return false;
  // Other modes are not polled: they sleep the whole timeout and return false, so false does not
  // prove that nothing came, and the caller should pump either way.
  if (s->transport.mode == 1 && s->transport.socket >= 0)
    return vosk_os_poll_recv(s->transport.socket, timeout_ms < 0 ? 0 : timeout_ms) == 1;
  if (timeout_ms > 0) vosk_os_sleep_micros((uint64_t)timeout_ms * 1000u);
  return false;
}

bool vosk_session_is_running(VoskSession *s) { return s && s->state == 3; }
int vosk_session_peer_rollback(VoskSession *s, int32_t seat) {
  if (!s || seat < 0 || seat >= VOSK_SEATS || !((s->hello_seen >> seat) & 1u)) return -1;
  return (s->hello_mode[seat] & VOSK_HELLO_ROLLBACK) ? 1 : 0;
}
uint32_t vosk_session_sim_tick(VoskSession *s) { return s ? s->sim_tick : 0; }
int32_t vosk_session_local_slot(VoskSession *s) { return s ? s->config.local_seat : -1; }
uint32_t vosk_session_is_observer(VoskSession *s) { return s ? s->observer : 0; }
uint32_t vosk_session_id(VoskSession *s) { return s ? s->config.session_id : 0; }
uint16_t vosk_session_local_port(VoskSession *s) { return s ? vosk_transport_local_port(&s->transport) : 0; }

int vosk_session_linger(VoskSession *s, int32_t timeout_ms) {
  if (!s) return 1;
  // Taken from the system's clock, so it passes even if the host's now_ms stands still. A timeout
  // of 0 or less still pumps once.
  const uint64_t end = vosk_os_monotonic_ms() + (uint64_t)(timeout_ms > 0 ? timeout_ms : 0);
  // The first pump sends what the last tick run left to send.
  for (;;) {
    vosk_session_pump(s);
    // Tested before silence and deadline, so acks that came with the last pump still count.
    if (vosk_session_inputs_delivered(s)) return 1;
    if (vosk_session_peer_disconnected(s, kLingerSilenceMs) || vosk_os_monotonic_ms() >= end) return 0;
    vosk_session_wait_recv(s, 5);
  }
}

int vosk_session_send_bye(VoskSession *s) {
  if (!s || s->transport.mode == 0) return -1;
  // Keeps a later pump from starting the keepalive again and vouching for a seat that has left.
  s->keepalive_off = 1;
  vosk_transport_keepalive_stop(&s->transport);
  uint8_t buf[64];
  int n = vosk_proto_encode_bye(buf, sizeof buf, s->config.magic, s->config.session_id, s->wire_seat);
  if (n < 0) return -1;
  // No reply confirms a BYE, so three copies guard against loss; on_bye sets the same bits each
  // time, so duplicates change nothing.
  for (int i = 0; i < 3; i++) vosk_session_send_raw(s, buf, n);
  return 0;
}

// Takes the input exchange back to tick 0 but keeps the connection: state, pinned addresses, heard
// seats and committed delay stay. Rings, confirmations and progress marks must be cleared
// together, or old marks would describe inputs that are gone.
void vosk_session_hard_resync(VoskSession *s) {
  if (!s) return;
  vosk_ring_clear(&s->local_ring);
  for (VoskInputRing &r : s->seat_ring) vosk_ring_clear(&r);
  memset(s->local_confirm_valid, 0, sizeof s->local_confirm_valid);
  memset(s->rx_confirm_valid, 0, sizeof s->rx_confirm_valid);
  memset(s->confirm_sent, 0, sizeof s->confirm_sent);
  for (uint32_t &t : s->highest_gapless) t = UINT32_MAX;
  s->desync = s->desync_tick = s->desync_local = s->desync_remote = 0;
  // Tells the inputs that follow from those of the previous run, which may still be on their way.
  s->resync_epoch++;
  memset(s->ack_of_us_valid, 0, sizeof s->ack_of_us_valid);
  s->last_bundle_valid = 0;
  s->sim_tick = 0;
  s->peer_ack_tick = 0;
  s->delay_pending = 0;
  // While this is set, the pump's HELLO branch keeps the seat audible about every 250 ms.
  s->send_suppressed = 1;
  memset(s->watchers, 0, sizeof s->watchers);
  s->held_confirm_next = 0;
  s->watch_seen_tip = 0;
}

}  // extern "C"
