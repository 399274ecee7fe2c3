/*
 * Writes and reads the protocol's datagrams as bytes in little-endian order. An encoder has header
 * check the capacity and lay down magic, type and session, puts its own fields from byte 10 on,
 * and ends in finish, which appends a checksum over everything before it. vosk_proto_decode goes
 * the other way: length, magic and checksum first, then the body by type into one VoskMessage. The
 * offsets are written out separately for each direction, so a layout change must be made in the
 * encoder, decode_body and min_length together. No state is kept between calls.
 */
#include "net/vosk_protocol.h"

#include <string.h>

namespace {

// Keeps only the low 16 bits, so the caller must bound the value first. 0x1234 goes out as 0x34,
// 0x12, whatever the byte order or alignment of the host.
void put16(uint8_t *p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
void put32(uint8_t *p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  p[2] = (uint8_t)(v >> 16);
  p[3] = (uint8_t)(v >> 24);
}
uint16_t get16(const uint8_t *p) { return (uint16_t)(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t *p) {
  // The casts come before the shifts: a byte promotes to a signed int, and one of 0x80 or more
  // shifted by 24 would not fit in it.
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

/* Header with bytes 10..13 zeroed; false when the buffer cannot hold min bytes. */
bool header(uint8_t *buf, size_t cap, size_t min, uint32_t magic, uint16_t type, uint32_t session) {
  // min is the capacity the caller wants, checked here so that fixed fields need no test of their
  // own. This function itself writes 14 bytes, so min must not be below that.
  if (!buf || cap < min) return false;
  put32(buf, magic);
  put16(buf + 4, type);
  put32(buf + 6, session);
  // Some encoders leave part of these bytes unset, as STATE_BEGIN does with byte 13; cleared, they
  // do not send out what the buffer held before. Bytes from 14 on are not cleared, so the encoder
  // must write every one of them.
  memset(buf + 10, 0, 4);
  return true;
}

// body_end is both the number of bytes summed and the place of the checksum, so this comes last,
// after every field is written. A body ending at 14 gives a datagram of 18 bytes.
int finish(uint8_t *buf, size_t body_end) {
  put32(buf + body_end, vosk_proto_checksum(buf, body_end));
  return (int)(body_end + VOSK_PROTO_TRAILER);
}

/* A datagram that carries only its sender's seat. */
int seat_only(uint8_t *buf, size_t cap, uint32_t magic, uint16_t type, uint32_t session, uint8_t seat) {
  if (!header(buf, cap, 18, magic, type, session)) return -1;
  buf[10] = seat;
  return finish(buf, 14);
}

// Stops at max even when no terminator was met, and counts a null text as empty.
size_t bounded_strlen(const char *text, size_t max) {
  size_t n = 0;
  if (text)
    while (n < max && text[n]) n++;
  return n;
}

/* The fixed length of each type, 0 for the variable ones and unknown types. */
size_t min_length(uint16_t type) {
  // A datagram shorter than its type's number is refused before its body is read. Types with a
  // variable part list their shortest form: INPUT has 18 bytes of fixed part, 6 for one entry with
  // an empty payload and 4 of checksum, 28 in all.
  switch (type) {
    case VOSK_MSG_HELLO:
    case VOSK_MSG_READY:
    case VOSK_MSG_START:
    case VOSK_MSG_BYE:
    case VOSK_MSG_KEEPALIVE:
    case VOSK_MSG_MODSET:
    case VOSK_MSG_MODSET_ACK: return 18;
    case VOSK_MSG_INPUT: return 28;
    case VOSK_MSG_DELAY_SYNC:
    case VOSK_MSG_INPUT_NACK: return 22;
    case VOSK_MSG_INPUT_CONFIRM:
    case VOSK_MSG_STATE_ACK:
    case VOSK_MSG_STATE_PROBE:
    case VOSK_MSG_STATE_PROBE_REPLY: return 26;
    case VOSK_MSG_STATE_BEGIN:
    case VOSK_MSG_STATE_CHUNK: return 30;
    case VOSK_MSG_SIO_MULTI_XFER:
    case VOSK_MSG_RB_FRAME_COMMIT: return 24;
    case VOSK_MSG_RB_SYNC:
    case VOSK_MSG_RB_SEAL_ROWS: return 34;
    case VOSK_MSG_RB_BASELINE: return 40;
    case VOSK_MSG_RB_POST: return 32;
    case VOSK_MSG_RB_RESOLVED: return 20;
    default: return 0;
  }
}

// Walks the entries by their own lengths: each is a 4-byte tick, a 2-byte length and that many
// payload bytes, so a single entry with 4 payload bytes ends at 18 + 6 + 4 = 28. Between the last
// entry and the checksum there is either nothing or a list of acks that fills the space exactly.
int decode_input(const uint8_t *d, size_t body_end, VoskMessage *m) {
  m->seat = d[10];
  uint32_t n = d[11];
  m->resync_epoch = get16(d + 12);
  m->ack_tick = get32(d + 14);
  if (n < 1 || n > VOSK_PROTO_MAX_INPUT_ENTRIES) return -1;
  size_t pos = 18;
  for (uint32_t i = 0; i < n; i++) {
    // The entry's own 6 bytes must lie inside the body before its length is read; then the payload
    // it announces must too, or memcpy would read past the body.
    if (pos + 6 > body_end) return -1;
    uint16_t len = get16(d + pos + 4);
    if (len > VOSK_PROTO_MAX_PAYLOAD || pos + 6 + len > body_end) return -1;
    m->inputs[i].tick = get32(d + pos);
    m->inputs[i].length = len;
    memcpy(m->inputs[i].payload, d + pos + 6, len);
    pos += 6u + len;
  }
  m->input_count = n;
  if (pos == body_end) return 0;
  uint32_t count = d[pos];
  // With 3 acks the tail is 1 + 12 = 13 bytes. The range matches the one
  // vosk_proto_encode_input_acks accepts. A byte too many or too few refuses the whole datagram,
  // though its entries are already in m.
  if (count < 3 || count > VOSK_PROTO_MAX_ACKS || pos + 1 + 4 * count != body_end) return -1;
  m->ack_count = (uint8_t)count;
  for (uint32_t i = 0; i < count; i++) m->acks[i] = get32(d + pos + 1 + 4 * i);
  return 0;
}

// Relies on vosk_proto_decode for a length that covers the trailer and for a zeroed m: a field
// that the type does not carry reads 0.
int decode_body(const uint8_t *d, size_t length, VoskMessage *m) {
  const size_t body_end = length - VOSK_PROTO_TRAILER;
  const size_t min = min_length(m->type);
  // After this test the fixed offsets of the type can be read without further checks; parts whose
  // size is stated in the datagram are tested again in their own case. Fixed types may be longer
  // than their minimum, and the extra bytes are not looked at.
  if (min == 0 || length < min) return -1;
  // START and DELAY_SYNC have other data in byte 10, a tick and a delay, so their seat stays 0.
  if (m->type != VOSK_MSG_START && m->type != VOSK_MSG_DELAY_SYNC) m->seat = d[10];
  switch (m->type) {
    case VOSK_MSG_HELLO:
      m->hello_seats = d[11];
      m->hello_delay = d[12];
      m->hello_mode = d[13];
      return 0;
    case VOSK_MSG_READY:
    case VOSK_MSG_BYE:
    case VOSK_MSG_KEEPALIVE: return 0;
    case VOSK_MSG_START: m->start_tick = get32(d + 10); return 0;
    case VOSK_MSG_INPUT: return decode_input(d, body_end, m);
    case VOSK_MSG_DELAY_SYNC:
      m->delay_sync_delay = d[10];
      m->delay_sync_tick = get32(d + 14);
      return 0;
    case VOSK_MSG_INPUT_CONFIRM:
      m->resync_epoch = get16(d + 11);
      m->confirm_tick = get32(d + 14);
      m->confirm_hash = get32(d + 18);
      return 0;
    case VOSK_MSG_INPUT_NACK:
      m->resync_epoch = get16(d + 11);
      m->nack_flags = d[13];
      m->nack_tick = get32(d + 14);
      return 0;
    case VOSK_MSG_STATE_BEGIN:
      m->state_kind = d[11];
      m->state_slot = d[12];
      m->transfer_id = get32(d + 14);
      m->state_size = get32(d + 18);
      m->state_checksum = get32(d + 22);
      return 0;
    case VOSK_MSG_STATE_CHUNK: {
      uint16_t len = get16(d + 22);
      // 30 is the 26 bytes before the data plus the checksum: 100 bytes of data need a datagram of
      // at least 130.
      if (len < 1 || len > VOSK_PROTO_CHUNK_BYTES || length < 30u + len) return -1;
      m->transfer_id = get32(d + 14);
      m->chunk_offset = get32(d + 18);
      m->chunk_length = len;
      memcpy(m->chunk_data, d + 26, len);
      return 0;
    }
    case VOSK_MSG_STATE_ACK:
      m->transfer_id = get32(d + 14);
      m->acked_bytes = get32(d + 18);
      return 0;
    case VOSK_MSG_STATE_PROBE:
    case VOSK_MSG_STATE_PROBE_REPLY:
      m->state_kind = d[11];
      m->state_slot = d[12];
      // Byte 13 is a mask in the probe and a match flag in the reply; the rest of the layout is
      // shared, as in encode_probe.
      if (m->type == VOSK_MSG_STATE_PROBE)
        m->probe_replied_mask = d[13];
      else
        m->probe_match = d[13];
      m->state_size = get32(d + 14);
      m->state_checksum = get32(d + 18);
      return 0;
    case VOSK_MSG_SIO_MULTI_XFER:
      m->value_a = d[11];
      m->value_b = get32(d + 12);
      m->value_c = get16(d + 16);
      m->value_d = get16(d + 18);
      return 0;
    case VOSK_MSG_RB_SYNC:
      m->rb_slot = d[11];
      m->rb_kind = d[12];
      m->rb_flags = d[13];
      m->rb_epoch = get32(d + 14);
      m->rb_mismatch_tick = get32(d + 18);
      m->rb_load_tick = get32(d + 22);
      m->rb_target_tick = get32(d + 26);
      return 0;
    case VOSK_MSG_RB_SEAL_ROWS: {
      uint16_t n = get16(d + 12);
      // Each row takes 7 bytes, so 2 rows need 34 + 14 = 48. The row limit is tested before the
      // count is used as an index.
      if (n > VOSK_PROTO_MAX_SEAL_ROWS || length < 34u + 7u * n) return -1;
      m->seal_slot = d[11];
      m->seal_row_count = n;
      m->rb_epoch = get32(d + 14);
      m->rb_mismatch_tick = get32(d + 18);
      m->rb_target_tick = get32(d + 22);
      m->seal_first_row = get32(d + 26);
      for (uint16_t i = 0; i < n; i++) {
        const uint8_t *r = d + 30 + 7 * i;
        // The last member is not carried in the datagram and is set to 0.
        m->seal_rows[i] = VoskSealRow{get16(r), r[2], r[3], r[4], r[5], r[6], 0};
      }
      return 0;
    }
    case VOSK_MSG_RB_BASELINE:
      m->rb_epoch = get32(d + 12);
      m->rb_load_tick = get32(d + 16);
      m->rb_digest = get32(d + 20);
      m->baseline_ready = get32(d + 24);
      m->baseline_av_digest = get32(d + 28);
      m->baseline_aux_digest = get32(d + 32);
      return 0;
    case VOSK_MSG_RB_POST:
      m->post_flag = d[11];
      m->rb_epoch = get32(d + 12);
      m->rb_target_tick = get32(d + 16);
      m->rb_digest = get32(d + 20);
      m->post_av_digest = get32(d + 24);
      return 0;
    case VOSK_MSG_RB_FRAME_COMMIT:
      m->commit_tick = get32(d + 12);
      m->commit_digest = get32(d + 16);
      return 0;
    case VOSK_MSG_RB_RESOLVED: m->resolved_tick = get32(d + 12); return 0;
    case VOSK_MSG_MODSET:
    case VOSK_MSG_MODSET_ACK: {
      uint16_t len = get16(d + 12);
      const bool ack = m->type == VOSK_MSG_MODSET_ACK;
      // A length equal to the field is refused too, since the terminator written below needs one
      // more byte.
      if (len >= (ack ? VOSK_PROTO_VERDICT_TEXT : VOSK_PROTO_MODSET_TEXT) || length < 18u + len) return -1;
      m->text_length = len;
      char *text = ack ? m->verdict_text : m->modset_text;
      memcpy(text, d + 14, len);
      text[len] = 0;
      if (ack) m->modset_status = d[11];
      return 0;
    }
    default: return -1;
  }
}

}  // namespace

extern "C" {

// This is 32-bit FNV-1a: each byte is xored in before the multiply, which wraps modulo 2^32. Both
// ends must compute it alike, or every datagram is refused. With no bytes the start value comes
// back.
uint32_t vosk_proto_checksum(const void *data, size_t size) {
  uint32_t h = 0x811C9DC5u;
  const uint8_t *p = (const uint8_t *)data;
  for (size_t i = 0; i < size; i++) {
    h ^= p[i];
    h *= 0x01000193u;
  }
  return h;
}

int vosk_proto_encode_hello(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat, uint8_t seats,
                            uint8_t delay) {
  return vosk_proto_encode_hello_mode(buf, cap, magic, session, seat, seats, delay, 0);
}

int vosk_proto_encode_hello_mode(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                 uint8_t seats, uint8_t delay, uint8_t mode) {
  if (!header(buf, cap, 20, magic, VOSK_MSG_HELLO, session)) return -1;
  buf[10] = seat;
  buf[11] = seats;
  buf[12] = delay;
  buf[13] = mode;
  return finish(buf, 14);
}

int vosk_proto_encode_ready(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat) {
  return seat_only(buf, cap, magic, VOSK_MSG_READY, session, seat);
}

int vosk_proto_encode_start(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint32_t start_tick) {
  if (!header(buf, cap, 20, magic, VOSK_MSG_START, session)) return -1;
  put32(buf + 10, start_tick);
  return finish(buf, 14);
}

int vosk_proto_encode_input(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat, uint16_t epoch,
                            uint32_t ack_tick, const VoskInputSlot *entries, uint32_t count) {
  if (!entries || count < 1 || count > VOSK_PROTO_MAX_INPUT_ENTRIES) return -1;
  if (!header(buf, cap, 32, magic, VOSK_MSG_INPUT, session)) return -1;
  // All lengths are checked and summed before any entry is written: two entries of 4 payload bytes
  // need 18 + 10 + 10 = 38, and 42 with the checksum. On -1 the header may already be in buf.
  size_t need = 18;
  for (uint32_t i = 0; i < count; i++) {
    if (entries[i].length > VOSK_PROTO_MAX_PAYLOAD) return -1;
    need += 6u + entries[i].length;
  }
  if (need + VOSK_PROTO_TRAILER > cap) return -1;
  buf[10] = seat;
  buf[11] = (uint8_t)count;
  put16(buf + 12, epoch);
  put32(buf + 14, ack_tick);
  size_t pos = 18;
  for (uint32_t i = 0; i < count; i++) {
    put32(buf + pos, entries[i].tick);
    put16(buf + pos + 4, entries[i].length);
    memcpy(buf + pos + 6, entries[i].payload, entries[i].length);
    pos += 6u + entries[i].length;
  }
  return finish(buf, pos);
}

int vosk_proto_encode_input_acks(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                 uint16_t epoch, uint32_t ack_tick, const VoskInputSlot *entries, uint32_t count,
                                 const uint32_t *acks, uint32_t ack_count) {
  if (!acks || ack_count < 3 || ack_count > VOSK_PROTO_MAX_ACKS) return -1;
  int n = vosk_proto_encode_input(buf, cap, magic, session, seat, epoch, ack_tick, entries, count);
  if (n < 0) return -1;
  // Steps back over the checksum of the plain datagram: the ack count overwrites it, and finish
  // computes a new one over the longer body.
  size_t pos = (size_t)n - VOSK_PROTO_TRAILER;
  // On this refusal buf still holds the complete datagram without acks, but the caller gets -1 and
  // no length.
  if (pos + 1 + 4 * ack_count + VOSK_PROTO_TRAILER > cap) return -1;
  buf[pos++] = (uint8_t)ack_count;
  for (uint32_t i = 0; i < ack_count; i++, pos += 4) put32(buf + pos, acks[i]);
  return finish(buf, pos);
}

int vosk_proto_encode_delay_sync(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t delay,
                                 uint32_t tick) {
  if (!header(buf, cap, 24, magic, VOSK_MSG_DELAY_SYNC, session)) return -1;
  buf[10] = delay;
  put32(buf + 14, tick);
  return finish(buf, 18);
}

int vosk_proto_encode_input_confirm(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                    uint16_t epoch, uint32_t tick, uint32_t hash) {
  if (!header(buf, cap, 28, magic, VOSK_MSG_INPUT_CONFIRM, session)) return -1;
  buf[10] = seat;
  // The epoch takes bytes 11 and 12, an odd offset that the byte-wise put16 allows. INPUT_NACK has
  // it in the same place and puts its flags in byte 13, which stays 0 here.
  put16(buf + 11, epoch);
  put32(buf + 14, tick);
  put32(buf + 18, hash);
  return finish(buf, 22);
}

int vosk_proto_encode_input_nack(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                 uint16_t epoch, uint32_t tick, uint8_t flags) {
  if (!header(buf, cap, 22, magic, VOSK_MSG_INPUT_NACK, session)) return -1;
  buf[10] = seat;
  put16(buf + 11, epoch);
  buf[13] = flags;
  put32(buf + 14, tick);
  return finish(buf, 18);
}

int vosk_proto_encode_bye(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat) {
  return seat_only(buf, cap, magic, VOSK_MSG_BYE, session, seat);
}

int vosk_proto_encode_keepalive(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat) {
  return seat_only(buf, cap, magic, VOSK_MSG_KEEPALIVE, session, seat);
}

int vosk_proto_encode_state_begin(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                  uint8_t kind, uint8_t slot, uint32_t id, uint32_t size, uint32_t checksum) {
  if (!header(buf, cap, 32, magic, VOSK_MSG_STATE_BEGIN, session)) return -1;
  buf[10] = seat;
  buf[11] = kind;
  buf[12] = slot;
  put32(buf + 14, id);
  put32(buf + 18, size);
  put32(buf + 22, checksum);
  return finish(buf, 26);
}

int vosk_proto_encode_state_chunk(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                  uint32_t id, uint32_t offset, const void *data, uint32_t length) {
  if (!data || length < 1 || length > VOSK_PROTO_CHUNK_BYTES) return -1;
  if (!header(buf, cap, 30u + length, magic, VOSK_MSG_STATE_CHUNK, session)) return -1;
  buf[10] = seat;
  put32(buf + 14, id);
  put32(buf + 18, offset);
  put16(buf + 22, length);
  // These two bytes lie past the ones header clears, so they are zeroed here; the data starts
  // after them, at 26.
  put16(buf + 24, 0);
  memcpy(buf + 26, data, length);
  return finish(buf, 26u + length);
}

int vosk_proto_encode_state_ack(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat, uint32_t id,
                                uint32_t bytes) {
  if (!header(buf, cap, 26, magic, VOSK_MSG_STATE_ACK, session)) return -1;
  buf[10] = seat;
  put32(buf + 14, id);
  put32(buf + 18, bytes);
  return finish(buf, 22);
}

// One layout serves probe and reply. The flag in byte 13 is 0 from the plain probe, the caller's
// mask from the _ex form, and 0 or 1 from the reply.
static int encode_probe(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint16_t type, uint8_t seat,
                        uint8_t kind, uint8_t slot, uint8_t flag, uint32_t size, uint32_t digest) {
  if (!header(buf, cap, 28, magic, type, session)) return -1;
  buf[10] = seat;
  buf[11] = kind;
  buf[12] = slot;
  buf[13] = flag;
  put32(buf + 14, size);
  put32(buf + 18, digest);
  return finish(buf, 22);
}

int vosk_proto_encode_state_probe(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                  uint8_t kind, uint8_t slot, uint32_t size, uint32_t digest) {
  return encode_probe(buf, cap, magic, session, VOSK_MSG_STATE_PROBE, seat, kind, slot, 0, size, digest);
}

int vosk_proto_encode_state_probe_ex(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                     uint8_t kind, uint8_t slot, uint32_t size, uint32_t digest, uint8_t replied) {
  return encode_probe(buf, cap, magic, session, VOSK_MSG_STATE_PROBE, seat, kind, slot, replied, size, digest);
}

int vosk_proto_encode_state_probe_reply(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                        uint8_t kind, uint8_t slot, uint8_t match, uint32_t size, uint32_t digest) {
  return encode_probe(buf, cap, magic, session, VOSK_MSG_STATE_PROBE_REPLY, seat, kind, slot, match ? 1 : 0, size,
                      digest);
}

int vosk_proto_encode_sio_multi_xfer(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                     uint8_t a, uint32_t b, uint16_t c, uint16_t d) {
  if (!header(buf, cap, 24, magic, VOSK_MSG_SIO_MULTI_XFER, session)) return -1;
  buf[10] = seat;
  buf[11] = a;
  put32(buf + 12, b);
  put16(buf + 16, c);
  put16(buf + 18, d);
  return finish(buf, 20);
}

int vosk_proto_encode_rb_sync(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat, uint32_t epoch,
                              uint32_t mismatch_tick, uint32_t load_tick, uint32_t target_tick, uint8_t slot,
                              uint8_t kind, uint8_t flags) {
  if (!header(buf, cap, 36, magic, VOSK_MSG_RB_SYNC, session)) return -1;
  // Slot stands before kind here, the reverse of STATE_BEGIN and the probes.
  buf[10] = seat;
  buf[11] = slot;
  buf[12] = kind;
  buf[13] = flags;
  put32(buf + 14, epoch);
  put32(buf + 18, mismatch_tick);
  put32(buf + 22, load_tick);
  put32(buf + 26, target_tick);
  return finish(buf, 30);
}

int vosk_proto_encode_rb_seal_rows(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                   uint32_t epoch, uint32_t seal_base_tick, uint32_t target_tick, uint8_t slot,
                                   uint32_t first_row, const VoskSealRow *rows, uint32_t count) {
  // Rows past the limit are left out without an error, so a caller that has more must split them
  // itself; first_row goes out as given.
  if (count > VOSK_PROTO_MAX_SEAL_ROWS) count = VOSK_PROTO_MAX_SEAL_ROWS;
  if (!rows && count) return -1;
  if (!header(buf, cap, 34u + 7u * count, magic, VOSK_MSG_RB_SEAL_ROWS, session)) return -1;
  buf[10] = seat;
  buf[11] = slot;
  put16(buf + 12, count);
  put32(buf + 14, epoch);
  // The decoder stores this tick in rb_mismatch_tick, a field that RB_SYNC fills as well.
  put32(buf + 18, seal_base_tick);
  put32(buf + 22, target_tick);
  put32(buf + 26, first_row);
  for (uint32_t i = 0; i < count; i++) {
    uint8_t *r = buf + 30 + 7 * i;
    put16(r, rows[i].buttons);
    r[2] = rows[i].stick_x;
    r[3] = rows[i].stick_y;
    r[4] = rows[i].analog;
    r[5] = rows[i].invented;
    r[6] = rows[i].valid;
  }
  return finish(buf, 30u + 7u * count);
}

int vosk_proto_encode_rb_baseline(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                  uint32_t epoch, uint32_t load_tick, uint32_t core_digest, uint32_t ready,
                                  uint32_t av_digest, uint32_t aux_digest) {
  if (!header(buf, cap, 40, magic, VOSK_MSG_RB_BASELINE, session)) return -1;
  buf[10] = seat;
  put32(buf + 12, epoch);
  put32(buf + 16, load_tick);
  // Read back as rb_digest, which RB_POST fills too; the other two digests have fields of their
  // own for this type.
  put32(buf + 20, core_digest);
  put32(buf + 24, ready);
  put32(buf + 28, av_digest);
  put32(buf + 32, aux_digest);
  return finish(buf, 36);
}

int vosk_proto_encode_rb_post(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat, uint32_t epoch,
                              uint32_t tick, uint32_t core_digest, uint32_t av_digest, uint8_t flag) {
  if (!header(buf, cap, 32, magic, VOSK_MSG_RB_POST, session)) return -1;
  buf[10] = seat;
  buf[11] = flag ? 1 : 0;
  put32(buf + 12, epoch);
  // Read back as rb_target_tick, not as a field of its own.
  put32(buf + 16, tick);
  put32(buf + 20, core_digest);
  put32(buf + 24, av_digest);
  return finish(buf, 28);
}

int vosk_proto_encode_rb_frame_commit(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                      uint32_t tick, uint32_t core_digest) {
  if (!header(buf, cap, 24, magic, VOSK_MSG_RB_FRAME_COMMIT, session)) return -1;
  buf[10] = seat;
  // No epoch goes with a commit, so the tick stands at 12, where RB_POST has its epoch.
  put32(buf + 12, tick);
  put32(buf + 16, core_digest);
  return finish(buf, 20);
}

int vosk_proto_encode_rb_resolved(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                  uint32_t tick) {
  if (!header(buf, cap, 20, magic, VOSK_MSG_RB_RESOLVED, session)) return -1;
  buf[10] = seat;
  // The tick ends the body at 16, which gives the 20 bytes that min_length asks for; byte 11 keeps
  // the 0 from header.
  put32(buf + 12, tick);
  return finish(buf, 16);
}

/* Texts stop one short of the reader's field so that every text written can
   be read back with its terminator. */
static int encode_text(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint16_t type, uint8_t seat,
                       uint8_t status, const char *text, size_t field) {
  // field counts the terminator: a longer text is cut to field - 1 bytes without an error, and a
  // null text goes out with length 0. The terminator itself is not sent; decode_body adds it.
  size_t len = bounded_strlen(text, field - 1);
  if (!header(buf, cap, 18 + len, magic, type, session)) return -1;
  buf[10] = seat;
  buf[11] = status;
  put16(buf + 12, (uint32_t)len);
  if (len) memcpy(buf + 14, text, len);
  return finish(buf, 14 + len);
}

int vosk_proto_encode_modset(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                             const char *text) {
  return encode_text(buf, cap, magic, session, VOSK_MSG_MODSET, seat, 0, text, VOSK_PROTO_MODSET_TEXT);
}

int vosk_proto_encode_modset_ack(uint8_t *buf, size_t cap, uint32_t magic, uint32_t session, uint8_t seat,
                                 uint8_t status, const char *text) {
  return encode_text(buf, cap, magic, session, VOSK_MSG_MODSET_ACK, seat, status, text, VOSK_PROTO_VERDICT_TEXT);
}

// On -1 out may be untouched, zeroed or partly filled, so its fields count only after a return of
// 0.
int vosk_proto_decode(const uint8_t *data, size_t length, uint32_t magic, VoskMessage *out) {
  // This also keeps the subtractions of the trailer below from wrapping around.
  if (!data || !out || length < VOSK_PROTO_HEADER + VOSK_PROTO_TRAILER) return -1;
  memset(out, 0, sizeof *out);
  if (get32(data) != magic) return -1;
  out->type = get16(data + 4);
  out->session_id = get32(data + 6);
  // The checksum covers header and body, and is tested before any length or count inside the body
  // is used.
  if (vosk_proto_checksum(data, length - VOSK_PROTO_TRAILER) != get32(data + length - VOSK_PROTO_TRAILER)) return -1;
  return decode_body(data, length, out);
}

}  // extern "C"
