/*
 * Copies save-state blocks between seats over datagrams, and lets seat 0 first ask by digest
 * whether the others already hold a block. A sender announces a transfer with BEGIN, streams
 * chunks inside a window and learns from cumulative acks how far each target has come; a receiver
 * gathers the chunks, checks the sum and offers the buffer. vosk_session_state_pump drives repeats
 * and time-outs, so it has to be called regularly. Both ends then keep their buffers until the
 * owner calls a finish function, and xfer_block stays set meanwhile.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "net/vosk_session_internal.h"
#include "util/psx_log.h"

namespace {

constexpr uint32_t kChunk = VOSK_PROTO_CHUNK_BYTES;
// The most data, in bytes, sent ahead of the slowest target's acknowledged count.
constexpr uint32_t kWindowBytes = 262144;
constexpr uint32_t kChunksPerRound = 128;
// How long a target may make no progress before the sender goes back to its last acknowledged
// byte; also the repeat interval of BEGIN.
constexpr uint32_t kTimeoutMs = 40;
constexpr uint64_t kProbeRepeatMs = 8;
constexpr uint64_t kFinishedAckMs = 20;
constexpr uint64_t kAckRepeatMs = 3;
// The one kind that travels towards seat 0. Lower kinds start at seat 0 and go outward, and
// several checks below depend on this split.
constexpr uint32_t kUploadKind = 5;

bool filter_allows(const VoskSession *s, int seat) { return s->rb_peer < 0 || s->rb_peer == seat; }

// Chooses the receiving seats as a bit mask; 0 means there is nobody to send to and callers refuse
// to start. With 4 seats, all present, and local seat 0, the mask is 14 (seats 1, 2 and 3).
uint32_t targets_of(const VoskSession *s, uint8_t kind) {
  if (kind == kUploadKind) return 1u;
  // A peer filter narrows the targets to that one seat, which must be a present player other than
  // this one.
  if (s->rb_peer >= 0) {
    const int f = s->rb_peer;
    if (f < VOSK_SEATS && f < s->config.seats && f != s->config.local_seat && vosk_session_seat_present(s, f))
      return 1u << f;
    return 0;
  }
  uint32_t mask = 0;
  for (int seat = 0; seat < s->config.seats && seat < VOSK_SEATS; seat++)
    if (seat != s->config.local_seat && vosk_session_seat_present(s, seat)) mask |= 1u << seat;
  return mask;
}

bool any_receiver(const VoskSession *s) {
  for (const VoskStateReceiver &r : s->receivers)
    if (r.active) return true;
  return false;
}

// An outgoing probe every target answered "hit" has ended its exchange:
// nothing follows it, so it no longer holds admission (its record stays
// for the owner's take_reply until finish).
bool probe_over(const VoskProbe &p) {
  return p.active && p.outgoing && p.targets && (p.replied & p.targets) == p.targets &&
         (p.holding & p.targets) == p.targets;
}

// Recomputes the admission block from what is still open. Call it after closing a transfer or
// probe, or the block outlives its cause.
void update_block(VoskSession *s) {
  s->xfer_block = s->sender.active || any_receiver(s) || (s->probe.active && !probe_over(s->probe));
}

void send_ack(VoskSession *s, uint32_t id, uint32_t bytes) {
  // Notes what was reported, so that the pump can tell later whether progress remains unreported.
  for (VoskStateReceiver &r : s->receivers)
    if (r.active && r.id == id) r.acked_value = bytes;
  uint8_t buf[64];
  vosk_session_send_raw(
      s, buf, vosk_proto_encode_state_ack(buf, sizeof buf, s->config.magic, s->config.session_id, s->wire_seat, id, bytes));
}

void send_begin(VoskSession *s, uint64_t now) {
  uint8_t buf[64];
  const VoskStateSender &x = s->sender;
  vosk_session_send_raw(s, buf,
                        vosk_proto_encode_state_begin(buf, sizeof buf, s->config.magic, s->config.session_id,
                                                      s->wire_seat, x.kind, x.slot, x.id, x.size, x.checksum));
  // Drives the repeat interval in drive_sender.
  s->sender.begin_sent = now;
}

// Also fine on an idle sender, where data is null. The pointer handed out by take_ready dies here,
// so last_taken is cleared with it.
void free_sender(VoskSession *s) {
  free(s->sender.data);
  memset(&s->sender, 0, sizeof s->sender);
  if (s->last_taken == VOSK_SENDER_SOURCE) s->last_taken = -1;
}

void free_receiver(VoskSession *s, int seat) {
  VoskStateReceiver &r = s->receivers[seat];
  // Has to precede the memset. The finished mark lets on_begin and on_chunk go on acknowledging
  // this transfer after its buffer is gone, should the sender have missed the last ack.
  if (r.active && r.complete) s->records[seat].finished = 1;
  free(r.buffer);
  memset(&r, 0, sizeof r);
  if (s->last_taken == seat) s->last_taken = -1;
}

// The slowest target decides how far the window may move. With no targets left the result is the
// full size, so a transfer whose last target was dropped counts as done.
uint32_t min_acked(const VoskStateSender &x) {
  uint32_t m = x.size;
  for (int seat = 0; seat < VOSK_SEATS; seat++)
    if ((x.targets >> seat) & 1u && x.acked[seat] < m) m = x.acked[seat];
  return m;
}

void check_done(VoskSession *s) {
  VoskStateSender &x = s->sender;
  // Done leaves the data in place; the owner still has to take and finish it.
  if (x.active && !x.done && min_acked(x) >= x.size) x.done = 1;
}

void log_progress(VoskSession *s, uint32_t m, uint64_t now) {
  VoskStateSender &x = s->sender;
  // Logs at once when the slowest target moved, otherwise about twice a second.
  if (x.log_time != 0 && m == x.logged_acked && now - x.log_time <= 499) return;
  // Computed in 64 bits because m * 1000 can exceed 32. For example, 512000 bytes in 1000 ms give
  // 500 KiB/s; no elapsed time gives 0.
  const uint32_t rate = x.start_time && now > x.start_time ? (uint32_t)((uint64_t)m * 1000u / (now - x.start_time) / 1024u) : 0;
  char extra[64] = "";
  int targets = 0, done = 0;
  for (int seat = 0; seat < VOSK_SEATS; seat++) {
    if (!((x.targets >> seat) & 1u)) continue;
    targets++;
    if (x.acked[seat] >= x.size) done++;
  }
  if (targets > 1) snprintf(extra, sizeof extra, " rcv_done=%d/%d mask=0x%02x", done, targets, x.targets);
  psx_log(PSX_LOG_INFO, "vosk_state: xfer_id=%u op=%u %u/%u acked (%u KiB/s) cwnd=%u chunks=%u to=%ums%s%s\n", x.id,
          x.kind, m, x.size, rate, x.window, x.chunks, x.timeout_ms, "", extra);
  fflush(stderr);
  x.log_time = now;
  x.logged_acked = m;
}

// Sends what the window allows, going back for targets that have stalled. One datagram stream
// serves all targets, so a single send_pos is shared and a rewind for one seat repeats chunks to
// the others.
void drive_sender(VoskSession *s) {
  VoskStateSender &x = s->sender;
  if (!x.active || x.done || !x.data) return;
  const uint64_t now = vosk_session_now(s);
  for (int seat = 0; seat < VOSK_SEATS; seat++) {
    // BEGIN repeats until every target has acknowledged at least one byte, since a seat that
    // missed it ignores the chunks. One send covers them all, hence the break.
    if ((x.targets >> seat) & 1u && x.acked[seat] == 0 && now - x.begin_sent >= kTimeoutMs) {
      send_begin(s, now);
      break;
    }
  }
  const uint32_t m = min_acked(x);
  if (m >= x.size) return;
  for (int seat = 0; seat < VOSK_SEATS; seat++) {
    if (!((x.targets >> seat) & 1u) || x.acked[seat] >= x.size) continue;
    // Before a seat's first progress the wait is measured from the start of the transfer.
    const uint64_t last = x.ack_time[seat] ? x.ack_time[seat] : x.start_time;
    if (now - last < x.timeout_ms) continue;
    // Acks report whole chunks or the full size, so a rewound position stays on a chunk boundary,
    // which the receiver's bitmap relies on.
    if (x.acked[seat] < x.send_pos) x.send_pos = x.acked[seat];
    // Gives the repeated chunks a full time-out to be acknowledged before another rewind.
    x.ack_time[seat] = now;
  }
  // After a rewind, acks for data sent earlier can overtake send_pos; bytes that all targets hold
  // are skipped.
  if (x.send_pos < m) x.send_pos = m;
  // With 1000000 bytes, 100000 acknowledged by the slowest seat and the 262144 window, sending
  // stops once the position reaches 362144.
  const uint32_t limit = x.size < m + x.window ? x.size : m + x.window;
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  for (uint32_t sent = 0; x.send_pos < limit && sent < x.chunks; sent++) {
    const uint32_t len = x.size - x.send_pos < kChunk ? x.size - x.send_pos : kChunk;
    int n = vosk_proto_encode_state_chunk(buf, sizeof buf, s->config.magic, s->config.session_id, s->wire_seat, x.id,
                                          x.send_pos, x.data + x.send_pos, len);
    // The position is not advanced, so the next call tries the same chunk again.
    if (n < 0) break;
    vosk_session_send_raw(s, buf, n);
    x.send_pos += len;
  }
  log_progress(s, m, now);
}

// Carries the mask of seats that have answered, so that those stay silent when the probe is
// repeated.
void send_probe(VoskSession *s, uint64_t now) {
  uint8_t buf[64];
  VoskProbe &p = s->probe;
  vosk_session_send_raw(s, buf,
                        vosk_proto_encode_state_probe_ex(buf, sizeof buf, s->config.magic, s->config.session_id,
                                                         s->wire_seat, p.kind, p.slot, p.size, p.digest,
                                                         (uint8_t)p.replied));
  p.sent = now ? now : 1;
}

// Echoes the probe's kind, slot, size and digest; on_probe_reply compares them and drops answers
// to an earlier probe.
void send_probe_reply(VoskSession *s, uint32_t holds) {
  uint8_t buf[64];
  VoskProbe &p = s->probe;
  vosk_session_send_raw(s, buf,
                        vosk_proto_encode_state_probe_reply(buf, sizeof buf, s->config.magic, s->config.session_id,
                                                            s->wire_seat, p.kind, p.slot, (uint8_t)holds, p.size,
                                                            p.digest));
}

// Opens a receive for a new transfer, or answers a repeated announcement of a known one. Id 0 is
// refused because a record with id 0 means that nothing has come from that seat yet.
void on_begin(VoskSession *s, const VoskMessage *m) {
  const int seat = m->seat;
  if (!filter_allows(s, seat) || seat >= VOSK_SEATS || m->transfer_id == 0 || m->state_size < 1 ||
      m->state_size > VOSK_STATE_MAX_BYTES)
    return;
  const bool upload = m->state_kind == kUploadKind;
  if (m->state_kind > kUploadKind) return;
  // Seat 0 accepts uploads from other seats and nothing else; the other seats accept every kind
  // but uploads.
  if (upload ? (s->config.local_seat != 0 || seat == 0) : s->config.local_seat == 0) return;
  VoskStateRecord &rec = s->records[seat];
  if (rec.id) {
    // Ids wrap, so they are compared by forward distance. Two upload ids differ in their low 24
    // bits alone; other ids are compared over 30 bits.
    const uint32_t mask = (m->transfer_id & rec.id & (1u << 30)) ? 0xFFFFFFu : 0x3FFFFFFFu;
    const uint32_t d = (m->transfer_id - rec.id) & mask;
    if (d == 0) {
      VoskStateReceiver &r = s->receivers[seat];
      if (m->state_size == rec.size && m->state_checksum == rec.checksum && m->state_kind == rec.kind &&
          m->state_slot == rec.slot) {
        // A repeated BEGIN means the sender has seen no progress. It is told the full size if the
        // block was already finished here, or else the bytes held so far.
        if (rec.finished)
          send_ack(s, m->transfer_id, rec.size);
        else if (r.active && r.id == m->transfer_id && r.buffer)
          send_ack(s, m->transfer_id, r.contiguous);
      }
      return;
    }
    // More than half the range ahead counts as old. After id 5, id 7 has distance 2 and is new,
    // while id 3 has distance 0x3FFFFFFE and is ignored.
    if (d > mask / 2) return;
  }
  // The transfer is the step that an incoming probe was waiting for, so the probe ends here. An
  // outgoing probe ends only if this seat was its sole target.
  if (s->probe.active && (!s->probe.outgoing || s->probe.targets == (1u << seat))) memset(&s->probe, 0, sizeof s->probe);
  if (s->sender.active && s->sender.targets == (1u << seat)) free_sender(s);
  // Must come before the record is replaced below, since it writes the finished mark of the
  // previous transfer into that same record.
  free_receiver(s, seat);
  VoskStateReceiver &r = s->receivers[seat];
  r.buffer = (uint8_t *)calloc(1, m->state_size);
  // The record still holds the previous id and no ack was sent, so the sender's next BEGIN is
  // treated as new and tries again.
  if (!r.buffer) {
    update_block(s);
    return;
  }
  r.active = 1;
  r.kind = m->state_kind;
  r.slot = m->state_slot;
  r.id = m->transfer_id;
  r.size = m->state_size;
  r.checksum = m->state_checksum;
  r.begin_time = vosk_session_now(s);
  rec = VoskStateRecord{m->transfer_id, m->state_size, m->state_checksum, m->state_kind, m->state_slot, 0, 0};
  s->xfer_block = 1;
  send_ack(s, r.id, 0);
  r.ack_sent = r.begin_time;
}

// Stores one chunk and moves the gapless count forward. Chunks may arrive in any order or more
// than once.
void on_chunk(VoskSession *s, const VoskMessage *m) {
  const int seat = m->seat;
  if (!filter_allows(s, seat) || seat >= VOSK_SEATS) return;
  VoskStateReceiver &r = s->receivers[seat];
  const uint64_t now = vosk_session_now(s);
  if (!r.active || !r.buffer || r.id != m->transfer_id) {
    VoskStateRecord &rec = s->records[seat];
    // The block was already received and released, but the sender still repeats chunks. The full
    // size is acknowledged again, at most once per kFinishedAckMs.
    if (rec.id == m->transfer_id && rec.finished && now - rec.raw_ack_time >= kFinishedAckMs) {
      send_ack(s, rec.id, rec.size);
      rec.raw_ack_time = now;
    }
    return;
  }
  // Added in 64 bits so that a large offset cannot wrap round and pass the size check.
  const uint64_t end = (uint64_t)m->chunk_offset + m->chunk_length;
  if (m->chunk_length == 0 || end > r.size) return;
  memcpy(r.buffer + m->chunk_offset, m->chunk_data, m->chunk_length);
  const uint32_t index = m->chunk_offset / kChunk;
  if (index < VOSK_STATE_CHUNK_BITS) r.chunk_bits[index / 8] |= (uint8_t)(1u << (index % 8));
  const uint32_t chunks = (r.size + kChunk - 1) / kChunk;
  // Walks from the first missing chunk over all that have arrived. With chunks 0 and 2 held, the
  // count stands at one chunk; when chunk 1 arrives it jumps to three.
  for (uint32_t i = r.contiguous / kChunk; i < chunks && i < VOSK_STATE_CHUNK_BITS && (r.chunk_bits[i / 8] >> (i % 8)) & 1u;
       i++) {
    const uint64_t reach = (uint64_t)(i + 1) * kChunk;
    // The last chunk is usually short, so the count is capped at the size.
    r.contiguous = reach < r.size ? (uint32_t)reach : r.size;
  }
  // Acks are cumulative, so most chunks can go without their own; whatever this limit holds back
  // is sent by the pump.
  if (now - r.ack_sent > kAckRepeatMs || r.contiguous >= r.size) {
    send_ack(s, r.id, r.contiguous);
    r.ack_sent = now;
  }
  if (!r.complete && r.contiguous >= r.size) {
    if (vosk_proto_checksum(r.buffer, r.size) == r.checksum)
      r.complete = 1;
    else
      r.contiguous = 0;
    send_ack(s, r.id, r.contiguous);
  }
}

void on_ack(VoskSession *s, const VoskMessage *m) {
  VoskStateSender &x = s->sender;
  const int seat = m->seat;
  // Acks from seats that are not targets, or for another transfer, must not change the counts.
  if (!filter_allows(s, seat) || !x.active || m->transfer_id != x.id || seat >= VOSK_SEATS ||
      !((x.targets >> seat) & 1u))
    return;
  const uint32_t acked = m->acked_bytes < x.size ? m->acked_bytes : x.size;
  // Counts move only upward, so a late or repeated ack changes nothing and does not postpone the
  // time-out either.
  if (acked > x.acked[seat]) {
    x.acked[seat] = acked;
    const uint64_t now = vosk_session_now(s);
    // A zero ack_time stands for no progress yet, so a clock reading of 0 is stored as 1.
    x.ack_time[seat] = now ? now : 1;
  }
  check_done(s);
}

// Records seat 0's question for the owner, or repeats the answer already given. Seat 0 itself
// ignores probes.
void on_probe(VoskSession *s, const VoskMessage *m) {
  const int seat = m->seat;
  if (!filter_allows(s, seat) || s->config.local_seat == 0) return;
  // The mask shows that our answer arrived. A spectator's wire seat may lie past the mask, so the
  // range is tested before shifting.
  if (s->wire_seat < VOSK_SEATS && ((m->probe_replied_mask >> s->wire_seat) & 1u)) return;
  if (s->sender.active || any_receiver(s)) return;
  VoskProbe &p = s->probe;
  // An unknown probe, or one the owner has not answered yet, is recorded afresh as pending; the
  // reply goes out later from vosk_session_state_probe_reply.
  if (!p.active || p.outgoing || p.pending || p.kind != m->state_kind || p.slot != m->state_slot ||
      p.size != m->state_size || p.digest != m->state_checksum) {
    memset(&p, 0, sizeof p);
    p.active = 1;
    p.pending = 1;
    p.kind = m->state_kind;
    p.slot = m->state_slot;
    p.size = m->state_size;
    p.digest = m->state_checksum;
    // A probe with size 0 does not hold up admission.
    s->xfer_block = p.size != 0;
    return;
  }
  // The same probe again after an answer means the reply was lost, so the stored answer is resent
  // without asking the owner.
  send_probe_reply(s, p.answer);
}

void on_probe_reply(VoskSession *s, const VoskMessage *m) {
  VoskProbe &p = s->probe;
  const int seat = m->seat;
  if (!p.active || !p.outgoing || !filter_allows(s, seat) || seat >= VOSK_SEATS || !((p.targets >> seat) & 1u)) return;
  if (m->state_kind != p.kind || m->state_slot != p.slot || m->state_size != p.size || m->state_checksum != p.digest)
    return;
  p.replied |= 1u << seat;
  // The latest answer counts: a hit can replace an earlier miss, and the reverse.
  if (m->probe_match)
    p.holding |= 1u << seat;
  else
    p.holding &= ~(1u << seat);
  // All hits end the exchange and lift the block. If every seat answered but one or more missed,
  // the wait for the owner's next step starts, once.
  if (probe_over(p)) {
    update_block(s);
  } else if (p.size && !p.idle_since && (p.replied & p.targets) == p.targets) {
    const uint64_t now = vosk_session_now(s);
    p.idle_since = now ? now : 1;
  }
}

// A probe whose next step never came (the transfer after our "miss", or our
// own finish or transfer once every seat answered): the wait ends, and with
// it the admission block it held.
void lapse_probe(VoskSession *s, uint64_t now) {
  VoskProbe &p = s->probe;
  if (p.outgoing)
    psx_log(PSX_LOG_WARN,
            "vosk_state: probe kind=%u slot=%u answered by every seat \xE2\x80\x94 not finished after %u ms; "
            "dropped\n",
            p.kind, p.slot, (unsigned)(now - p.idle_since));
  else
    psx_log(PSX_LOG_WARN,
            "vosk_state: probe kind=%u slot=%u answered miss \xE2\x80\x94 no transfer after %u ms; dropped\n", p.kind,
            p.slot, (unsigned)(now - p.idle_since));
  fflush(stderr);
  // Kept apart from the probe, which is cleared next, so that the owner can still learn which kind
  // and slot lapsed.
  s->probe_lapse = VoskProbeLapse{1, p.kind, p.slot};
  memset(&p, 0, sizeof p);
  update_block(s);
}

void finish_source(VoskSession *s, int source) {
  if (source == VOSK_SENDER_SOURCE)
    free_sender(s);
  else if (source >= 0 && source < VOSK_SEATS)
    free_receiver(s, source);
}

void finish_all(VoskSession *s) {
  for (int seat = 0; seat < VOSK_SEATS; seat++) free_receiver(s, seat);
  free_sender(s);
}

// Finds a block the owner can take: the own completed send first, then the lowest seat with a
// verified receive.
int ready_source(const VoskSession *s) {
  if (s->sender.active && s->sender.done) return VOSK_SENDER_SOURCE;
  for (int seat = 0; seat < VOSK_SEATS; seat++)
    if (s->receivers[seat].active && s->receivers[seat].complete && s->receivers[seat].buffer) return seat;
  return -1;
}

// The block is recomputed last, once the buffers are released and any resync has run.
void finish_tail(VoskSession *s, int resync) {
  s->last_taken = -1;
  if (resync) vosk_session_hard_resync(s);
  update_block(s);
}

}  // namespace

extern "C" {

bool vosk_session_xfer_active(const VoskSession *s) { return s->sender.active || any_receiver(s) || s->probe.active; }

void vosk_session_state_free(VoskSession *s) { finish_all(s); }

// Repeats unanswered probes, ends probes that waited too long, sends held-back acks and then moves
// open transfers along.
void vosk_session_state_pump(VoskSession *s) {
  VoskProbe &p = s->probe;
  const uint64_t now = vosk_session_now(s);
  if (p.active && p.outgoing && (p.replied & p.targets) != p.targets && now - p.sent >= kProbeRepeatMs)
    send_probe(s, now);
  if (p.active && p.idle_since && now - p.idle_since >= VOSK_PROBE_MISS_WAIT_MS) lapse_probe(s, now);
  /* Acknowledgements are rate-limited per chunk; progress the last chunks of
     a window made is reported here, or the sender would only learn of it
     after its retransmission time-out. */
  for (VoskStateReceiver &r : s->receivers) {
    if (r.active && r.contiguous != r.acked_value && now - r.ack_sent > kAckRepeatMs) {
      send_ack(s, r.id, r.contiguous);
      r.ack_sent = now;
    }
  }
  if (!s->sender.active && !any_receiver(s)) return;
  // Up to four rounds of sending and receiving per call, since acks read in one round open the
  // window for the next. The limit keeps a slow peer from holding the caller here.
  for (int round = 0; round < 4; round++) {
    drive_sender(s);
    bool all_done = !s->sender.active || s->sender.done;
    for (const VoskStateReceiver &r : s->receivers)
      if (r.active && !r.complete) all_done = false;
    if (all_done) break;
    vosk_session_receive(s);
  }
}

