// Bit reader and canonical Huffman decoder of the CHD format: the compressed
// hunk map (16 codes) and the "huff" hunk codec (256 codes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace PS1 {

// Most significant bit first; reading past the end yields zero bits and sets overflow.
class ChdBitReader {
 public:
  ChdBitReader(const uint8_t *data, std::size_t length) : data_(data), length_(length) {}
  uint32_t Read(int bits);
  uint32_t Peek(int bits);
  void Skip(int bits);
  bool Overflow() const { return consumed_ > length_ * 8; }
  // Whole bytes consumed so far, rounding a partial byte up.
  std::size_t BytesConsumed() const { return (consumed_ + 7) / 8; }

 private:
  const uint8_t *data_;
  std::size_t length_;
  std::size_t consumed_ = 0;
};

class ChdHuffman {
 public:
  ChdHuffman(int num_codes, int max_bits);
  // Code lengths sent as a small run-length list (the map's tree).
  bool ImportTreeRle(ChdBitReader &bits);
  // Code lengths themselves Huffman-coded (the "huff" codec's tree).
  bool ImportTreeHuffman(ChdBitReader &bits);
  uint32_t DecodeOne(ChdBitReader &bits) const;

 private:
  bool AssignCanonicalCodes();
  void BuildLookup();

  int num_codes_;
  int max_bits_;
  std::vector<uint8_t> lengths_;
  std::vector<uint32_t> codes_;
  std::vector<uint16_t> lookup_;  // symbol << 5 | length, indexed by max_bits of input
};

}  // namespace PS1
