/*
 * Decodes canonical Huffman data from a bit stream read most significant bit first. An import call
 * reads the code lengths, AssignCanonicalCodes turns them into codes and BuildLookup spreads those
 * over a table, after which DecodeOne finds a symbol with one lookup. An import has to succeed
 * before decoding, since the table starts out filled with kInvalid. Input that runs short reads as
 * zeros, and the imports test Overflow once, at their end.
 */
#include "media/chd_huffman.h"

#include <algorithm>

namespace PS1 {

namespace {
constexpr uint16_t kInvalid = 0xFFFF;
}

uint32_t ChdBitReader::Peek(int bits) {
  if (bits <= 0) return 0;
  // Assemble the next `bits` bits from the byte stream without a buffer.
  uint64_t v = 0;
  std::size_t bit = consumed_;
  int left = bits;
  while (left > 0) {
    const std::size_t byte = bit >> 3;
    const int offset = int(bit & 7);
    const int take = (8 - offset) < left ? (8 - offset) : left;
    const uint32_t b = byte < length_ ? data_[byte] : 0u;
    v = (v << take) | ((b >> (8 - offset - take)) & ((1u << take) - 1u));
    bit += std::size_t(take);
    left -= take;
  }
  return uint32_t(v);
}

void ChdBitReader::Skip(int bits) {
  consumed_ += std::size_t(bits > 0 ? bits : 0);
}

uint32_t ChdBitReader::Read(int bits) {
  const uint32_t v = Peek(bits);
  Skip(bits);
  return v;
}

ChdHuffman::ChdHuffman(int num_codes, int max_bits)
    : num_codes_(num_codes),
      max_bits_(max_bits),
      lengths_(std::size_t(num_codes)),
      codes_(std::size_t(num_codes)),
      lookup_(std::size_t(1) << max_bits, kInvalid) {}

bool ChdHuffman::ImportTreeRle(ChdBitReader &bits) {
  // The field is wide enough for the longest length: max_bits_ of 8 takes 4 bits. A value of 1 is
  // an escape: 1, 1 means one code of length 1, while 1, 5, 2 means 2 + 3 = 5 codes of length 5.
  const int width = max_bits_ >= 16 ? 5 : max_bits_ >= 8 ? 4 : 3;
  int node = 0;
  while (node < num_codes_) {
    uint32_t len = bits.Read(width);
    if (len != 1) {
      lengths_[std::size_t(node++)] = uint8_t(len);
      continue;
    }
    len = bits.Read(width);
    if (len == 1) {
      lengths_[std::size_t(node++)] = 1;
      continue;
    }
    int repeat = int(bits.Read(width)) + 3;
    if (node + repeat > num_codes_) return false;
    while (repeat-- > 0) lengths_[std::size_t(node++)] = uint8_t(len);
  }
  if (!AssignCanonicalCodes()) return false;
  BuildLookup();
  return !bits.Overflow();
}

bool ChdHuffman::ImportTreeHuffman(ChdBitReader &bits) {
  // A 24-code tree (lengths up to 6 bits) carries the real tree's code lengths.
  ChdHuffman small(24, 6);
  small.lengths_[0] = uint8_t(bits.Read(3));
  const int start = int(bits.Read(3)) + 1;
  int count = 0;
  for (int i = 1; i < 24; ++i) {
    // Codes 1 to start - 1 are unused, and a field of 7 ends the list, leaving the rest at length
    // 0.
    if (i < start || count == 7) {
      small.lengths_[std::size_t(i)] = 0;
    } else {
      count = int(bits.Read(3));
      small.lengths_[std::size_t(i)] = uint8_t(count == 7 ? 0 : count);
    }
  }
  if (!small.AssignCanonicalCodes()) return false;
  small.BuildLookup();

  int rle_bits = 0;
  // Bits needed to hold num_codes_ - 9: 256 codes give 247, so 8 bits.
  for (uint32_t t = uint32_t(num_codes_ - 9); t != 0; t >>= 1) ++rle_bits;

  int node = 0;
  uint8_t last = 0;
  while (node < num_codes_) {
    const uint32_t v = small.DecodeOne(bits);
    if (v >= 24) return false;
    if (v != 0) {
      last = uint8_t(v - 1);
      lengths_[std::size_t(node++)] = last;
      continue;
    }
    // Symbol 0 repeats the last length 2 to 8 times, or 9 plus an extension when the field is 7. A
    // run past the last code is cut off here, whereas ImportTreeRle refuses it.
    int repeat = int(bits.Read(3)) + 2;
    if (repeat == 9) repeat += int(bits.Read(rle_bits));
    for (; repeat != 0 && node < num_codes_; --repeat) lengths_[std::size_t(node++)] = last;
  }
  if (!AssignCanonicalCodes()) return false;
  BuildLookup();
  return !bits.Overflow();
}

bool ChdHuffman::AssignCanonicalCodes() {
  uint32_t histogram[33] = {};
  for (uint8_t len : lengths_) {
    if (len > max_bits_) return false;
    ++histogram[len];
  }
  // Longest codes take the lowest values; every level must pair up.
  uint32_t start = 0;
  for (int len = 32; len > 0; --len) {
    const uint32_t next = (start + histogram[len]) >> 1;
    // An odd count leaves a code without its pair and fails, except at length 1, so a lone one-bit
    // code passes. Lengths 1, 2, 2 get the codes 1, 00 and 01.
    if (len != 1 && next * 2 != start + histogram[len]) return false;
    histogram[len] = start;
    start = next;
  }
  for (std::size_t i = 0; i < lengths_.size(); ++i)
    if (lengths_[i] > 0) codes_[i] = histogram[lengths_[i]]++;
  return true;
}

void ChdHuffman::BuildLookup() {
  std::fill(lookup_.begin(), lookup_.end(), kInvalid);
  for (std::size_t i = 0; i < lengths_.size(); ++i) {
    const int len = lengths_[i];
    if (len == 0) continue;
    const uint32_t shift = uint32_t(max_bits_ - len);
    const uint32_t first = codes_[i] << shift;
    const uint32_t last = first + (1u << shift);
    if (last > lookup_.size()) continue;  // a code that overflows its length cannot be reached
    for (uint32_t e = first; e < last; ++e) lookup_[e] = uint16_t((i << 5) | uint32_t(len));
  }
}

uint32_t ChdHuffman::DecodeOne(ChdBitReader &bits) const {
  const uint16_t e = lookup_[bits.Peek(max_bits_)];
  if (e == kInvalid) {
    // Skipping keeps the reader moving on a bad code; the result, num_codes_, is no symbol, so
    // callers must test for it.
    bits.Skip(max_bits_);
    return uint32_t(num_codes_);
  }
  bits.Skip(e & 31);
  return uint32_t(e >> 5);
}

}  // namespace PS1