void vosk_session_on_state(VoskSession *s, const VoskMessage *m) {
  switch (m->type) {
    case VOSK_MSG_STATE_BEGIN: on_begin(s, m); break;
    case VOSK_MSG_STATE_CHUNK: on_chunk(s, m); break;
    case VOSK_MSG_STATE_ACK: on_ack(s, m); break;
    case VOSK_MSG_STATE_PROBE: on_probe(s, m); break;
    // Everything else is taken as a probe reply, so callers must pass state messages alone.
    default: on_probe_reply(s, m); break;
  }
}

// Starts sending a block; returns 0 once it is announced and -1 if refused. One transfer runs at a
// time in either direction, and a finished one blocks the next until its owner closes it.
int vosk_session_state_begin(VoskSession *s, uint8_t kind, uint8_t slot, const void *data, uint32_t size) {
  if (!s || !data || size < 1 || size > VOSK_STATE_MAX_BYTES || s->state != 3 || s->sender.active || any_receiver(s) ||
      s->observer || kind > kUploadKind)
    return -1;
  if (kind == kUploadKind ? s->config.local_seat == 0 : s->config.local_seat != 0) return -1;
  const uint32_t targets = targets_of(s, kind);
  if (!targets) return -1;
  // The transfer is the next step after a probe, so any probe record ends here.
  memset(&s->probe, 0, sizeof s->probe);
  if (!any_receiver(s)) s->xfer_block = 0;
  free_sender(s);
  uint8_t *copy = (uint8_t *)malloc(size);
  if (!copy) {
    update_block(s);
    return -1;
  }
  // The session sends from its own copy, so the caller may reuse its buffer as soon as this
  // returns.
  memcpy(copy, data, size);
  // Skips 0 on wrap, since receivers refuse that id.
  if (++s->xfer_counter == 0) s->xfer_counter = 1;
  VoskStateSender &x = s->sender;
  x.active = 1;
  x.kind = kind;
  x.slot = slot;
  x.targets = targets;
  // Upload ids hold the counter in bits 0 to 23, the seat minus one in bits 24 to 29, and bit 30
  // as a marker. Seat 2 with counter 5 gives 0x41000005.
  x.id = kind == kUploadKind ? ((s->xfer_counter & 0xFFFFFFu) | (((uint32_t)(s->config.local_seat - 1) & 63u) << 24) |
                                (1u << 30))
                             : s->xfer_counter;
  x.size = size;
  x.data = copy;
  x.checksum = vosk_proto_checksum(copy, size);
  x.start_time = vosk_session_now(s);
  x.window = kWindowBytes;
  x.chunks = kChunksPerRound;
  x.timeout_ms = kTimeoutMs;
  s->xfer_block = 1;
  send_begin(s, x.start_time);
  drive_sender(s);
  return 0;
}

