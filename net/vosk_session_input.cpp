/*
 * Keeps the seats of a session in lockstep: a tick's inputs are published once they are all held
 * and the remote seats have confirmed the same hash over them. Local input is sampled a few ticks
 * ahead, stored in a ring and sent in overlapping bundles until acknowledged; received bundles
 * fill one ring per remote seat. The caller tries to admit the current tick, repeats that while it
 * stalls, and advances the tick after success. Most of this needs session state 3, and a hash
 * mismatch blocks admission from then on.
 */
#include <string.h>

#include "net/vosk_session_internal.h"

namespace {

// Adding 1 to this wraps to 0, so a gapless count starting here moves on to tick 0 first.
constexpr uint32_t kNoTick = UINT32_MAX;
constexpr uint64_t kBundleRepeatMs = 7;
constexpr uint64_t kConfirmRepeatMs = 3;
constexpr uint32_t kResendSpan = 64;
constexpr uint8_t kMaxDelay = 20;
constexpr uint32_t kResendConfirms = 8;

// The mask needs a power-of-two slot count. With 128 slots, ticks 5 and 133 share slot 5, which is
// why the confirm tables store the tick next to the hash and readers compare it.
uint32_t slot_of(uint32_t tick) { return tick & (VOSK_RING_SLOTS - 1); }

// Also keeps seat below VOSK_SEATS, so callers may index the per-seat arrays after a true result.
bool is_remote(const VoskSession *s, int seat) {
  return seat != s->config.local_seat && seat < VOSK_SEATS && vosk_session_seat_present(s, seat);
}

/* One slot per seat for tick t; seats outside the occupied mask give an empty
   valid slot. False when a present seat's input is missing. */
bool resolve(const VoskSession *s, uint32_t t, VoskInputSlot *out) {
  for (int seat = 0; seat < s->config.seats; seat++) {
    VoskInputSlot &slot = out[seat];
    // The empty slot goes into the hash like a real one, so peers must agree on which seats are
    // present.
    if (!vosk_session_seat_present(s, seat)) {
      memset(&slot, 0, sizeof slot);
      slot.tick = t;
      slot.valid = 1;
      continue;
    }
    const VoskInputRing *ring = seat == s->config.local_seat ? &s->local_ring : &s->seat_ring[seat];
    if (!vosk_ring_get(ring, t, &slot)) return false;
  }
  return true;
}

// Peers compare this value, so the byte layout must be the same on both sides: the tick in four
// bytes, lowest first, then for each seat a length byte, a zero byte and the payload. Two seats
// holding 2 and 0 payload bytes give 4 + 4 + 2 = 10 bytes.
uint32_t confirm_hash(const VoskSession *s, uint32_t t, const VoskInputSlot *in) {
  uint8_t bytes[4 + VOSK_SEATS * (2 + VOSK_PROTO_MAX_PAYLOAD)];
  size_t n = 0;
  for (int i = 0; i < 4; i++) bytes[n++] = (uint8_t)(t >> (8 * i));
  for (int seat = 0; seat < s->config.seats; seat++) {
    const uint8_t len = (uint8_t)(in[seat].length > VOSK_PROTO_MAX_PAYLOAD ? VOSK_PROTO_MAX_PAYLOAD : in[seat].length);
    bytes[n++] = len;
    bytes[n++] = 0;
    memcpy(bytes + n, in[seat].payload, len);
    n += len;
  }
  return vosk_proto_checksum(bytes, n);
}

// Once set, the flag makes vosk_session_try_admit stall on each call. A later mismatch overwrites
// the recorded tick and hashes.
void latch_desync(VoskSession *s, uint32_t tick, uint32_t local, uint32_t remote) {
  s->desync = 1;
  s->desync_tick = tick;
  s->desync_local = local;
  s->desync_remote = remote;
}

/* A spectator checks the players' confirms against its own hash but sends
   none: players take confirms only from players. */
void send_confirm(VoskSession *s, uint32_t tick, uint32_t hash, uint64_t now) {
  if (s->observer) return;
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  vosk_session_send_raw(s, buf,
                        vosk_proto_encode_input_confirm(buf, sizeof buf, s->config.magic, s->config.session_id,
                                                        s->wire_seat, s->resync_epoch, tick, hash));
  // Zero stands for "not sent", so a clock reading of 0 is stored as 1.
  s->confirm_sent[slot_of(tick)] = now ? now : 1;
}

// kNotReady means an input is missing, kFailed that a peer's hash differed and the desync was
// latched. kReady says that our hash is recorded and contradicted by no confirm held so far, not
// that the peers have confirmed.
enum ConfirmResult { kNotReady, kFailed, kReady };

// Hashes the tick from the rings, records the result and compares it with confirms that came
// early. Those that come later are compared in vosk_session_on_confirm, so a mismatch is found in
// either order of arrival.
ConfirmResult confirm(VoskSession *s, uint32_t t) {
  VoskInputSlot in[VOSK_SEATS];
  if (!resolve(s, t, in)) return kNotReady;
  const uint32_t hash = confirm_hash(s, t, in);
  const uint32_t slot = slot_of(t);
  s->local_confirm_tick[slot] = t;
  s->local_confirm_hash[slot] = hash;
  s->local_confirm_valid[slot] = 1;
  for (int seat = 0; seat < s->config.seats; seat++) {
    // The slot may still hold a confirm for a tick one ring length away, so the stored tick must
    // match before the hashes are compared.
    if (!is_remote(s, seat) || !s->rx_confirm_valid[slot][seat] || s->rx_confirm_tick[slot][seat] != t) continue;
    if (s->rx_confirm_hash[slot][seat] != hash) {
      latch_desync(s, t, hash, s->rx_confirm_hash[slot][seat]);
      return kFailed;
    }
  }
  const uint64_t now = vosk_session_now(s);
  // Callers may retry on each poll; the limit keeps that from flooding the peer. Sent at 100 ms, a
  // confirm goes out again from 104.
  if (s->confirm_sent[slot] == 0 || now - s->confirm_sent[slot] > kConfirmRepeatMs) send_confirm(s, t, hash, now);
  return kReady;
}

// Returns false so that an admission attempt can end with it directly. The start time survives
// repeated stalls until a tick is admitted: stalls at 1000 and 1016 ms give a stall_ms of 16 and
// count as one streak.
bool stall(VoskSession *s, uint32_t reason) {
  const uint64_t now = vosk_session_now(s);
  if (s->consec_stalls == 0) s->stall_streaks++;
  s->consec_stalls++;
  s->stall_reason = reason;
  if (s->stall_start == 0) s->stall_start = now ? now : 1;
  s->stall_ms = (uint32_t)(now > s->stall_start ? now - s->stall_start : 0);
  if (s->stall_ms > s->stall_max_ms) s->stall_max_ms = s->stall_ms;
  return false;
}

// Must run after each change of sim_tick, so that the new delay takes hold at the tick agreed with
// the peer and not at the moment its message arrived.
void apply_due_delay(VoskSession *s) {
  if (s->delay_pending && s->sim_tick >= s->pending_tick) {
    s->committed_delay = s->pending_delay;
    s->config.input_delay = s->pending_delay;
    s->delay_pending = 0;
  }
}

// Input read at tick 10 with a delay of 3 is stored for tick 13. The tick and valid fields are set
// after the callback, so whatever it writes there is replaced.
void sample_into(VoskSession *s, uint32_t sample_tick, uint32_t target, VoskInputSlot *slot) {
  memset(slot, 0, sizeof *slot);
  s->callbacks.sample_input(sample_tick, slot, s->callbacks.user);
  if (slot->length > VOSK_PROTO_MAX_PAYLOAD) slot->length = VOSK_PROTO_MAX_PAYLOAD;
  slot->tick = target;
  slot->valid = 1;
}

// The bundle covers at least the last k ticks, k being the larger of redundancy and delay + 1, and
// reaches back to the first unacknowledged tick, at most 64 ticks in all. With tip 100, redundancy
// 4 and delay 2, k is 4 and the start 97; an acknowledged tick of 90 moves it to 91, and one of 20
// to the cap at 37.
uint32_t bundle_start(const VoskSession *s, uint32_t tip) {
  const uint32_t red = s->config.redundancy ? s->config.redundancy : 1;
  const uint32_t k = red > (uint32_t)s->committed_delay + 1 ? red : (uint32_t)s->committed_delay + 1;
  uint32_t start = k > tip ? 0 : tip + 1 - k;
  uint32_t from = tip + 1;
  if (s->config.seats <= 2) {
    const uint32_t a = s->peer_ack_tick;
    if (a >= tip) return start;
    from = a ? a + 1 : 0;  // an acknowledged 0 may stand for nothing held
    if (tip + 1 > kResendSpan && a + kResendSpan + 1 <= tip) from = tip - (kResendSpan - 1);
  } else {
    // One bundle serves all peers, so the seat furthest behind decides. A seat that has
    // acknowledged nothing asks for everything from tick 0, which the cap below then shortens.
    for (int seat = 0; seat < s->config.seats; seat++) {
      if (!is_remote(s, seat)) continue;
      if (!s->ack_of_us_valid[seat] || s->ack_of_us[seat] == kNoTick) {
        from = 0;
      } else if (s->ack_of_us[seat] + 1 < from) {
        from = s->ack_of_us[seat] + 1;
      }
    }
    if (tip + 1 > kResendSpan && from + kResendSpan <= tip) from = tip - (kResendSpan - 1);
  }
  return from < start ? from : start;
}

/* How far behind the simulation tick a remote input is still taken. */
uint32_t take_window(const VoskSession *s) { return (uint32_t)s->config.redundancy + 8u; }

/* The tick written as acknowledged into this seat's bundles: the newest one
   held with none missing from the oldest tick still taken, so that the peer
   sends again a tick lost behind later ones (0 while tick 0 is missing). */
uint32_t bundle_ack_tick(const VoskSession *s) {
  // In a two-seat session this is the other seat's ring. With more seats the receiver ignores this
  // tick and reads the per-seat list that send_bundle adds.
  const VoskInputRing *ring = &s->seat_ring[(s->config.local_seat + 1) % s->config.seats];
  const uint32_t top = vosk_ring_highest_valid(ring);
  const uint32_t window = take_window(s);
  // With sim_tick 50 and redundancy 4 the scan starts at 38. If 38 to 44, 46 and 47 are held, the
  // result is 44, and the peer's next bundle starts no later than 45.
  const uint32_t first = s->sim_tick > window ? s->sim_tick - window : 0;
  for (uint32_t t = first; t < top && t - first < VOSK_RING_SLOTS; t++)
    if (!vosk_ring_has(ring, t)) return t ? t - 1 : 0;
  return top;
}

// False means the encoder refused the entries and nothing was sent. Success says nothing about
// delivery; that shows up later in the peer's acknowledgements.
bool send_bundle(VoskSession *s, const VoskInputSlot *entries, uint32_t count, uint32_t ack_tick) {
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  int n;
  if (s->config.seats >= 3) {
    uint32_t acks[VOSK_SEATS];
    // A seat from which nothing gapless is held reports kNoTick, which the receiver treats as
    // "resend from the start".
    for (int seat = 0; seat < s->config.seats; seat++) acks[seat] = s->highest_gapless[seat];
    n = vosk_proto_encode_input_acks(buf, sizeof buf, s->config.magic, s->config.session_id, s->wire_seat,
                                     s->resync_epoch, ack_tick, entries, count, acks, s->config.seats);
  } else {
    n = vosk_proto_encode_input(buf, sizeof buf, s->config.magic, s->config.session_id, s->wire_seat,
                                s->resync_epoch, ack_tick, entries, count);
  }
  if (n < 0) return false;
  vosk_session_send_raw(s, buf, n);
  s->input_sends++;
  return true;
}

}  // namespace

