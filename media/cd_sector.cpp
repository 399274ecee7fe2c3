#include "media/cd_sector.h"

#include <array>
#include <cstring>

namespace {

struct Tables {
  std::array<uint32_t, 256> edc{};
  std::array<uint8_t, 256> gf_div3{};  // inverse of x -> x * (alpha + 1) in GF(2^8), polynomial 0x11D
};

constexpr Tables make_tables() {
  Tables t;
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t e = i;
    for (int k = 0; k < 8; ++k) e = (e >> 1) ^ ((e & 1) ? 0xD8018001u : 0u);
    t.edc[i] = e;
    const uint32_t m = ((i << 1) ^ ((i & 0x80) ? 0x11Du : 0u)) & 0xFFu;
    t.gf_div3[i ^ m] = uint8_t(i);
  }
  return t;
}

constexpr Tables kTables = make_tables();

constexpr size_t kHeader = 0x0C;
constexpr size_t kParityP = 0x81C;
constexpr size_t kParityQ = 0x8C8;
constexpr size_t kPCols = 86, kPRows = 24;  // P: 86 byte columns of 24 rows, row stride 86
constexpr size_t kQCols = 52, kQRows = 43;  // Q: 52 diagonals of 43 bytes, step 88 modulo 2,236
constexpr size_t kQArea = kPCols * kPRows + 2 * kPCols;

// The header-to-P area is 26 rows of 43 16-bit words. Term t of the Q
// diagonal pair k (codewords 2k and 2k + 1) is word t of row (k + t) mod 26.
constexpr size_t kRowWords = kPCols / 2, kRows = kQArea / kPCols;

// Sixteen GF(2^8) bytes at a time (GCC/Clang vector extensions).
typedef uint8_t v16 __attribute__((vector_size(16)));