// True while an answer or data is outstanding. A completed transfer that still waits for finish is
// not busy.
bool vosk_session_state_busy(VoskSession *s) {
  if (!s) return false;
  const VoskProbe &p = s->probe;
  if (p.active && p.outgoing && (p.replied & p.targets) != p.targets) return true;
  if (p.active && !p.outgoing && p.pending) return true;
  if (s->sender.active && !s->sender.done) return true;
  for (const VoskStateReceiver &r : s->receivers)
    if (r.active && !r.complete) return true;
  return false;
}

// Lends the data without copying it: the pointer stays owned by the session and is valid until the
// transfer is finished. Repeated calls return the same block until then.
int vosk_session_state_take_ready_from(VoskSession *s, int32_t *source, uint8_t *kind, uint8_t *slot,
                                       const void **data, uint64_t *size) {
  if (!s) return 0;
  const int src = ready_source(s);
  if (src < 0) return 0;
  s->last_taken = src;
  if (src == VOSK_SENDER_SOURCE) {
    // An own send is reported under the local seat rather than the internal source number.
    if (source) *source = s->config.local_seat;
    if (kind) *kind = s->sender.kind;
    if (slot) *slot = s->sender.slot;
    if (data) *data = s->sender.data;
    if (size) *size = s->sender.size;
  } else {
    const VoskStateReceiver &r = s->receivers[src];
    if (source) *source = src;
    if (kind) *kind = r.kind;
    if (slot) *slot = r.slot;
    if (data) *data = r.buffer;
    if (size) *size = r.size;
  }
  return 1;
}

