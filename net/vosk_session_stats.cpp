/*
 * Reads a session's counters, seat rings and receive times and turns them into a stats snapshot,
 * per-seat ages and disconnect verdicts. A verdict looks first at an explicit leave (bye_received
 * or a gone_mask bit), then at the time since the last receipt, and for a peer never heard from at
 * the time since the session was created. Zero in a receive time means never heard, a rule that
 * the readers and vosk_session_touch_peer_liveness both depend on.
 */
#include <string.h>

#include "net/vosk_session_internal.h"

namespace {

constexpr uint64_t kSilenceFloorMs = 90000;

bool remote_seat(const VoskSession *s, int seat) {
  return seat >= 0 && seat < s->config.seats && seat < VOSK_SEATS && seat != s->config.local_seat &&
         vosk_session_seat_present(s, seat);
}

// Clamps to 0 when `then` is at or past `now`; a bare unsigned subtraction would wrap to a huge
// age and make a live peer look lost.
uint64_t age(uint64_t now, uint64_t then) { return now > then ? now - then : 0; }

/* A seat never heard from counts as gone only after a long silence. */
bool silent_too_long(const VoskSession *s, uint64_t timeout_ms) {
  if (s->state != 1 && s->state != 3) return false;
  // The larger of 60 timeouts and the floor wins: a timeout of 1000 gives 60000, so 90000 applies,
  // while 5000 gives 300000.
  const uint64_t limit = 60u * timeout_ms > kSilenceFloorMs ? 60u * timeout_ms : kSilenceFloorMs;
  return age(vosk_os_monotonic_ms(), s->created) > limit;
}

}  // namespace