inline v16 load16(const uint8_t *p) {
  v16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

typedef int8_t v16s __attribute__((vector_size(16)));

// x * alpha in every lane: shift left, and reduce where the top bit fell out
// (a signed compare makes that lane's mask).
inline v16 gf_mul2(v16 x) {
  return (x + x) ^ (reinterpret_cast<v16>(reinterpret_cast<v16s>(x) < 0) & 0x1D);
}

// RS(n, n-2) parity of `cols` codewords laid out as rows (byte v of row t is
// term t of codeword v; rows are `stride` bytes apart and readable to 16 x NV
// bytes), all codewords at once; the parity pair lands at dst[v] and dst[v + cols].
template <size_t NV>
void parity_rows(const uint8_t *rows, size_t stride, size_t nrows, size_t cols, uint8_t *dst) {
  v16 a[NV] = {}, b[NV] = {};
  for (size_t t = 0; t < nrows; ++t)
#pragma GCC unroll 8
    for (size_t k = 0; k < NV; ++k) {
      const v16 x = load16(rows + t * stride + 16 * k);
      a[k] = gf_mul2(a[k] ^ x);
      b[k] ^= x;
    }
  uint8_t av[16 * NV], bv[16 * NV];
  for (size_t k = 0; k < NV; ++k) {
    const v16 m = gf_mul2(a[k]);
    std::memcpy(av + 16 * k, &m, 16);
    std::memcpy(bv + 16 * k, &b[k], 16);
  }
  for (size_t v = 0; v < cols; ++v) {
    const uint8_t p = kTables.gf_div3[av[v] ^ bv[v]];
    dst[v] = p;
    dst[v + cols] = uint8_t(p ^ bv[v]);
  }
}

// P covers header to EDC pad, Q header to P; a Mode 2 header counts as zero.
void compute_parity(const uint8_t *sector, uint8_t out[276]) {
  constexpr size_t kPBytes = kParityP - kHeader;
  uint8_t area[kQArea + 16] = {};
  std::memcpy(area, sector + kHeader, kPBytes);
  if (sector[0x0F] == 2) std::memset(area, 0, 4);
  parity_rows<6>(area, kPCols, kPRows, kPCols, area + kPBytes);
  // The rows twice over, so a diagonal reads down without wrapping.
  uint16_t words[2 * kQArea / 2];
  std::memcpy(words, area, kQArea);
  std::memcpy(words + kQArea / 2, area, kQArea);
  uint16_t q_rows[kQRows][32] = {};
  for (size_t t = 0; t < kQRows; ++t) {
    const uint16_t *column = words + (t % kRows) * kRowWords + t;
#pragma GCC unroll 26
    for (size_t k = 0; k < kRows; ++k) q_rows[t][k] = column[k * kRowWords];
  }
  std::memcpy(out, area + kPBytes, 172);
  parity_rows<4>(reinterpret_cast<const uint8_t *>(&q_rows[0][0]), 64, kQRows, kQCols, out + 172);
}

void put_le32(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

void write_subheader(uint8_t *sector, const uint8_t subheader[4], bool form2) {
  uint8_t sh[4] = {subheader[0], subheader[1], uint8_t(subheader[2]), subheader[3]};
  if (form2)
    sh[2] |= CD_SUBMODE_FORM2;
  else
    sh[2] &= uint8_t(~CD_SUBMODE_FORM2);
  std::memcpy(sector + 0x10, sh, 4);
  std::memcpy(sector + 0x14, sh, 4);
}

}  // namespace

extern "C" {

const uint8_t cd_sector_sync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

uint32_t cd_edc_compute(const uint8_t *data, size_t length) {
  uint32_t crc = 0;
  for (size_t i = 0; i < length; ++i) crc = (crc >> 8) ^ kTables.edc[(crc ^ data[i]) & 0xFFu];
  return crc;
}

int cd_sector_has_sync(const uint8_t *sector) {
  return std::memcmp(sector, cd_sector_sync, 12) == 0;
}

void cd_sector_write_sync_header(uint8_t *sector, uint32_t lba, uint8_t mode) {
  std::memcpy(sector, cd_sector_sync, 12);
  const uint32_t a = lba + CD_LEADIN_FRAMES;
  sector[12] = cd_to_bcd(a / 4500);
  sector[13] = cd_to_bcd((a / 75) % 60);
  sector[14] = cd_to_bcd(a % 75);
  sector[15] = mode;
}

void cd_sector_ecc_generate(uint8_t *sector) {
  compute_parity(sector, sector + kParityP);
}

int cd_sector_ecc_verify(const uint8_t *sector) {
  uint8_t parity[276];
  compute_parity(sector, parity);
  return std::memcmp(parity, sector + kParityP, sizeof parity) == 0;
}

int cd_sector_edc_ok(const uint8_t *sector) {
  if (!cd_sector_has_sync(sector)) return 1;
  const auto le32 = [sector](size_t at) {
    return uint32_t(sector[at]) | uint32_t(sector[at + 1]) << 8 | uint32_t(sector[at + 2]) << 16 |
           uint32_t(sector[at + 3]) << 24;
  };
  if (sector[15] == 1) return cd_edc_compute(sector, 0x810) == le32(0x810);
  if (sector[15] != 2) return 1;
  if (sector[0x12] & CD_SUBMODE_FORM2) return le32(0x92C) == 0 || cd_edc_compute(sector + 0x10, 0x91C) == le32(0x92C);
  return cd_edc_compute(sector + 0x10, 0x808) == le32(0x818);
}

void cd_sector_build_mode1(uint8_t *sector, uint32_t lba, const uint8_t *user2048) {
  cd_sector_write_sync_header(sector, lba, 1);
  std::memcpy(sector + 0x10, user2048, CD_SECTOR_USER);
  put_le32(sector + 0x810, cd_edc_compute(sector, 0x810));
  std::memset(sector + 0x814, 0, 8);
  cd_sector_ecc_generate(sector);
}

void cd_sector_build_mode2_form1(uint8_t *sector, uint32_t lba, const uint8_t subheader[4], const uint8_t *user2048) {
  cd_sector_write_sync_header(sector, lba, 2);
  write_subheader(sector, subheader, false);
  std::memcpy(sector + 0x18, user2048, CD_SECTOR_USER);
  put_le32(sector + 0x818, cd_edc_compute(sector + 0x10, 0x808));
  cd_sector_ecc_generate(sector);
}

void cd_sector_build_mode2_form2(uint8_t *sector, uint32_t lba, const uint8_t subheader[4], const uint8_t *user2324) {
  cd_sector_write_sync_header(sector, lba, 2);
  write_subheader(sector, subheader, true);
  std::memcpy(sector + 0x18, user2324, CD_FORM2_USER);
  put_le32(sector + 0x92C, cd_edc_compute(sector + 0x10, 0x91C));
}

}  // extern "C"