int vosk_session_state_take_ready(VoskSession *s, uint8_t *kind, uint8_t *slot, const void **data, uint64_t *size) {
  return vosk_session_state_take_ready_from(s, nullptr, kind, slot, data, size);
}

// Closes the block taken last; if there is none, the first ready one; and if nothing is ready, all
// transfers, including those still running.
void vosk_session_state_finish(VoskSession *s, int resync) {
  if (!s) return;
  const int taken = s->last_taken;
  if (taken == VOSK_SENDER_SOURCE && s->sender.active)
    free_sender(s);
  else if (taken >= 0 && taken < VOSK_SEATS && s->receivers[taken].active)
    free_receiver(s, taken);
  else if (ready_source(s) >= 0)
    finish_source(s, ready_source(s));
  else
    finish_all(s);
  finish_tail(s, resync);
}

// Closes by seat: -1 closes everything, the local seat means the own send unless this is an
// observer, and any other seat means what was received from it.
void vosk_session_state_finish_from(VoskSession *s, int32_t seat, int resync) {
  if (!s) return;
  if (seat == -1)
    finish_all(s);
  else if (seat == s->config.local_seat && !s->observer)
    free_sender(s);
  else if (seat >= 0 && seat < VOSK_SEATS)
    free_receiver(s, seat);
  finish_tail(s, resync);
}

