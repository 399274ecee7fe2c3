#include "media/chd_crc16.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace PS1 {

namespace {

constexpr uint32_t kPoly = 0x1021;

// kTables[n][c]: the register after byte c and then n zero bytes, from zero.
constexpr std::array<std::array<uint16_t, 256>, 8> make_tables() {
  std::array<std::array<uint16_t, 256>, 8> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i << 8;
    for (int k = 0; k < 8; ++k) c = (c & 0x8000) ? (c << 1) ^ kPoly : c << 1;
    t[0][i] = uint16_t(c);
  }
  for (std::size_t n = 1; n < 8; ++n)
    for (uint32_t i = 0; i < 256; ++i) t[n][i] = uint16_t((t[n - 1][i] << 8) ^ t[0][t[n - 1][i] >> 8]);
  return t;
}
constexpr std::array<std::array<uint16_t, 256>, 8> kTables = make_tables();

uint16_t crc_tables(uint16_t c, const uint8_t *p, std::size_t n) {
  for (; n >= 8; n -= 8, p += 8) {
    c = uint16_t(kTables[7][(c >> 8) ^ p[0]] ^ kTables[6][(c & 0xFF) ^ p[1]] ^ kTables[5][p[2]] ^ kTables[4][p[3]] ^
                 kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^ kTables[0][p[7]]);
  }
  for (; n > 0; --n, ++p) c = uint16_t((c << 8) ^ kTables[0][((c >> 8) ^ *p) & 0xFF]);
  return c;
}

#if defined(__x86_64__)

// x^k mod P(x) for the folding constants.
constexpr uint64_t x_pow_mod(unsigned k) {
  uint32_t r = 1;
  for (unsigned i = 0; i < k; ++i) {
    r <<= 1;
    if (r & 0x10000) r ^= 0x10000 | kPoly;
  }
  return r;
}

// Message blocks of 16 bytes are 128-bit polynomials, first byte highest. The
// accumulator A stays congruent to the message so far: A * x^128 = A_hi *
// x^192 + A_lo * x^128, both reduced to 16-bit constants. Four accumulators
// take interleaved blocks (each moved on by x^512 per step, so the carry-less
// multiplies overlap) and then fold into one. The last A is an ordinary
// 16-byte message for the table form.
__attribute__((target("pclmul,ssse3"))) inline __m128i fold(__m128i a, __m128i k, __m128i b) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x11), _mm_clmulepi64_si128(a, k, 0x00)), b);
}

__attribute__((target("pclmul,ssse3"))) inline __m128i load_block(const uint8_t *p, __m128i swap) {
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), swap);
}

__attribute__((target("pclmul,ssse3"))) uint16_t crc_fold(const uint8_t *p, std::size_t n) {
  const __m128i swap = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i k128 = _mm_set_epi64x(int64_t(x_pow_mod(192)), int64_t(x_pow_mod(128)));
  const __m128i k512 = _mm_set_epi64x(int64_t(x_pow_mod(576)), int64_t(x_pow_mod(512)));
  uint8_t first[16];
  std::memcpy(first, p, 16);
  first[0] ^= 0xFF;  // the preset 0xFFFF acts on the first two message bytes
  first[1] ^= 0xFF;
  __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(first)), swap);
  std::size_t at = 16;
  if (n >= 128) {
    __m128i a1 = load_block(p + 16, swap), a2 = load_block(p + 32, swap), a3 = load_block(p + 48, swap);
    for (at = 64; at + 64 <= n; at += 64) {
      a = fold(a, k512, load_block(p + at, swap));
      a1 = fold(a1, k512, load_block(p + at + 16, swap));
      a2 = fold(a2, k512, load_block(p + at + 32, swap));
      a3 = fold(a3, k512, load_block(p + at + 48, swap));
    }
    a = fold(fold(fold(a, k128, a1), k128, a2), k128, a3);
  }
  for (; at + 16 <= n; at += 16) a = fold(a, k128, load_block(p + at, swap));
  uint8_t last[16];
  _mm_storeu_si128(reinterpret_cast<__m128i *>(last), _mm_shuffle_epi8(a, swap));
  return crc_tables(crc_tables(0, last, 16), p + at, n - at);
}

bool have_clmul() {
  static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  return yes;
}

#endif

}  // namespace

uint16_t chd_crc16_tables(const uint8_t *data, std::size_t length) {
  return crc_tables(0xFFFF, data, length);
}

uint16_t chd_crc16(const uint8_t *data, std::size_t length) {
#if defined(__x86_64__)
  if (length >= 64 && have_clmul()) return crc_fold(data, length);
#endif
  return crc_tables(0xFFFF, data, length);
}

}  // namespace PS1