extern "C" {

void vosk_session_get_stats(VoskSession *s, VoskSessionStats *out) {
  if (!out) return;
  memset(out, 0, sizeof *out);
  if (!s) return;
  const uint64_t now = vosk_session_now(s);
  out->sim_tick = s->sim_tick;
  out->delay = s->committed_delay;
  out->local_seat = s->config.local_seat;
  out->seats = s->config.seats;
  out->running = s->state == 3;
  out->peer_gone = s->bye_received;
  out->peer_rx_age_ms = s->last_rx ? age(now, s->last_rx) : 0;
  bool counted = false;
  for (int seat = 0; seat < VOSK_SEATS; seat++) {
    if (!remote_seat(s, seat)) continue;
    const uint32_t tip = vosk_ring_highest_valid(&s->seat_ring[seat]);
    if (!counted || tip > out->remote_wire) out->remote_wire = tip;
    counted = true;
  }
  // Read as signed so that a remote tip behind the local tick comes out negative: tip 95 at
  // sim_tick 100 gives -5.
  out->remote_lead = counted ? (int32_t)(out->remote_wire - s->sim_tick) : 0;
  out->stall = s->stall_reason;
  out->consec_stalls = s->consec_stalls;
  out->admit_ok = s->admit_ok;
  out->stall_streaks = s->stall_streaks;
  out->stall_ms = s->stall_ms;
  out->stall_max_ms = s->stall_max_ms;
  // A stall still under way is measured up to now, and the maximum is raised in the snapshot only;
  // the session's stored values stay as they are.
  if (s->stall_start && s->stall_reason != VOSK_STALL_OK) {
    out->stall_ms = (uint32_t)age(now, s->stall_start);
    if (out->stall_ms > out->stall_max_ms) out->stall_max_ms = out->stall_ms;
  }
  out->desync = s->desync;
  out->desync_tick = s->desync_tick;
  out->desync_local_hash = s->desync_local;
  out->desync_remote_hash = s->desync_remote;
  vosk_session_ice_stats(s, out);
  out->state_busy = vosk_session_xfer_active(s);
  // The first active receiver stands for the inbound side. An outgoing transfer outranks it, and a
  // probe shows only when neither is running.
  const VoskStateReceiver *inbound = nullptr;
  for (const VoskStateReceiver &r : s->receivers)
    if (r.active && !inbound) inbound = &r;
  if (s->sender.active) {
    out->state_op = s->sender.kind;
    out->state_outgoing = 1;
    out->state_total = s->sender.size;
    // Progress is that of the slowest target: for size 1000 with two targets acked at 400 and 700,
    // state_done is 400.
    uint32_t m = s->sender.size;
    for (int seat = 0; seat < VOSK_SEATS; seat++)
      if ((s->sender.targets >> seat) & 1u && s->sender.acked[seat] < m) m = s->sender.acked[seat];
    out->state_done = m;
  } else if (inbound) {
    out->state_op = inbound->kind;
    out->state_total = inbound->size;
    out->state_done = inbound->contiguous;
  } else if (s->probe.active) {
    out->state_op = s->probe.kind;
  }
  out->pkts_rx = s->pkts_rx;
  out->input_sends = s->input_sends;
  if (s->sender.active) {
    out->state_targets = s->sender.targets;
    for (int seat = 0; seat < VOSK_SEATS; seat++)
      if ((s->sender.targets >> seat) & 1u && s->sender.acked[seat] >= s->sender.size) out->state_targets_done++;
  }
  out->inbound_mask = vosk_session_state_inbound_mask(s);
  if (s->probe.active && s->probe.outgoing) {
    out->probe_targets = s->probe.targets;
    out->probe_replied = s->probe.replied;
  }
  out->gone_mask = s->gone_mask;
  for (int seat = 0; seat < VOSK_SEATS; seat++) out->seat_rx_age[seat] = vosk_session_peer_rx_age_ms(s, seat);
  out->rx_malformed = s->rx_malformed;
  out->rx_foreign = s->rx_foreign;
  out->rx_bad_seat = s->rx_bad_seat;
  out->rx_spoofed = s->rx_spoofed;
  out->rx_replayed = s->rx_replayed;
  out->watch_asks = s->watch_asks;
  out->watch_answers = s->watch_answers;
}

uint32_t vosk_session_ice_state(VoskSession *s) {
  return s && s->ice ? (uint32_t)vosk_ice_agent_state(s->ice) : 0u;
}

bool vosk_session_peer_disconnected(VoskSession *s, uint64_t timeout_ms) {
  if (!s) return false;
  if (s->bye_received) return true;
  // Without a timeout, only a received bye can make the answer true.
  if (timeout_ms == 0) return false;
  if (s->last_rx) {
    const uint64_t now = vosk_os_monotonic_ms();
    return now > s->last_rx && now - s->last_rx >= timeout_ms;
  }
  return silent_too_long(s, timeout_ms);
}

bool vosk_session_peer_slot_disconnected(VoskSession *s, int32_t seat, uint64_t timeout_ms) {
  if (!s || !remote_seat(s, seat)) return false;
  if ((s->gone_mask >> seat) & 1u) return true;
  if (timeout_ms == 0) return false;
  if (s->seat_last_rx[seat]) return age(vosk_session_now(s), s->seat_last_rx[seat]) >= timeout_ms;
  return silent_too_long(s, timeout_ms);
}

// Puts the test of vosk_session_peer_slot_disconnected to each seat and sets the bit of that
// number, so losing seats 1 and 3 gives 10. A zero timeout leaves just the seats in gone_mask.
uint32_t vosk_session_disconnected_peers(VoskSession *s, uint64_t timeout_ms) {
  uint32_t mask = 0;
  if (!s) return 0;
  for (int seat = 0; seat < VOSK_SEATS; seat++) {
    if (!remote_seat(s, seat)) continue;
    if ((s->gone_mask >> seat) & 1u) {
      mask |= 1u << seat;
    } else if (timeout_ms) {
      if (s->seat_last_rx[seat] ? age(vosk_session_now(s), s->seat_last_rx[seat]) >= timeout_ms
                                : silent_too_long(s, timeout_ms))
        mask |= 1u << seat;
    }
  }
  return mask;
}

bool vosk_session_peer_gone(VoskSession *s, int32_t seat) {
  if (!s || seat < 0 || seat >= VOSK_SEATS || seat >= s->config.seats || seat == s->config.local_seat) return false;
  return (s->gone_mask >> seat) & 1u;
}

uint32_t vosk_session_peer_gone_mask(VoskSession *s) { return s ? s->gone_mask : 0; }

// Returns -1 for the local seat, a seat out of range or one never heard, which keeps those apart
// from 0, a seat heard this very millisecond.
int64_t vosk_session_peer_rx_age_ms(VoskSession *s, int32_t seat) {
  if (!s || seat < 0 || seat >= s->config.seats || seat >= VOSK_SEATS || seat == s->config.local_seat ||
      !s->seat_last_rx[seat])
    return -1;
  return (int64_t)age(vosk_session_now(s), s->seat_last_rx[seat]);
}

void vosk_session_touch_peer_liveness(VoskSession *s) {
  if (!s) return;
  uint64_t now = vosk_session_now(s);
  // A stored 0 would read as never heard, so a clock at 0 is recorded as 1.
  if (!now) now = 1;
  for (int seat = 0; seat < VOSK_SEATS; seat++)
    if (remote_seat(s, seat) && !((s->gone_mask >> seat) & 1u)) s->seat_last_rx[seat] = now;
  if (!s->bye_received) s->last_rx = now;
}

int32_t vosk_session_remote_arrival_age_ms(VoskSession *s, int32_t seat, uint32_t tick) {
  if (!s || seat < 0 || seat >= s->config.seats || seat >= VOSK_SEATS || seat == s->config.local_seat) return -1;
  // The mask works as a modulo because the slot count is a power of two. With 128 slots, ticks 2
  // and 130 share slot 2, so the stored tick must match before its time is believed.
  const uint32_t slot = tick & (VOSK_RING_SLOTS - 1);
  if (!s->arrival_time[seat][slot] || s->arrival_tick[seat][slot] != tick) return -1;
  return (int32_t)age(vosk_session_now(s), s->arrival_time[seat][slot]);
}

}  // extern "C"