int vosk_session_state_progress(VoskSession *s, int32_t seat, uint32_t *acked, uint32_t *size) {
  if (!s || !s->sender.active || seat < 0 || seat >= VOSK_SEATS || !((s->sender.targets >> seat) & 1u)) return 0;
  if (acked) *acked = s->sender.acked[seat];
  if (size) *size = s->sender.size;
  return 1;
}

uint32_t vosk_session_state_pending_receivers(VoskSession *s) {
  if (!s || !s->sender.active) return 0;
  uint32_t mask = 0;
  for (int seat = 0; seat < VOSK_SEATS; seat++)
    if ((s->sender.targets >> seat) & 1u && s->sender.acked[seat] < s->sender.size) mask |= 1u << seat;
  return mask;
}

// Includes receives that are complete but not yet finished by the owner.
uint8_t vosk_session_state_inbound_mask(VoskSession *s) {
  uint8_t mask = 0;
  if (!s) return 0;
  for (int seat = 0; seat < VOSK_SEATS; seat++)
    if (s->receivers[seat].active) mask |= (uint8_t)(1u << seat);
  return mask;
}

// Stops waiting for a seat that left. If the remaining targets already hold the whole block, the
// send becomes done at once. Returns 1 if the seat was a target of anything.
int vosk_session_state_drop_peer(VoskSession *s, int32_t seat) {
  if (!s || seat < 0 || seat >= VOSK_SEATS) return 0;
  int removed = 0;
  const uint32_t bit = 1u << seat;
  if (s->sender.active && (s->sender.targets & bit)) {
    s->sender.targets &= ~bit;
    check_done(s);
    removed = 1;
  }
  if (s->probe.active && s->probe.outgoing && (s->probe.targets & bit)) {
    s->probe.targets &= ~bit;
    removed = 1;
  }
  return removed;
}