extern "C" {

// The first sample, taken at tick 0, is stored for tick `delay`, so the ticks before it would stay
// empty and hold up admission. A delay of 3 fills ticks 0, 1 and 2; slots already held are kept.
void vosk_session_store_delay_inputs(VoskSession *s, uint8_t delay) {
  for (uint32_t t = 0; t < delay; t++) {
    if (vosk_ring_has(&s->local_ring, t)) continue;
    VoskInputSlot slot;
    memset(&slot, 0, sizeof slot);
    slot.tick = t;
    slot.valid = 1;
    vosk_ring_store(&s->local_ring, &slot);
  }
}

void vosk_session_send_inputs(VoskSession *s) {
  if (s->observer || s->state != 3 || s->xfer_block || s->send_suppressed) return;
  const uint32_t tip = s->sim_tick + s->committed_delay;
  const uint64_t now = vosk_session_now(s);
  // A new tip goes out at once; the same tip is repeated only after more than 7 ms, so a bundle
  // sent at 100 goes again from 108.
  if (s->last_bundle_valid && s->last_bundle_tip == tip && now - s->last_bundle_time <= kBundleRepeatMs) return;
  const uint32_t ack_tick = bundle_ack_tick(s);
  VoskInputSlot entries[VOSK_PROTO_MAX_INPUT_ENTRIES];
  uint32_t count = 0;
  bool sent = false;
  // The start is at most tip, so the loop reaches its exit. A range too long for one datagram is
  // split into several bundles.
  for (uint32_t t = bundle_start(s, tip);; t++) {
    // A tick the ring lacks is skipped, which is why entries carry their own tick numbers.
    if (vosk_ring_get(&s->local_ring, t, &entries[count])) count++;
    const bool last = t == tip;
    if (count == VOSK_PROTO_MAX_INPUT_ENTRIES || (last && count)) {
      if (!send_bundle(s, entries, count, ack_tick)) break;
      sent = true;
      count = 0;
    }
    if (last) break;
  }
  // If nothing could be encoded the repeat timer stays untouched, and the next call tries again
  // without waiting.
  if (sent) {
    s->last_bundle_tip = tip;
    s->last_bundle_valid = 1;
    s->last_bundle_time = now;
  }
}

// Sends one bundle starting at the given tick, regardless of the repeat limit, the transfer block
// and the send suppression that hold back vosk_session_send_inputs.
void vosk_session_resend_from(VoskSession *s, uint32_t from) {
  VoskInputSlot entries[VOSK_PROTO_MAX_INPUT_ENTRIES];
  uint32_t count = 0;
  for (uint32_t t = from; t - from < VOSK_PROTO_MAX_INPUT_ENTRIES; t++)
    if (vosk_ring_get(&s->local_ring, t, &entries[count])) count++;
  if (count) send_bundle(s, entries, count, bundle_ack_tick(s));
  // A tick whose inputs are all held but not yet confirmed (a rollback
  // seat confirms as it goes) is confirmed now.
  const uint64_t now = vosk_session_now(s);
  for (uint32_t t = from; t - from < kResendConfirms; t++) {
    const uint32_t slot = slot_of(t);
    // A recorded hash is sent again as it is, without the 3 ms wait that confirm applies to the
    // ticks it handles.
    if (s->local_confirm_valid[slot] && s->local_confirm_tick[slot] == t)
      send_confirm(s, t, s->local_confirm_hash[slot], now);
    else if (confirm(s, t) == kNotReady)
      break;
  }
}

// Walks held_confirm_next forward in tick order, independent of admission, by up to 64 ticks per
// call. It stops at the first tick with a missing input and takes up there next time.
void vosk_session_confirm_held(VoskSession *s) {
  if (!s || s->observer || s->state != 3 || !vosk_session_watched(s)) return;
  // Ticks the local ring no longer holds are past confirming.
  const uint32_t tip = vosk_ring_highest_valid(&s->local_ring);
  // With 128 slots and tip 200 the oldest tick the ring can hold is 73, so a cursor at 72 or below
  // jumps to 73. Otherwise it would wait on inputs that can no longer be read.
  if (tip >= VOSK_RING_SLOTS && s->held_confirm_next <= tip - VOSK_RING_SLOTS)
    s->held_confirm_next = tip - VOSK_RING_SLOTS + 1;
  // A tick below the tip that the local ring lacks was never sampled (the
  // ticks before a resynchronised start) and is passed over.
  for (int n = 0; n < 64; n++) {
    const uint32_t t = s->held_confirm_next, slot = slot_of(t);
    const bool recorded = s->local_confirm_valid[slot] && s->local_confirm_tick[slot] == t;
    const bool passed = !vosk_ring_has(&s->local_ring, t) && t < tip;
    if (!recorded && !passed && confirm(s, t) == kNotReady) return;
    s->held_confirm_next = t + 1;
  }
}

// An observer, or a session outside state 3, has nothing outstanding and counts as delivered.
// Otherwise the peers must have acknowledged the newest tick in the local ring.
bool vosk_session_inputs_delivered(const VoskSession *s) {
  if (s->observer || s->state != 3) return true;
  const uint32_t tip = vosk_ring_highest_valid(&s->local_ring);
  if (s->config.seats <= 2) return s->peer_ack_tick >= tip;
  for (int seat = 0; seat < s->config.seats; seat++) {
    if (!is_remote(s, seat)) continue;
    // kNoTick is the largest value and would pass the comparison with tip, so it is tested
    // separately.
    if (!s->ack_of_us_valid[seat] || s->ack_of_us[seat] == kNoTick || s->ack_of_us[seat] < tip) return false;
  }
  return true;
}

// Stores the inputs that fall within the accepted tick range, then takes in the acknowledgements.
// A bundle of pure repeats therefore still moves the acknowledged tick forward.
void vosk_session_on_input(VoskSession *s, const VoskMessage *m) {
  // Tick numbers from before a resynchronisation may mean other inputs, so the whole message is
  // dropped, acknowledgements included.
  if (m->resync_epoch != s->resync_epoch) {
    s->rx_replayed++;
    return;
  }
  const int seat = m->seat;
  // The seat number comes from the message and indexes the rings and arrival tables, hence both
  // bounds.
  if (seat < s->config.seats && seat != s->config.local_seat && seat < VOSK_SEATS) {
    VoskInputRing *ring = &s->seat_ring[seat];
    const uint32_t window = take_window(s);
    const uint32_t sim = s->sim_tick;
    // With sim_tick 100, delay 3 and redundancy 4 the window is 12, so a player takes ticks 88 to
    // 115.
    const uint32_t horizon = sim + s->committed_delay + window;
    const uint64_t now = vosk_session_now(s);
    for (uint32_t i = 0; i < m->input_count; i++) {
      const VoskInputSlot &e = m->inputs[i];
      const uint32_t t = e.tick;
      // Outside state 3 there is no meaningful simulation tick to measure against, so the range
      // test is skipped.
      bool take = s->state != 3;
      if (!take && s->observer) {
        // A spectator trails the players by as much as it lags: it keeps
        // every tick not yet played that its ring can hold.
        if (t > s->watch_seen_tip) s->watch_seen_tip = t;
        // The first test keeps the subtraction from wrapping. A tick a full ring length ahead
        // would overwrite one not yet played.
        take = t >= sim && t - sim < VOSK_RING_SLOTS;
      } else if (!take) {
        take = t <= horizon && (sim <= window || t >= sim - window);
        // A tick older than the window is still taken if it is newer than everything the ring
        // holds and at most 64 behind. At sim_tick 100 with a ring ending at 30, tick 40 passes.
        if (!take)
          take = t > vosk_ring_highest_valid(ring) && t <= horizon && (sim <= kResendSpan || t + kResendSpan >= sim);
      }
      if (!take) continue;
      // The first copy wins. An input may already be part of a confirmed hash, so a later datagram
      // must not change it.
      if (vosk_ring_has(ring, t)) {
        s->rx_replayed++;
        continue;
      }
      VoskInputSlot slot = e;
      slot.valid = 1;
      vosk_ring_store(ring, &slot);
      // Filling a hole can move the count several ticks: with 0 to 9, 11 and 12 held, the arrival
      // of 10 takes it from 9 to 12.
      if (s->config.seats >= 3)
        while (vosk_ring_has(ring, s->highest_gapless[seat] + 1)) s->highest_gapless[seat]++;
      s->arrival_tick[seat][slot_of(t)] = t;
      s->arrival_time[seat][slot_of(t)] = now ? now : 1;
    }
  }
  if (s->config.seats == 2) {
    // Datagrams can arrive out of order, so an older, lower acknowledgement must not pull the
    // value back.
    if (m->ack_tick > s->peer_ack_tick) s->peer_ack_tick = m->ack_tick;
  } else if (seat < s->config.seats && seat < VOSK_SEATS && vosk_session_seat_present(s, seat) &&
             m->ack_count == s->config.seats && s->config.local_seat < VOSK_SEATS) {
    const uint32_t c = m->acks[s->config.local_seat];
    const uint32_t stored = s->ack_of_us[seat];
    // The first report is stored even when it is kNoTick. After that the value can only rise, and
    // kNoTick no longer replaces a real tick.
    if (!s->ack_of_us_valid[seat] || (c != kNoTick && (stored < c || stored == kNoTick))) {
      s->ack_of_us[seat] = c;
      s->ack_of_us_valid[seat] = 1;
    }
  }
}

void vosk_session_on_delay_sync(VoskSession *s, const VoskMessage *m) {
  /* A delay beyond the ring's reach would wrap the 128-tick rings. */
  if (m->delay_sync_delay > kMaxDelay) return;
  // A change for tick 120 that arrives at 100 waits for apply_due_delay; arriving at 120 or later,
  // or before the session runs, it applies at once.
  if (s->sim_tick < m->delay_sync_tick && s->state == 3) {
    s->delay_pending = 1;
    s->pending_delay = m->delay_sync_delay;
    s->pending_tick = m->delay_sync_tick;
  } else {
    s->committed_delay = m->delay_sync_delay;
    s->config.input_delay = m->delay_sync_delay;
    s->delay_pending = 0;
  }
}

void vosk_session_repeat_confirms(VoskSession *s) {
  // A peer waiting on a lost confirm must not depend on this seat trying to
  // admit: a seat that holds back its own admission still repeats them.
  if (!s || s->state != 3) return;
  const uint64_t now = vosk_session_now(s);
  const uint32_t last = s->sim_tick + s->committed_delay;
  // Covers 8 ticks behind the simulation up to the delayed tip, 92 to 103 for sim_tick 100 and
  // delay 3. Only hashes already recorded are sent; new ones are not computed here.
  for (uint32_t u = s->sim_tick > 8 ? s->sim_tick - 8 : 0; u <= last; u++) {
    const uint32_t slot = slot_of(u);
    if (s->local_confirm_valid[slot] && s->local_confirm_tick[slot] == u && now - s->confirm_sent[slot] > kConfirmRepeatMs)
      send_confirm(s, u, s->local_confirm_hash[slot], now);
  }
}

// Stores the peer's hash even if ours does not exist yet, because confirm and the admission check
// look it up later. The seat bounds protect the tables.
void vosk_session_on_confirm(VoskSession *s, const VoskMessage *m) {
  if (m->resync_epoch != s->resync_epoch || m->seat >= s->config.seats || m->seat >= VOSK_SEATS) return;
  const uint32_t slot = slot_of(m->confirm_tick);
  s->rx_confirm_tick[slot][m->seat] = m->confirm_tick;
  s->rx_confirm_hash[slot][m->seat] = m->confirm_hash;
  s->rx_confirm_valid[slot][m->seat] = 1;
  if (s->local_confirm_valid[slot] && s->local_confirm_tick[slot] == m->confirm_tick &&
      s->local_confirm_hash[slot] != m->confirm_hash)
    latch_desync(s, m->confirm_tick, s->local_confirm_hash[slot], m->confirm_hash);
}

// Sends pending_delay and pending_tick, so both must be set before the call.
void vosk_session_send_delay_sync(VoskSession *s) {
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  vosk_session_send_raw(s, buf,
                        vosk_proto_encode_delay_sync(buf, sizeof buf, s->config.magic, s->config.session_id,
                                                     s->pending_delay, s->pending_tick));
  const uint64_t now = vosk_session_now(s);
  s->last_delay_sync = now ? now : 1;
}

// Samples and sends local input, repeats confirms, then checks that the inputs are present and the
// hashes agree before publishing. While it returns false, call it again with the same tick. After
// true, call vosk_session_advance first: sim_tick is not moved here, and another call would
// publish the same tick again.
bool vosk_session_try_admit(VoskSession *s, uint32_t tick) {
  if (!s) return false;
  if (s->state != 3) return stall(s, VOSK_STALL_NOT_RUNNING);
  if (s->xfer_block && vosk_session_xfer_active(s)) return stall(s, VOSK_STALL_STATE_XFER);
  if (tick != s->sim_tick) return stall(s, VOSK_STALL_SIM_MISMATCH);
  if (s->desync) return stall(s, VOSK_STALL_DESYNC);
  const uint32_t target = tick + s->committed_delay;
  if (!s->observer) {
    // A retry of a stalled tick finds its sample in place. Sampling again could change an input
    // the peer has already received.
    if (!vosk_ring_has(&s->local_ring, target)) {
      VoskInputSlot slot;
      sample_into(s, tick, target, &slot);
      vosk_ring_store(&s->local_ring, &slot);
    }
    vosk_session_send_inputs(s);
  }
  // The range looks back 16 to 64 ticks, because a peer that lags may still lack confirms for
  // ticks admitted here long ago. Delay 3 and redundancy 4 give 15, raised to 16, so tick 100
  // covers 84 to 103.
  uint32_t w = (uint32_t)s->committed_delay + 8u + s->config.redundancy;
  w = w < 16 ? 16 : w > 64 ? 64 : w;
  const uint64_t now = vosk_session_now(s);
  for (uint32_t u = w >= tick ? 0 : tick - w;; u++) {
    const uint32_t slot = slot_of(u);
    // The result is ignored: for ticks ahead of the current one, missing remote inputs are normal.
    if (!s->local_confirm_valid[slot] || s->local_confirm_tick[slot] != u)
      confirm(s, u);
    else if (now - s->confirm_sent[slot] > kConfirmRepeatMs)
      send_confirm(s, u, s->local_confirm_hash[slot], now);
    if (u == target) break;
  }
  // The tick just sampled is the target, so with a delay the current tick must have been stored
  // earlier. An observer has no input of its own to wait for.
  if (!s->observer && !vosk_ring_has(&s->local_ring, tick) && tick != target) {
    vosk_session_send_inputs(s);
    return stall(s, VOSK_STALL_WAIT_LOCAL);
  }
  for (int seat = 0; seat < s->config.seats; seat++) {
    if (is_remote(s, seat) && !vosk_ring_has(&s->seat_ring[seat], tick)) {
      // The peer may be stalled on our input in turn, so waiting also resends it, within the
      // repeat limit.
      vosk_session_send_inputs(s);
      return stall(s, VOSK_STALL_WAIT_REMOTE);
    }
  }
  VoskInputSlot inputs[VOSK_SEATS];
  if (!resolve(s, tick, inputs)) return stall(s, VOSK_STALL_WAIT_REMOTE);
  const uint32_t hash = confirm_hash(s, tick, inputs);
  if (confirm(s, tick) != kReady) return stall(s, s->desync ? VOSK_STALL_DESYNC : VOSK_STALL_WAIT_CONFIRM);
  const uint32_t slot = slot_of(tick);
  // confirm reads the rings again; its hash must match the one over the inputs about to be
  // published.
  if (s->local_confirm_hash[slot] != hash) {
    latch_desync(s, tick, hash, s->local_confirm_hash[slot]);
    return stall(s, VOSK_STALL_DESYNC);
  }
  // Holding the inputs is not enough. Each remote seat must have sent the same hash for this very
  // tick, so a difference is caught before the simulation uses it.
  for (int seat = 0; seat < s->config.seats; seat++) {
    if (!is_remote(s, seat)) continue;
    if (!s->rx_confirm_valid[slot][seat] || s->rx_confirm_tick[slot][seat] != tick ||
        s->rx_confirm_hash[slot][seat] != hash) {
      // The peer may have lost our side of the exchange, so confirm and inputs are offered again,
      // both subject to their time limits.
      confirm(s, tick);
      vosk_session_send_inputs(s);
      return stall(s, VOSK_STALL_WAIT_CONFIRM);
    }
  }
  // The array lives on this function's stack, so the callback must copy whatever it wants to keep.
  s->callbacks.publish(tick, inputs, s->config.seats, s->callbacks.user);
  // Closes the stall with its final length; a tick admitted without one reports 0.
  if (s->stall_start) {
    s->stall_ms = (uint32_t)(now > s->stall_start ? now - s->stall_start : 0);
    if (s->stall_ms > s->stall_max_ms) s->stall_max_ms = s->stall_ms;
    s->stall_start = 0;
  } else {
    s->stall_ms = 0;
  }
  s->admit_ok++;
  s->stall_reason = VOSK_STALL_OK;
  s->consec_stalls = 0;
  return true;
}

void vosk_session_advance(VoskSession *s) {
  if (!s) return;
  s->sim_tick++;
  apply_due_delay(s);
}

// Jumps to a tick without touching the rings or confirm tables. A pending delay whose tick is
// reached by the jump takes effect at once.
void vosk_session_set_sim_tick(VoskSession *s, uint32_t tick) {
  if (!s) return;
  s->sim_tick = tick;
  apply_due_delay(s);
}

uint8_t vosk_session_committed_delay(VoskSession *s) { return s ? s->committed_delay : 0; }

// Returns 1 when a delay message was sent, 0 when the session is not running or already uses this
// delay with no change pending. The request is clamped to 2 to 20 ticks.
int vosk_session_request_delay_change(VoskSession *s, uint8_t delay) {
  if (!s || s->state != 3) return 0;
  delay = delay < 2 ? 2 : delay > kMaxDelay ? kMaxDelay : delay;
  if (delay == s->committed_delay && !s->delay_pending) return 0;
  const uint32_t base = s->sim_tick + 8u;
  // The switch lies far enough ahead for the message to arrive first: at sim_tick 100 with a delay
  // of 3 it is 108 + 6 = 114.
  const uint32_t effective = delay == s->committed_delay ? base + 2u * delay : base + 2u * s->committed_delay;
  // Repeating a request resends the tick already announced. Computing a new one would push the
  // switch back with each call.
  if (s->delay_pending && s->sim_tick < s->pending_tick && s->pending_delay == delay) {
    vosk_session_send_delay_sync(s);
    return 1;
  }
  s->delay_pending = 1;
  s->pending_delay = delay;
  s->pending_tick = effective;
  vosk_session_send_delay_sync(s);
  return 1;
}

// Fills the gaps from the current tick to the delayed tip with a single sample, for instance after
// the delay has grown. If it went from 2 to 4 at tick 50, with 50 and 51 held, ticks 52 to 54
// share one input.
int vosk_session_prepare_local_tip(VoskSession *s, uint32_t tick) {
  if (!s || s->state != 3 || tick != s->sim_tick) return 0;
  VoskInputSlot sampled;
  bool have = false;
  for (uint32_t u = tick; u <= tick + s->committed_delay; u++) {
    if (vosk_ring_has(&s->local_ring, u)) continue;
    // The callback runs at most once, and not at all if nothing is missing.
    if (!have) {
      sample_into(s, tick, u, &sampled);
      have = true;
    }
    sampled.tick = u;
    vosk_ring_store(&s->local_ring, &sampled);
  }
  vosk_session_send_inputs(s);
  return 1;
}

// Overwrites the ticks from sim_tick up to, but not including, the delayed tip with one given
// payload. Peers keep the first copy of a tick, so call it before these ticks have been sent.
void vosk_session_prime_delay_inputs(VoskSession *s, const void *data, uint16_t length) {
  if (!s || !data || length < 1 || length > VOSK_PROTO_MAX_PAYLOAD || s->state != 3) return;
  for (uint32_t u = s->sim_tick; u < s->sim_tick + s->committed_delay; u++) {
    VoskInputSlot slot;
    memset(&slot, 0, sizeof slot);
    slot.tick = u;
    slot.length = length;
    memcpy(slot.payload, data, length);
    slot.valid = 1;
    vosk_ring_store(&s->local_ring, &slot);
  }
  // Clears the repeat limit and the suppression so that the primed inputs can leave at once. The
  // suppression stays off afterwards.
  s->last_bundle_time = 0;
  s->last_bundle_valid = 0;
  s->send_suppressed = 0;
  // The transfer block is lifted just for this one send and then restored.
  const uint32_t block = s->xfer_block;
  s->xfer_block = 0;
  vosk_session_send_inputs(s);
  s->xfer_block = block;
}

// Holds back vosk_session_send_inputs alone; vosk_session_resend_from and the confirms still go
// out.
void vosk_session_set_input_send_suppress(VoskSession *s, int on) {
  if (s) s->send_suppressed = on != 0;
}

int vosk_session_peek_input(VoskSession *s, int32_t seat, uint32_t tick, VoskInputSlot *out) {
  if (!s || !out || seat < 0 || seat >= s->config.seats) return 0;
  const VoskInputRing *ring = seat == s->config.local_seat ? &s->local_ring : &s->seat_ring[seat];
  return vosk_ring_get(ring, tick, out);
}

// Unlike vosk_session_peek_input it refuses the local seat and gives an absent seat the same empty
// valid slot that resolve uses.
int vosk_session_peek_remote_input(VoskSession *s, int32_t seat, uint32_t tick, VoskInputSlot *out) {
  if (!s || !out || seat < 0 || seat >= s->config.seats || seat == s->config.local_seat) return 0;
  if (vosk_session_seat_present(s, seat)) return vosk_ring_get(&s->seat_ring[seat], tick, out);
  memset(out, 0, sizeof *out);
  out->tick = tick;
  out->valid = 1;
  return 1;
}

// The newest tick held, which may have gaps below it. On a return of 0 the output is left
// unchanged.
int vosk_session_remote_tip(VoskSession *s, int32_t seat, uint32_t *out) {
  if (!s || !out || seat < 0 || seat >= s->config.seats || !is_remote(s, seat)) return 0;
  *out = vosk_ring_highest_valid(&s->seat_ring[seat]);
  return 1;
}

// Forgets what was received and what was acknowledged; the local ring and the confirm tables stay.
// Later bundles reach back as if the peers held nothing, up to the 64-tick cap.
void vosk_session_clear_remote_inputs(VoskSession *s) {
  if (!s) return;
  for (int seat = 0; seat < VOSK_SEATS; seat++) {
    if (seat != s->config.local_seat) vosk_ring_clear(&s->seat_ring[seat]);
    // The gapless count starts over, so it rises again only once tick 0 is in the ring.
    s->highest_gapless[seat] = kNoTick;
  }
  s->peer_ack_tick = 0;
  // Clearing the flags is enough, since the next report replaces a stored value that is not marked
  // valid.
  memset(s->ack_of_us_valid, 0, sizeof s->ack_of_us_valid);
}

// Returns 1 once a mismatch has been latched. Each output pointer may be null, and none is written
// when the result is 0.
int vosk_session_input_desync(VoskSession *s, uint32_t *tick, uint32_t *local_hash, uint32_t *remote_hash) {
  if (!s || !s->desync) return 0;
  if (tick) *tick = s->desync_tick;
  if (local_hash) *local_hash = s->desync_local;
  if (remote_hash) *remote_hash = s->desync_remote;
  return 1;
}

}  // extern "C"
