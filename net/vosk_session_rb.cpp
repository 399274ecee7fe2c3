/*
 * Queues the control messages other seats send until the host asks for them, and encodes the same
 * kinds of message for sending. Each decoded datagram enters through vosk_session_on_rb, which
 * copies it into a fixed ring or a one-place mailbox inside VoskSession. The host later removes it
 * with the matching take or poll call, which returns 1 with the values or 0 when nothing waits.
 * Rings differ in what they do when full: some refuse the new message, others give up the oldest.
 * The send calls keep no copy and do not repeat a message later, so a lost datagram is the
 * caller's concern.
 */
#include <stdio.h>
#include <string.h>

#include "net/vosk_session_internal.h"
#include "util/psx_log.h"

namespace {

// Has to equal the length of the 32-entry arrays in VoskSession, because ring indices computed
// with it are used on those arrays without a further bounds check.
constexpr uint32_t kCtrlCapacity = 32;
constexpr uint32_t kCommitCapacity = VOSK_COMMIT_QUEUE;

/* Index of the slot to write, or -1 when the queue is full and keeps its
   entries; overwrite drops the oldest instead. */
int push_index(VoskQueue &q, uint32_t capacity, bool overwrite) {
  // The count tells full from empty; write equals read in both cases, so the indices alone cannot.
  if (q.count == capacity) {
    if (!overwrite) return -1;
    // With capacity 32, a full ring and read and write both at 31, the entry at 31 is given up,
    // read wraps to 0, slot 31 is returned for the new entry and the count is 32 again.
    q.read = (q.read + 1) % capacity;
    q.count--;
  }
  const uint32_t at = q.write;
  q.write = (q.write + 1) % capacity;
  q.count++;
  return (int)at;
}

// Takes the oldest slot, or returns -1 on an empty ring. The slot's contents stay in place until a
// later push reaches it, which is why the take calls can read the entry after popping it.
int pop_index(VoskQueue &q, uint32_t capacity) {
  if (q.count == 0) return -1;
  const uint32_t at = q.read;
  q.read = (q.read + 1) % capacity;
  q.count--;
  return (int)at;
}

/* An episode-control queue that is full drops the new message, counted. */
int push_ctrl(VoskSession *s, VoskQueue &q, const char *name) {
  int at = push_index(q, kCtrlCapacity, false);
  if (at >= 0) return at;
  s->rb_dropped++;
  // A host that has stopped draining could cause a warning per datagram, so drops 1, 64, 128 and
  // so on are logged while rb_dropped counts them all.
  if (s->rb_dropped == 1 || s->rb_dropped % 64 == 0) {
    psx_log(PSX_LOG_WARN,
            "pelmora_net: %s dropped -- episode-control queue full (%d entries, %u dropped this session); the host "
            "is not draining rb_* messages between pumps\n",
            name, (int)kCtrlCapacity, s->rb_dropped);
    fflush(stderr);
  }
  return -1;
}

// Joins the two ways a send can fail: a negative length from the encoder, which must not reach the
// transport, and a negative result from the transport itself.
bool running_send(VoskSession *s, const uint8_t *buf, int n) {
  if (n < 0) return false;
  return vosk_session_send_raw(s, buf, n) >= 0;
}

// A negative rb_peer means no filter. With rb_peer 2, messages from seat 2 pass and those from
// seats 1 or 3 are filtered.
bool filtered(const VoskSession *s, uint8_t seat) { return s->rb_peer >= 0 && seat != s->rb_peer; }

}  // namespace