int vosk_session_state_probe(VoskSession *s, uint8_t kind, uint8_t slot, uint32_t size, uint32_t digest) {
  if (!s || s->config.local_seat != 0 || s->observer || s->state != 3 || s->sender.active || any_receiver(s) ||
      size > VOSK_STATE_MAX_BYTES || kind >= kUploadKind)
    return -1;
  VoskProbe &p = s->probe;
  // A probe still missing answers may not be replaced; one that every target has answered may.
  if (p.active && p.outgoing && (p.replied & p.targets) != p.targets) return -1;
  const uint32_t targets = targets_of(s, kind);
  if (!targets) return -1;
  memset(&p, 0, sizeof p);
  p.active = 1;
  p.outgoing = 1;
  p.targets = targets;
  p.kind = kind;
  p.slot = slot;
  p.size = size;
  p.digest = digest;
  s->xfer_block = size != 0;
  send_probe(s, vosk_session_now(s));
  return 0;
}

// Reports once every target has answered. The probe stays in place, so further calls give the same
// result until it is finished or replaced.
int vosk_session_state_probe_take_reply(VoskSession *s, uint32_t *all_hold) {
  if (!s || !s->probe.active || !s->probe.outgoing) return 0;
  const VoskProbe &p = s->probe;
  if ((p.replied & p.targets) != p.targets) return 0;
  if (all_hold) *all_hold = (p.holding & p.targets) == p.targets;
  return 1;
}

