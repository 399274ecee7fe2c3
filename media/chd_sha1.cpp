/*
 * Computes a SHA-1 digest over data fed in pieces of whatever size. Update runs Block on each full
 * 64 bytes and keeps the remainder in block_; Final sends its padding through Update as well,
 * which changes the state, so one object serves one digest.
 */
#include "media/chd_sha1.h"

#include <cstring>

namespace PS1 {

namespace {

uint32_t rol(uint32_t x, int n) {
  return x << n | x >> (32 - n);
}

}  // namespace

ChdSha1::ChdSha1() : h_{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u} {}

void ChdSha1::Block(const uint8_t *p) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i)
    w[i] = uint32_t(p[4 * i]) << 24 | uint32_t(p[4 * i + 1]) << 16 | uint32_t(p[4 * i + 2]) << 8 | p[4 * i + 3];
  for (int i = 16; i < 80; ++i) w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999u;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1u;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDCu;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6u;
    }
    const uint32_t t = rol(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = rol(b, 30);
    b = a;
    a = t;
  }
  h_[0] += a;
  h_[1] += b;
  h_[2] += c;
  h_[3] += d;
  h_[4] += e;
}

void ChdSha1::Update(const void *data, std::size_t length) {
  if (length == 0) return;  // an empty metadata entry may come with no buffer at all
  const uint8_t *p = static_cast<const uint8_t *>(data);
  total_ += length;
  if (buffered_ > 0) {
    const std::size_t k = length < 64 - buffered_ ? length : 64 - buffered_;
    std::memcpy(block_ + buffered_, p, k);
    buffered_ += k;
    p += k;
    length -= k;
    // Still short of a block, so the bytes wait for the next call.
    if (buffered_ < 64) return;
    Block(block_);
    buffered_ = 0;
  }
  for (; length >= 64; p += 64, length -= 64) Block(p);
  std::memcpy(block_, p, length);
  buffered_ = length;
}

void ChdSha1::Final(uint8_t out[20]) {
  // Taken before the padding, because Update adds the padding bytes to total_ too.
  const uint64_t bits = total_ * 8;
  const uint8_t pad = 0x80;
  Update(&pad, 1);
  const uint8_t zero[64] = {};
  // Zeros up to byte 56 of a block leave 8 bytes for the length. After "abc" and the 0x80 byte
  // buffered_ is 4, so 52 zeros follow; from 60 it takes 60, running into a further block.
  Update(zero, (120 - buffered_) % 64);
  uint8_t len[8];
  for (int i = 0; i < 8; ++i) len[i] = uint8_t(bits >> (56 - 8 * i));
  Update(len, 8);
  for (int i = 0; i < 5; ++i)
    for (int k = 0; k < 4; ++k) out[4 * i + k] = uint8_t(h_[i] >> (24 - 8 * k));
}

}  // namespace PS1
