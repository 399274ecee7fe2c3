// Test helper: sets the last four bytes of an image so that its CRC-32 (IEEE,
// reflected) becomes a chosen value, by running the register backwards from
// the wanted final state.
#pragma once

#include <cstdint>
#include <vector>

inline void crc_forge_tail(std::vector<uint8_t> &bytes, uint32_t target) {
  uint32_t table[256], top_index[256];
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t c = i;
    for (int k = 0; k < 8; k++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[i] = c;
    top_index[c >> 24] = i; /* the top byte of each entry is unique */
  }
  uint32_t reg = 0xFFFFFFFFu;
  for (size_t i = 0; i + 4 < bytes.size(); i++) reg = (reg >> 8) ^ table[(reg ^ bytes[i]) & 0xFF];
  uint32_t t = target ^ 0xFFFFFFFFu;
  for (int step = 0; step < 4; step++) {
    const uint32_t k = top_index[t >> 24];
    t = ((t ^ table[k]) << 8) | k;
  }
  const uint32_t tail = t ^ reg;
  for (int i = 0; i < 4; i++) bytes[bytes.size() - 4 + size_t(i)] = uint8_t(tail >> (8 * i));
}