int vosk_session_state_probe_take_reply_from(VoskSession *s, int32_t seat, uint32_t *holds) {
  if (!s || !s->probe.active || !s->probe.outgoing || seat < 0 || seat >= VOSK_SEATS) return 0;
  const uint32_t bit = 1u << seat;
  if (!(s->probe.targets & s->probe.replied & bit)) return 0;
  if (holds) *holds = (s->probe.holding & bit) != 0;
  return 1;
}

int vosk_session_state_probe_replies(VoskSession *s, uint32_t *targets, uint32_t *replied, uint32_t *holding) {
  if (!s || !s->probe.active || !s->probe.outgoing) return 0;
  const VoskProbe &p = s->probe;
  if (targets) *targets = p.targets;
  // Masked with the targets because a dropped seat's earlier answer bits remain in the record.
  if (replied) *replied = p.replied & p.targets;
  if (holding) *holding = p.holding & p.replied & p.targets;
  return 1;
}

int vosk_session_state_probe_pending(VoskSession *s, uint8_t *kind, uint8_t *slot, uint32_t *size, uint32_t *digest) {
  if (!s || !s->probe.active || s->probe.outgoing || !s->probe.pending) return 0;
  if (kind) *kind = s->probe.kind;
  if (slot) *slot = s->probe.slot;
  if (size) *size = s->probe.size;
  if (digest) *digest = s->probe.digest;
  return 1;
}

