/*
 * Computes the reflected CRC-32 with polynomial 0xEDB88320, eight bytes a step, through tables
 * built once on first use. crc32_compute adds the usual start value and final inversion;
 * crc32_update leaves both to its caller, so data can be fed in pieces.
 */
#include "crc32.h"

#include <mutex>

namespace {

uint32_t s_table[256];
uint32_t s_table8[8][256];
std::once_flag s_tables_once;

void build_tables() {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    s_table[i] = c;
  }
  for (uint32_t i = 0; i < 256; ++i) s_table8[0][i] = s_table[i];
  for (int k = 1; k < 8; ++k)
    for (uint32_t i = 0; i < 256; ++i) {
      const uint32_t prev = s_table8[k - 1][i];
      // Carries the previous table's entry over one more zero byte, so table k serves a byte with
      // k bytes after it in the block.
      s_table8[k][i] = (prev >> 8) ^ s_table[prev & 0xFF];
    }
}

}  // namespace

extern "C" uint32_t crc32_update(uint32_t crc, const void *data, size_t length) {
  std::call_once(s_tables_once, build_tables);
  const uint8_t *p = static_cast<const uint8_t *>(data);
  while (length >= 8) {
    // Assembled byte by byte, so neither alignment nor host byte order matters.
    const uint32_t lo = (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24) ^ crc;
    crc = s_table8[7][lo & 0xFF] ^ s_table8[6][(lo >> 8) & 0xFF] ^ s_table8[5][(lo >> 16) & 0xFF] ^
          s_table8[4][lo >> 24] ^ s_table8[3][p[4]] ^ s_table8[2][p[5]] ^ s_table8[1][p[6]] ^ s_table8[0][p[7]];
    p += 8;
    length -= 8;
  }
  while (length--) crc = (crc >> 8) ^ s_table[(crc ^ *p++) & 0xFF];
  return crc;
}

extern "C" uint32_t crc32_compute(const void *data, size_t length) {
  return ~crc32_update(0xFFFFFFFFu, data, length);
}
