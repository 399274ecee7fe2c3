// SHA-1 (FIPS 180-4), the digest a CHD header records for its data and
// for its data with the metadata.
#pragma once

#include <cstddef>
#include <cstdint>

namespace PS1 {

class ChdSha1 {
 public:
  ChdSha1();
  void Update(const void *data, std::size_t length);
  // Writes the 20-byte digest; the object is spent afterwards.
  void Final(uint8_t out[20]);

 private:
  void Block(const uint8_t *p);

  uint32_t h_[5];
  uint64_t total_ = 0;
  uint8_t block_[64] = {};
  std::size_t buffered_ = 0;
};

}  // namespace PS1