// Sends the owner's answer to the pending probe. After a miss the record and the block remain
// until the transfer begins or the wait lapses.
int vosk_session_state_probe_reply(VoskSession *s, int holds) {
  if (!s || !s->probe.active || s->probe.outgoing || !s->probe.pending) return -1;
  VoskProbe &p = s->probe;
  send_probe_reply(s, holds ? 1 : 0);
  p.pending = 0;
  p.answer = holds ? 1 : 0;
  if (p.size && !holds) {
    const uint64_t now = vosk_session_now(s);
    p.idle_since = now ? now : 1;
  }
  if (p.size == 0) {
    // For kinds 1 and 4 the record is dropped, so a repeated probe asks the owner again; for other
    // kinds it stays and on_probe repeats the answer.
    if (p.kind == 1 || p.kind == 4) memset(&p, 0, sizeof p);
    s->xfer_block = 0;
  } else if (holds) {
    // After a hit no transfer follows, so both the record and the block can go.
    memset(&p, 0, sizeof p);
    if (!s->sender.active && !any_receiver(s)) s->xfer_block = 0;
  }
  return 0;
}

int vosk_session_state_probe_lapsed(VoskSession *s, uint8_t *kind, uint8_t *slot) {
  if (!s || !s->probe_lapse.valid) return 0;
  if (kind) *kind = s->probe_lapse.kind;
  if (slot) *slot = s->probe_lapse.slot;
  // Each lapse is reported once; a later lapse overwrites one that was not read.
  s->probe_lapse.valid = 0;
  return 1;
}

int vosk_session_state_probe_repeat_for_spectators(VoskSession *s, uint8_t kind, uint8_t slot, uint32_t size,
                                                   uint32_t digest) {
  if (!s || s->config.local_seat != 0 || s->observer || s->state != 3 || s->sender.active || any_receiver(s) ||
      s->probe.active)
    return -1;
  uint32_t players = 0;
  // Marks every player as having answered, so players ignore the datagram and seats past them
  // respond. Two players give mask 3. No probe is recorded here, so the replies are dropped on
  // arrival.
  for (int seat = 0; seat < s->config.seats && seat < VOSK_SEATS; seat++) players |= 1u << seat;
  uint8_t buf[64];
  vosk_session_send_raw(s, buf,
                        vosk_proto_encode_state_probe_ex(buf, sizeof buf, s->config.magic, s->config.session_id,
                                                         s->wire_seat, kind, slot, size, digest, (uint8_t)players));
  return 0;
}

// Ends the exchange from the owner's side; the block is lifted unless a transfer is open.
void vosk_session_state_probe_finish(VoskSession *s) {
  if (!s) return;
  memset(&s->probe, 0, sizeof s->probe);
  if (!s->sender.active && !any_receiver(s)) s->xfer_block = 0;
}

}  // extern "C"
