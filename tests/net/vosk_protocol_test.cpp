/*
 * Checks the wire format of the datagrams by encoding messages, comparing bytes and lengths, and
 * decoding them again. Expected checksums come from a separate FNV-1a written here, so the codec
 * isn't measured against itself. Malformed datagrams are built by hand or by altering good ones,
 * then given a fresh checksum, so that a refusal comes from the field under test. Encoders return
 * the datagram's length or -1, and the decoder returns 0 or -1.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "net/vosk_protocol.h"

namespace {

const uint32_t kMagic = VOSK_PROTO_MAGIC;

uint32_t fnv(const uint8_t *p, size_t n) {
  // Reference FNV-1a (offset basis 2166136261, prime 16777619).
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 16777619u;
  return h;
}

// Ticks count up from 100 and payload bytes differ by entry and position, so a swapped or shifted
// entry shows up. With n = 21 the last tick is 120. The valid flag is set here so that a test can
// see it doesn't travel.
std::vector<VoskInputSlot> entries(uint32_t n, uint16_t len) {
  std::vector<VoskInputSlot> v(n);
  for (uint32_t i = 0; i < n; i++) {
    v[i].tick = 100 + i;
    v[i].length = len;
    for (uint16_t b = 0; b < len; b++) v[i].payload[b] = (uint8_t)(i * 7 + b);
    v[i].valid = 1;
  }
  return v;
}

// The checksum covers all but the last four bytes, which hold it. Without this step an altered
// datagram would be refused for its checksum and the altered field would never be judged. The
// datagram must have at least four bytes.
void reseal(std::vector<uint8_t> &d) {
  const uint32_t h = fnv(d.data(), d.size() - 4);
  memcpy(d.data() + d.size() - 4, &h, 4);
}

TEST(VoskProtocol, HelloBytesMatchTheLayout) {
  uint8_t buf[64];
  // 18 bytes are a 14-byte header and a 4-byte checksum.
  ASSERT_EQ(vosk_proto_encode_hello(buf, sizeof buf, kMagic, 1, 1, 2, 3), 18);
  // Numbers go out low byte first: four bytes of magic, two of type (1), four of session id (1),
  // then the seat, two hello values and a zero mode byte.
  const uint8_t head[14] = {0x4B, 0x53, 0x4F, 0x56, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x00};
  EXPECT_EQ(memcmp(buf, head, 14), 0);
  const uint32_t h = fnv(head, 14);
  EXPECT_EQ(memcmp(buf + 14, &h, 4), 0);
  EXPECT_EQ(vosk_proto_checksum(nullptr, 0), 0x811C9DC5u);
  EXPECT_EQ(vosk_proto_checksum("a", 1), 0xE40C292Cu);  // published FNV-1a test vector
  // Room for 19 bytes is refused although the message written above takes 18, so the capacity this
  // encoder asks for is more than the length it returns.
  EXPECT_EQ(vosk_proto_encode_hello(buf, 19, kMagic, 1, 1, 2, 3), -1);
  // The last header byte carries the sender's play mode.
  ASSERT_EQ(vosk_proto_encode_hello_mode(buf, sizeof buf, kMagic, 1, 1, 2, 3, VOSK_HELLO_ROLLBACK), 18);
  EXPECT_EQ(buf[13], VOSK_HELLO_ROLLBACK);
  VoskMessage m;
  ASSERT_EQ(vosk_proto_decode(buf, 18, kMagic, &m), 0);
  EXPECT_EQ(m.hello_mode, VOSK_HELLO_ROLLBACK);
  EXPECT_EQ(m.hello_delay, 3);
}

// Type 28, the sender's seat in byte 10, nothing else.
TEST(VoskProtocol, AKeepaliveCarriesOnlyItsSendersSeat) {
  uint8_t buf[64];
  ASSERT_EQ(vosk_proto_encode_keepalive(buf, sizeof buf, kMagic, 0x0A0B0C0Du, 2), 18);
  // The session id has four different bytes, so a wrong byte order can't pass: 0x0A0B0C0D must
  // appear as 0D 0C 0B 0A.
  const uint8_t head[14] = {0x4B, 0x53, 0x4F, 0x56, 0x1C, 0x00, 0x0D, 0x0C, 0x0B, 0x0A, 0x02, 0x00, 0x00, 0x00};
  EXPECT_EQ(memcmp(buf, head, 14), 0);
  const uint32_t h = fnv(head, 14);
  EXPECT_EQ(memcmp(buf + 14, &h, 4), 0);
  VoskMessage m;
  ASSERT_EQ(vosk_proto_decode(buf, 18, kMagic, &m), 0);
  EXPECT_EQ(m.type, VOSK_MSG_KEEPALIVE);
  EXPECT_EQ(m.session_id, 0x0A0B0C0Du);
  EXPECT_EQ(m.seat, 2);
  // One byte short is refused in both directions, by the decoder for the datagram and by the
  // encoder for its buffer.
  EXPECT_EQ(vosk_proto_decode(buf, 17, kMagic, &m), -1);
  EXPECT_EQ(vosk_proto_encode_keepalive(buf, 17, kMagic, 1, 2), -1);
}

// Flips each of the 26 * 8 = 208 bits in turn. In FNV-1a a single changed byte always changes the
// result, because both the xor and the multiplication by an odd prime can be undone; a flip in the
// last four bytes changes the stored sum instead.
TEST(VoskProtocol, AnySingleBitFlipIsRejected) {
  uint8_t buf[64];
  const int n = vosk_proto_encode_input_confirm(buf, sizeof buf, kMagic, 9, 2, 5, 1234, 0xDEADBEEF);
  ASSERT_EQ(n, 26);
  VoskMessage m;
  ASSERT_EQ(vosk_proto_decode(buf, (size_t)n, kMagic, &m), 0);
  EXPECT_EQ(m.confirm_tick, 1234u);
  EXPECT_EQ(m.confirm_hash, 0xDEADBEEFu);
  EXPECT_EQ(m.resync_epoch, 5);
  for (int bit = 0; bit < n * 8; bit++) {
    buf[bit / 8] ^= (uint8_t)(1u << (bit % 8));
    EXPECT_EQ(vosk_proto_decode(buf, (size_t)n, kMagic, &m), -1) << bit;
    // The second xor restores the bit, so each round tests exactly one flip.
    buf[bit / 8] ^= (uint8_t)(1u << (bit % 8));
  }
}

TEST(VoskProtocol, InputRoundTripsWithAndWithoutAckTable) {
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  auto e = entries(21, 8);
  // 18 bytes of header, 21 entries of 4 + 2 + 8 bytes and the checksum make 18 + 294 + 4 = 316.
  ASSERT_EQ(vosk_proto_encode_input(buf, sizeof buf, kMagic, 3, 1, 7, 99, e.data(), 21), 316);
  const uint32_t acks[4] = {10, 20, 0xFFFFFFFFu, 40};
  const int n = vosk_proto_encode_input_acks(buf, sizeof buf, kMagic, 3, 1, 7, 99, e.data(), 21, acks, 4);
  // The ack table adds a count byte and four 4-byte ticks, 17 bytes more than without it.
  ASSERT_EQ(n, 333);
  VoskMessage m;
  ASSERT_EQ(vosk_proto_decode(buf, (size_t)n, kMagic, &m), 0);
  EXPECT_EQ(m.input_count, 21u);
  EXPECT_EQ(m.ack_count, 4);
  EXPECT_EQ(m.acks[2], 0xFFFFFFFFu);
  EXPECT_EQ(m.inputs[20].tick, 120u);
  EXPECT_EQ(memcmp(m.inputs[20].payload, e[20].payload, 8), 0);
  // The entries were encoded with valid set to 1, yet they decode as 0: the flag isn't sent, and
  // marking a received slot is left to the receiver.
  EXPECT_EQ(m.inputs[0].valid, 0);
  // A single entry with an oversized payload makes the encoder refuse the whole message.
  e[3].length = 33;
  EXPECT_EQ(vosk_proto_encode_input(buf, sizeof buf, kMagic, 3, 1, 7, 99, e.data(), 21), -1);
  EXPECT_EQ(vosk_proto_encode_input(buf, sizeof buf, kMagic, 3, 1, 7, 99, e.data(), 0), -1);
  EXPECT_EQ(vosk_proto_encode_input(buf, sizeof buf, kMagic, 3, 1, 7, 99, e.data(), 22), -1);
}

// Hand-made INPUT bodies that lie about their counts and lengths.
TEST(VoskProtocol, MalformedInputsAreRejected) {
  // Puts an 18-byte INPUT head (type 4, session 1, seat 1, count in byte 11) before the body and
  // seals the result, so the count and the body can disagree while the checksum still holds.
  auto build = [](uint8_t count, std::vector<uint8_t> body) {
    const uint8_t head[18] = {0x4B, 0x53, 0x4F, 0x56, 4, 0, 1, 0, 0, 0, 1, count, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> d(18 + body.size() + 4);
    memcpy(d.data(), head, 18);
    for (size_t i = 0; i < body.size(); i++) d[18 + i] = body[i];
    reseal(d);
    return d;
  };
  // One entry: tick 5, length 2, payload AA BB.
  const std::vector<uint8_t> one = {5, 0, 0, 0, 2, 0, 0xAA, 0xBB};
  std::vector<uint8_t> ack3 = one;
  // The count byte 3 is followed by three ticks of four zero bytes each.
  ack3.push_back(3);
  ack3.resize(ack3.size() + 12);
  // Tables with 2 and 9 acks carry all the bytes they claim, so it is the count itself that is
  // refused. The two cases built from ack3 keep a good count and miss the exact length by one byte
  // either way.
  struct Case {
    const char *what;
    std::vector<uint8_t> data;
    int expect;
  } cases[] = {
      {"valid", build(1, one), 0},
      {"valid with 3 acks", build(1, ack3), 0},
      {"count 0", build(0, one), -1},
      {"count 22", build(22, one), -1},
      {"count beyond entries", build(2, one), -1},
      {"payload 33", build(1, {5, 0, 0, 0, 33, 0, 1, 2}), -1},
      {"ack count 2", build(1, [&] { auto v = one; v.push_back(2); v.resize(v.size() + 8); return v; }()), -1},
      {"ack count 9", build(1, [&] { auto v = one; v.push_back(9); v.resize(v.size() + 36); return v; }()), -1},
      {"ack table short", build(1, [&] { auto v = ack3; v.pop_back(); return v; }()), -1},
      {"ack table long", build(1, [&] { auto v = ack3; v.push_back(0); return v; }()), -1},
  };
  for (const Case &c : cases) {
    VoskMessage m;
    EXPECT_EQ(vosk_proto_decode(c.data.data(), c.data.size(), kMagic, &m), c.expect) << c.what;
  }
}

TEST(VoskProtocol, ChunksTypesRowsAndTexts) {
  // One byte more than the largest piece, so the same array serves the accepted and the refused
  // size.
  static uint8_t data[1121];
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  VoskMessage m;
  for (int i = 0; i < 1121; i++) data[i] = (uint8_t)i;
  int n = vosk_proto_encode_state_chunk(buf, sizeof buf, kMagic, 1, 0, 5, 2240, data, 1120);
  ASSERT_EQ(n, 1150);
  ASSERT_EQ(vosk_proto_decode(buf, (size_t)n, kMagic, &m), 0);
  EXPECT_EQ(m.chunk_length, 1120);
  EXPECT_EQ(m.chunk_offset, 2240u);
  EXPECT_EQ(memcmp(m.chunk_data, data, 1120), 0);
  EXPECT_EQ(vosk_proto_encode_state_chunk(buf, sizeof buf, kMagic, 1, 0, 5, 0, data, 1121), -1);
  // A received piece claiming 1121 bytes.
  std::vector<uint8_t> big(buf, buf + n);
  // The added byte goes in before the checksum so that the data really is as long as claimed:
  // 0x61, 0x04 is 0x0461 = 1121. Only the size limit is left as a reason to refuse it.
  big.insert(big.end() - 4, 1, 0);
  big[22] = 0x61;
  big[23] = 0x04;
  reseal(big);
  EXPECT_EQ(vosk_proto_decode(big.data(), big.size(), kMagic, &m), -1);

  ASSERT_EQ(vosk_proto_encode_ready(buf, sizeof buf, kMagic, 1, 0), 18);
  // A well-formed READY serves as the carrier. Only the low type byte changes and the checksum is
  // renewed, so each refusal is due to the unknown type.
  for (uint16_t type : {0, 14, 19, 29, 200}) {
    buf[4] = (uint8_t)type;
    std::vector<uint8_t> d(buf, buf + 18);
    reseal(d);
    EXPECT_EQ(vosk_proto_decode(d.data(), d.size(), kMagic, &m), -1) << type;
  }
  VoskSealRow rows[30] = {};
  // Row 23 is the last that fits in a message, so its mark shows that the cut comes after it and
  // not before.
  rows[23].buttons = 0xBEEF;
  n = vosk_proto_encode_rb_seal_rows(buf, sizeof buf, kMagic, 1, 2, 3, 4, 5, 6, 7, rows, 30);
  // 30 rows are offered, but the encoder sends the first 24 and reports no error; a caller with
  // more rows has to send them in further messages.
  ASSERT_EQ(n, 202);
  ASSERT_EQ(vosk_proto_decode(buf, (size_t)n, kMagic, &m), 0);
  EXPECT_EQ(m.seal_row_count, 24);
  EXPECT_EQ(m.seal_rows[23].buttons, 0xBEEF);
  EXPECT_EQ(vosk_proto_encode_rb_seal_rows(buf, sizeof buf, kMagic, 1, 2, 3, 4, 5, 6, 7, nullptr, 1), -1);
  // A null text is sent as an empty one: the message is the bare 18 bytes and decodes to "".
  n = vosk_proto_encode_modset(buf, sizeof buf, kMagic, 1, 2, nullptr);
  ASSERT_EQ(n, 18);
  ASSERT_EQ(vosk_proto_decode(buf, (size_t)n, kMagic, &m), 0);
  EXPECT_STREQ(m.modset_text, "");
  n = vosk_proto_encode_modset_ack(buf, sizeof buf, kMagic, 1, 2, 9, "verdict");
  ASSERT_EQ(vosk_proto_decode(buf, (size_t)n, kMagic, &m), 0);
  EXPECT_STREQ(m.verdict_text, "verdict");
  EXPECT_EQ(m.modset_status, 9);
}

// The values differ within most messages, and the checks favour late fields, so a wrong width or
// order earlier in the layout shifts what is read.
TEST(VoskProtocol, EveryWriterRoundTrips) {
  uint8_t buf[VOSK_PROTO_MAX_DATAGRAM];
  VoskMessage m;
  ASSERT_EQ(vosk_proto_decode(buf, (size_t)vosk_proto_encode_rb_sync(buf, sizeof buf, kMagic, 4, 1, 10, 11, 12, 13, 2, 3, 4), kMagic, &m), 0);
  EXPECT_EQ(m.session_id, 4u);
  EXPECT_EQ(m.rb_epoch, 10u);
  EXPECT_EQ(m.rb_target_tick, 13u);
  EXPECT_EQ(m.rb_flags, 4);
  ASSERT_EQ(vosk_proto_decode(buf, (size_t)vosk_proto_encode_rb_baseline(buf, sizeof buf, kMagic, 4, 1, 1, 2, 3, 4, 5, 6), kMagic, &m), 0);
  EXPECT_EQ(m.baseline_aux_digest, 6u);
  ASSERT_EQ(vosk_proto_decode(buf, (size_t)vosk_proto_encode_rb_post(buf, sizeof buf, kMagic, 4, 1, 1, 2, 3, 4, 7), kMagic, &m), 0);
  // 7 was sent and 1 comes back: the flag is reduced to 0 or 1 on the way. The probe reply below
  // does the same with 5.
  EXPECT_EQ(m.post_flag, 1);
  ASSERT_EQ(vosk_proto_decode(buf, (size_t)vosk_proto_encode_state_begin(buf, sizeof buf, kMagic, 4, 0, 2, 3, 77, 8388608, 5), kMagic, &m), 0);
  EXPECT_EQ(m.state_size, 8388608u);
  ASSERT_EQ(vosk_proto_decode(buf, (size_t)vosk_proto_encode_state_probe_ex(buf, sizeof buf, kMagic, 4, 0, 2, 3, 9, 8, 6), kMagic, &m), 0);
  EXPECT_EQ(m.probe_replied_mask, 6);
  ASSERT_EQ(vosk_proto_decode(buf, (size_t)vosk_proto_encode_state_probe_reply(buf, sizeof buf, kMagic, 4, 1, 2, 3, 5, 9, 8), kMagic, &m), 0);
  EXPECT_EQ(m.probe_match, 1);
  ASSERT_EQ(vosk_proto_decode(buf, (size_t)vosk_proto_encode_sio_multi_xfer(buf, sizeof buf, kMagic, 4, 1, 2, 3, 4, 5), kMagic, &m), 0);
  EXPECT_EQ(m.value_d, 5);
  ASSERT_EQ(vosk_proto_decode(buf, (size_t)vosk_proto_encode_delay_sync(buf, sizeof buf, kMagic, 4, 6, 112), kMagic, &m), 0);
  EXPECT_EQ(m.delay_sync_delay, 6);
  EXPECT_EQ(m.delay_sync_tick, 112u);
  // A spectator's request: seat, epoch, flags, then the tick it misses.
  ASSERT_EQ(vosk_proto_encode_input_nack(buf, sizeof buf, kMagic, 4, 65, 0x0102, 0x0A0B0C0D, VOSK_NACK_MISSING), 22);
  // The epoch 0x0102 and the tick are both low byte first, and the flag byte stands between them.
  const uint8_t nack[8] = {65, 0x02, 0x01, 0x01, 0x0D, 0x0C, 0x0B, 0x0A};
  EXPECT_EQ(memcmp(buf + 10, nack, 8), 0);
  ASSERT_EQ(vosk_proto_decode(buf, 22, kMagic, &m), 0);
  EXPECT_EQ(m.type, VOSK_MSG_INPUT_NACK);
  EXPECT_EQ(m.seat, 65);
  EXPECT_EQ(m.resync_epoch, 0x0102);
  EXPECT_EQ(m.nack_tick, 0x0A0B0C0Du);
  EXPECT_EQ(m.nack_flags, VOSK_NACK_MISSING);
  EXPECT_EQ(vosk_proto_encode_input_nack(buf, 21, kMagic, 4, 65, 0, 0, 0), -1);
  EXPECT_EQ(vosk_proto_decode(buf, 21, kMagic, &m), -1);
  ASSERT_EQ(vosk_proto_decode(buf, (size_t)vosk_proto_encode_start(buf, sizeof buf, kMagic, 4, 0), kMagic, &m), 0);
  EXPECT_EQ(vosk_proto_decode(buf, 18, kMagic ^ 1, &m), -1);  // another protocol version's magic
  EXPECT_EQ(vosk_proto_decode(buf, 17, kMagic, &m), -1);
}

}  // namespace