extern "C" {

// Files one decoded message by type. The entry is copied because m is the session's receive
// record, which the next datagram reuses.
void vosk_session_on_rb(VoskSession *s, const VoskMessage *m) {
  // A message bearing this seat's own number is ignored, so the host does not take its own control
  // messages as a peer's.
  if (m->seat == s->wire_seat) return;
  // A spectator runs no episodes: the players' episode control is not queued.
  const bool episode = m->type == VOSK_MSG_RB_SYNC || m->type == VOSK_MSG_RB_SEAL_ROWS ||
                       m->type == VOSK_MSG_RB_BASELINE || m->type == VOSK_MSG_RB_POST;
  if (s->observer && episode) return;
  int at;
  switch (m->type) {
    case VOSK_MSG_RB_SYNC:
      // The filter is tested before the push, so a filtered message neither uses a slot nor counts
      // as dropped.
      if (filtered(s, m->seat) || (at = push_ctrl(s, s->q_sync, "RB_SYNC")) < 0) return;
      s->sync_entries[at] = VoskRbSyncEntry{m->rb_epoch, m->rb_mismatch_tick, m->rb_load_tick, m->rb_target_tick,
                                            m->rb_slot,  m->rb_kind,         m->rb_flags,     m->seat};
      return;
    case VOSK_MSG_RB_SEAL_ROWS: {
      // Unlike the other three episode messages, seal rows are accepted from any other seat even
      // while a peer filter is set.
      if ((at = push_ctrl(s, s->q_seal, "RB_SEAL_ROWS")) < 0) return;
      VoskRbSealEntry &e = s->seal_entries[at];
      e.epoch = m->rb_epoch;
      e.seal_base_tick = m->rb_mismatch_tick;
      e.target_tick = m->rb_target_tick;
      e.first_row = m->seal_first_row;
      e.slot = m->seal_slot;
      // The count is limited to what the entry can hold, since vosk_session_take_rb_seal_rows
      // loops up to it over e.rows.
      e.count = m->seal_row_count > VOSK_PROTO_MAX_SEAL_ROWS ? VOSK_PROTO_MAX_SEAL_ROWS : m->seal_row_count;
      // The whole array is copied whatever the count is; entries from count onward carry no
      // meaning and are not handed out.
      memcpy(e.rows, m->seal_rows, sizeof e.rows);
      e.seat = m->seat;
      return;
    }
    case VOSK_MSG_RB_BASELINE:
      if (filtered(s, m->seat) || (at = push_ctrl(s, s->q_baseline, "RB_BASELINE")) < 0) return;
      s->baseline_entries[at] = VoskRbBaselineEntry{m->rb_epoch,           m->rb_load_tick,         m->rb_digest,
                                                    m->baseline_ready,     m->baseline_av_digest,   m->baseline_aux_digest,
                                                    m->seat};
      return;
    case VOSK_MSG_RB_POST:
      if (filtered(s, m->seat) || (at = push_ctrl(s, s->q_post, "RB_POST")) < 0) return;
      s->post_entries[at] =
          VoskRbPostEntry{m->rb_epoch, m->rb_target_tick, m->rb_digest, m->post_av_digest, m->post_flag, m->seat};
      return;
    case VOSK_MSG_RB_FRAME_COMMIT:
      // With overwrite set the push cannot return -1, so the index needs no check. A host that
      // falls behind loses its oldest commits and keeps the newest 1024.
      at = push_index(s->q_commit, kCommitCapacity, true);
      s->commit_entries[at] = VoskRbCommitEntry{m->commit_tick, m->commit_digest, m->seat};
      return;
    case VOSK_MSG_RB_RESOLVED:
      // A full ring drops the new tick without logging it or adding to rb_dropped, unlike the
      // episode queues.
      if ((at = push_index(s->q_resolved, kCtrlCapacity, false)) >= 0) s->resolved_entries[at] = m->resolved_tick;
      return;
    case VOSK_MSG_SIO_MULTI_XFER:
      // Overwrites as well: past 32 waiting entries the oldest makes room.
      at = push_index(s->q_sio, kCtrlCapacity, true);
      s->sio_entries[at] = VoskSioEntry{m->value_b, m->value_c, m->value_d, m->value_a};
      return;
    case VOSK_MSG_MODSET:
      // One place, not a queue: a second text arriving before the host takes the first replaces
      // it.
      memcpy(s->modset_text, m->modset_text, sizeof s->modset_text);
      s->modset_pending = 1;
      return;
    case VOSK_MSG_MODSET_ACK:
      // The seat indexes the verdict arrays and is a shift count below, so seats past the eight
      // are turned away first.
      if (m->seat >= VOSK_SEATS) return;
      s->verdict_status[m->seat] = m->modset_status;
      memcpy(s->verdict_text[m->seat], m->verdict_text, sizeof s->verdict_text[m->seat]);
      // One bit per seat lets verdicts from several seats wait together; a repeated verdict from
      // the same seat replaces its earlier one.
      s->verdict_pending |= 1u << m->seat;
      return;
    default: return;
  }
}

int vosk_session_send_rb_sync(VoskSession *s, uint32_t epoch, uint32_t mismatch_tick, uint32_t load_tick,
                              uint32_t target_tick, uint8_t slot, uint8_t kind, uint8_t flags) {
  // Episode messages go out in state 3 (running) alone. This and the other send calls return 0
  // once the transport took the datagram and -1 otherwise; 0 does not mean that a peer received
  // it.
  if (!s || s->state != 3) return -1;
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  return running_send(s, buf,
                      vosk_proto_encode_rb_sync(buf, sizeof buf, s->config.magic, s->config.session_id, s->wire_seat,
                                                epoch, mismatch_tick, load_tick, target_tick, slot, kind, flags))
             ? 0
             : -1;
}

int vosk_session_send_rb_seal_rows(VoskSession *s, uint32_t epoch, uint32_t seal_base_tick, uint32_t target_tick,
                                   uint8_t slot, uint32_t first_row, const VoskInputFrame *rows, uint16_t count) {
  if (!s || s->state != 3 || !rows) return -1;
  // Rows beyond the limit are left out and the call still returns 0, so a caller with more rows
  // has to split them over several calls, moving first_row on each time.
  const uint32_t n = count > VOSK_PROTO_MAX_SEAL_ROWS ? VOSK_PROTO_MAX_SEAL_ROWS : count;
  VoskSealRow wire[VOSK_PROTO_MAX_SEAL_ROWS];
  // Stick values travel as raw bytes: -1 goes out as 255 and the cast to int8_t on the taking side
  // turns it back into -1. The analog value is reduced to 0 or 1.
  for (uint32_t i = 0; i < n; i++)
    wire[i] = VoskSealRow{rows[i].buttons,  (uint8_t)rows[i].stick_x, (uint8_t)rows[i].stick_y,
                          (uint8_t)(rows[i].analog ? 1 : 0), rows[i].invented, rows[i].valid, 0};
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  return running_send(s, buf,
                      vosk_proto_encode_rb_seal_rows(buf, sizeof buf, s->config.magic, s->config.session_id,
                                                     s->wire_seat, epoch, seal_base_tick, target_tick, slot, first_row,
                                                     wire, n))
             ? 0
             : -1;
}

int vosk_session_send_rb_baseline(VoskSession *s, uint32_t epoch, uint32_t load_tick, uint32_t core_digest,
                                  uint32_t ready, uint32_t av_digest, uint32_t aux_digest) {
  if (!s || s->state != 3) return -1;
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  return running_send(s, buf,
                      vosk_proto_encode_rb_baseline(buf, sizeof buf, s->config.magic, s->config.session_id,
                                                    s->wire_seat, epoch, load_tick, core_digest, ready, av_digest,
                                                    aux_digest))
             ? 0
             : -1;
}

int vosk_session_send_rb_post(VoskSession *s, uint32_t epoch, uint32_t tick, uint32_t core_digest, uint32_t av_digest,
                              uint8_t flag) {
  if (!s || s->state != 3) return -1;
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  return running_send(s, buf,
                      vosk_proto_encode_rb_post(buf, sizeof buf, s->config.magic, s->config.session_id, s->wire_seat,
                                                epoch, tick, core_digest, av_digest, flag))
             ? 0
             : -1;
}

int vosk_session_send_rb_frame_commit(VoskSession *s, uint32_t tick, uint32_t core_digest) {
  if (!s || s->state != 3) return -1;
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  return running_send(s, buf,
                      vosk_proto_encode_rb_frame_commit(buf, sizeof buf, s->config.magic, s->config.session_id,
                                                        s->wire_seat, tick, core_digest))
             ? 0
             : -1;
}

int vosk_session_send_rb_resolved(VoskSession *s, uint32_t resolved_tick) {
  if (!s || s->state != 3) return -1;
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  return running_send(s, buf,
                      vosk_proto_encode_rb_resolved(buf, sizeof buf, s->config.magic, s->config.session_id,
                                                    s->wire_seat, resolved_tick))
             ? 0
             : -1;
}

int vosk_session_send_modset(VoskSession *s, const char *text) {
  if (!s || s->state != 3 || !text) return -1;
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  return running_send(s, buf,
                      vosk_proto_encode_modset(buf, sizeof buf, s->config.magic, s->config.session_id, s->wire_seat,
                                               text))
             ? 0
             : -1;
}

int vosk_session_send_modset_ack(VoskSession *s, uint8_t status, const char *text) {
  if (!s || s->state != 3) return -1;
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  return running_send(s, buf,
                      vosk_proto_encode_modset_ack(buf, sizeof buf, s->config.magic, s->config.session_id,
                                                   s->wire_seat, status, text))
             ? 0
             : -1;
}

int vosk_session_send_sio_multi_xfer(VoskSession *s, uint8_t a, uint32_t b, uint16_t c, uint16_t d) {
  // Allowed in state 2 (ready) as well as 3, unlike the other sends here, but refused when the
  // transport mode is 0.
  if (!s || s->transport.mode == 0 || (s->state != 2 && s->state != 3)) return -1;
  uint8_t buf[64];
  int n = vosk_proto_encode_sio_multi_xfer(buf, sizeof buf, s->config.magic, s->config.session_id, s->wire_seat, a,
                                           b, c, d);
  if (!running_send(s, buf, n)) return -1;
  // The same datagram goes out twice so that losing one copy does not lose the message. The second
  // result is ignored because the first send has already succeeded.
  vosk_session_send_raw(s, buf, n);
  return 0;
}

// Pops one entry, in arrival order. Like the other take calls, it accepts null for values the
// caller does not want, but the entry is removed all the same.
int vosk_session_take_rb_sync(VoskSession *s, uint32_t *epoch, uint32_t *mismatch_tick, uint32_t *load_tick,
                              uint32_t *target_tick, uint8_t *slot, uint8_t *kind, uint8_t *flags) {
  int at;
  if (!s || (at = pop_index(s->q_sync, kCtrlCapacity)) < 0) return 0;
  const VoskRbSyncEntry &e = s->sync_entries[at];
  if (epoch) *epoch = e.epoch;
  if (mismatch_tick) *mismatch_tick = e.mismatch_tick;
  if (load_tick) *load_tick = e.load_tick;
  if (target_tick) *target_tick = e.target_tick;
  if (slot) *slot = e.slot;
  if (kind) *kind = e.kind;
  if (flags) *flags = e.flags;
  // Remembers the sender for vosk_session_rb_last_take_from, since the call itself has no
  // parameter for the seat.
  s->rb_last_take = e.seat;
  return 1;
}

// The rows array, when given, must have room for VOSK_PROTO_MAX_SEAL_ROWS frames, because the
// count is known to the caller only after the call.
int vosk_session_take_rb_seal_rows(VoskSession *s, uint32_t *epoch, uint32_t *seal_base_tick, uint32_t *target_tick,
                                   uint8_t *slot, uint32_t *first_row, VoskInputFrame *rows, uint16_t *count) {
  int at;
  if (!s || (at = pop_index(s->q_seal, kCtrlCapacity)) < 0) return 0;
  const VoskRbSealEntry &e = s->seal_entries[at];
  if (epoch) *epoch = e.epoch;
  if (seal_base_tick) *seal_base_tick = e.seal_base_tick;
  if (target_tick) *target_tick = e.target_tick;
  if (slot) *slot = e.slot;
  if (first_row) *first_row = e.first_row;
  if (count) *count = e.count;
  if (rows) {
    for (uint16_t i = 0; i < e.count; i++) {
      const VoskSealRow &r = e.rows[i];
      // Rows carry no number of their own on the wire; it is rebuilt from the position. With
      // first_row 100 and count 3 the frames are numbered 100, 101 and 102.
      rows[i] = VoskInputFrame{e.first_row + i, r.buttons,  (int8_t)r.stick_x,
                               (int8_t)r.stick_y, r.invented, r.valid, (uint8_t)(r.analog ? 1 : 0), 0};
    }
  }
  s->rb_last_take = e.seat;
  return 1;
}

int vosk_session_take_rb_baseline(VoskSession *s, uint32_t *epoch, uint32_t *load_tick, uint32_t *core_digest,
                                  uint32_t *ready, uint32_t *av_digest, uint32_t *aux_digest) {
  int at;
  if (!s || (at = pop_index(s->q_baseline, kCtrlCapacity)) < 0) return 0;
  const VoskRbBaselineEntry &e = s->baseline_entries[at];
  if (epoch) *epoch = e.epoch;
  if (load_tick) *load_tick = e.load_tick;
  if (core_digest) *core_digest = e.core_digest;
  if (ready) *ready = e.ready;
  if (av_digest) *av_digest = e.av_digest;
  if (aux_digest) *aux_digest = e.aux_digest;
  s->rb_last_take = e.seat;
  return 1;
}

int vosk_session_take_rb_post(VoskSession *s, uint32_t *epoch, uint32_t *tick, uint32_t *core_digest,
                              uint32_t *av_digest, uint8_t *flag) {
  int at;
  if (!s || (at = pop_index(s->q_post, kCtrlCapacity)) < 0) return 0;
  const VoskRbPostEntry &e = s->post_entries[at];
  if (epoch) *epoch = e.epoch;
  if (tick) *tick = e.tick;
  if (core_digest) *core_digest = e.core_digest;
  if (av_digest) *av_digest = e.av_digest;
  if (flag) *flag = e.flag;
  s->rb_last_take = e.seat;
  return 1;
}

int vosk_session_take_rb_frame_commit(VoskSession *s, uint32_t *tick, uint32_t *core_digest) {
  int at;
  if (!s || (at = pop_index(s->q_commit, kCommitCapacity)) < 0) return 0;
  const VoskRbCommitEntry &e = s->commit_entries[at];
  if (tick) *tick = e.tick;
  if (core_digest) *core_digest = e.core_digest;
  s->rb_last_take = e.seat;
  return 1;
}

// The sender is not stored with a resolved tick, so vosk_session_rb_last_take_from still names the
// seat of an earlier take after this call.
int vosk_session_take_rb_resolved(VoskSession *s, uint32_t *resolved_tick) {
  int at;
  if (!s || (at = pop_index(s->q_resolved, kCtrlCapacity)) < 0) return 0;
  if (resolved_tick) *resolved_tick = s->resolved_entries[at];
  return 1;
}

int vosk_session_poll_sio_multi_xfer(VoskSession *s, uint8_t *a, uint32_t *b, uint16_t *c, uint16_t *d) {
  int at;
  if (!s || (at = pop_index(s->q_sio, kCtrlCapacity)) < 0) return 0;
  const VoskSioEntry &e = s->sio_entries[at];
  if (a) *a = e.a;
  if (b) *b = e.b;
  if (c) *c = e.c;
  if (d) *d = e.d;
  return 1;
}

// The capacity must exceed the text's length by at least one for the terminator, because the text
// stops being pending before its length is compared.
int vosk_session_take_modset(VoskSession *s, char *buffer, uint32_t capacity) {
  if (!s || !buffer || !capacity || !s->modset_pending) return 0;
  s->modset_pending = 0;
  const size_t len = strnlen(s->modset_text, sizeof s->modset_text);
  if (len >= capacity) return 0;
  memcpy(buffer, s->modset_text, len + 1);
  return 1;
}

int vosk_session_take_modset_ack(VoskSession *s, uint8_t *status, char *buffer, uint32_t capacity) {
  if (!s || !s->verdict_pending) return 0;
  // The lowest waiting seat goes first. With bits 1 and 3 set (mask 10), seat 1 is returned and
  // mask 8 remains for the next call. The loop ends because the mask is known to be nonzero.
  int seat = 0;
  while (!((s->verdict_pending >> seat) & 1u)) seat++;
  s->verdict_pending &= ~(1u << seat);
  if (status) *status = s->verdict_status[seat];
  if (buffer && capacity) {
    // A verdict longer than the buffer is cut to capacity - 1 characters and terminated, where
    // vosk_session_take_modset refuses a text that does not fit.
    const size_t len = strnlen(s->verdict_text[seat], capacity - 1);
    memcpy(buffer, s->verdict_text[seat], len);
    buffer[len] = 0;
  }
  s->rb_last_take = seat;
  return 1;
}

// Read this right after a take; the next successful one that records a seat overwrites it.
int32_t vosk_session_rb_last_take_from(VoskSession *s) { return s ? s->rb_last_take : -1; }
uint32_t vosk_session_rb_ctrl_dropped(VoskSession *s) { return s ? s->rb_dropped : 0; }

// Any negative seat clears the filter. Entries already queued stay, so a change affects messages
// arriving from now on. The state transfer code uses the same field to choose its targets and
// accepted senders.
void vosk_session_set_rb_peer_slot(VoskSession *s, int32_t seat) {
  if (s) s->rb_peer = seat < 0 ? -1 : seat;
}

}  // extern "C"
