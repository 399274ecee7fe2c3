// Session datagrams: the decoder over the bytes as received, then over the
// same bytes with the magic and the checksum trailer made right, so the body
// checks of every message type are reached. Whatever decodes must fit its
// record's bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/vosk_protocol.h"

namespace {

void check_bounds(const VoskMessage &m) {
  const bool fits = m.ack_count <= VOSK_PROTO_MAX_ACKS && m.input_count <= VOSK_PROTO_MAX_INPUT_ENTRIES &&
                    m.chunk_length <= VOSK_PROTO_CHUNK_BYTES && m.seal_row_count <= VOSK_PROTO_MAX_SEAL_ROWS &&
                    m.text_length <= VOSK_PROTO_MODSET_TEXT;
  if (!fits) std::abort();
  for (uint32_t i = 0; i < m.input_count; ++i)
    if (m.inputs[i].length > VOSK_PROTO_MAX_PAYLOAD) std::abort();
}

void decode(const uint8_t *data, size_t size) {
  static VoskMessage message;  // too large for a fuzzer's stack frame
  if (vosk_proto_decode(data, size, VOSK_PROTO_MAGIC, &message) == 0) check_bounds(message);
}

void put32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  decode(data, size);
  if (size < VOSK_PROTO_HEADER + VOSK_PROTO_TRAILER) return 0;
  std::vector<uint8_t> repaired(data, data + size);
  put32(repaired.data(), VOSK_PROTO_MAGIC);
  const size_t body = size - VOSK_PROTO_TRAILER;
  put32(repaired.data() + body, vosk_proto_checksum(repaired.data(), body));
  decode(repaired.data(), repaired.size());
  return 0;
}
