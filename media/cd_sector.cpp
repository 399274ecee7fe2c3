#include "media/cd_sector.h"

#include <array>
#include <cstring>

namespace {

struct Tables {
  std::array<uint32_t, 256> edc{};
  std::array<uint8_t, 256> gf_mul2{};  // x * alpha in GF(2^8), field polynomial 0x11D
  std::array<uint8_t, 256> gf_div3{};  // inverse of x -> x * (alpha + 1)
};

constexpr Tables make_tables() {
  Tables t;
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t e = i;
    for (int k = 0; k < 8; ++k) e = (e >> 1) ^ ((e & 1) ? 0xD8018001u : 0u);
    t.edc[i] = e;
    const uint32_t m = ((i << 1) ^ ((i & 0x80) ? 0x11Du : 0u)) & 0xFFu;
    t.gf_mul2[i] = uint8_t(m);
    t.gf_div3[i ^ m] = uint8_t(i);
  }
  return t;
}

constexpr Tables kTables = make_tables();

constexpr size_t kHeader = 0x0C;
constexpr size_t kParityP = 0x81C;
constexpr size_t kParityQ = 0x8C8;

// One RS(n, n-2) parity pass over the interleaved 16-bit words that start at
// the header. Each vector walks `terms` bytes with step `step` (wrapping over
// the whole area); its two parity bytes land at dst[v] and dst[v + vectors].
void parity_pass(const uint8_t *area, size_t vectors, size_t terms, size_t major_mult, size_t step,
                 uint8_t *dst) {
  const size_t size = vectors * terms;
  for (size_t v = 0; v < vectors; ++v) {
    size_t index = (v >> 1) * major_mult + (v & 1);
    uint8_t a = 0, b = 0;
    for (size_t t = 0; t < terms; ++t) {
      const uint8_t x = area[index];
      index += step;
      if (index >= size) index -= size;
      a = kTables.gf_mul2[a ^ x];
      b ^= x;
    }
    a = kTables.gf_div3[kTables.gf_mul2[a] ^ b];
    dst[v] = a;
    dst[v + vectors] = a ^ b;
  }
}

// P covers header to EDC pad (86 byte columns of 24), Q header to P (52 diagonals of 43).
void compute_parity(const uint8_t *sector, uint8_t out[276]) {
  uint8_t area[kParityQ - kHeader + 104];
  std::memcpy(area, sector + kHeader, kParityP - kHeader);
  if (sector[0x0F] == 2) std::memset(area, 0, 4);
  parity_pass(area, 86, 24, 2, 86, area + (kParityP - kHeader));
  parity_pass(area, 52, 43, 86, 88, area + (kParityQ - kHeader));
  std::memcpy(out, area + (kParityP - kHeader), 276);
}

void put_le32(uint8_t *p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

void write_subheader(uint8_t *sector, const uint8_t subheader[4], bool form2) {
  uint8_t sh[4] = {subheader[0], subheader[1], uint8_t(subheader[2]), subheader[3]};
  if (form2) sh[2] |= CD_SUBMODE_FORM2;
  else sh[2] &= uint8_t(~CD_SUBMODE_FORM2);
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

int cd_sector_has_sync(const uint8_t *sector) { return std::memcmp(sector, cd_sector_sync, 12) == 0; }

void cd_sector_write_sync_header(uint8_t *sector, uint32_t lba, uint8_t mode) {
  std::memcpy(sector, cd_sector_sync, 12);
  const uint32_t a = lba + CD_LEADIN_FRAMES;
  sector[12] = cd_to_bcd(a / 4500);
  sector[13] = cd_to_bcd((a / 75) % 60);
  sector[14] = cd_to_bcd(a % 75);
  sector[15] = mode;
}

void cd_sector_ecc_generate(uint8_t *sector) { compute_parity(sector, sector + kParityP); }

int cd_sector_ecc_verify(const uint8_t *sector) {
  uint8_t parity[276];
  compute_parity(sector, parity);
  return std::memcmp(parity, sector + kParityP, sizeof parity) == 0;
}

void cd_sector_build_mode1(uint8_t *sector, uint32_t lba, const uint8_t *user2048) {
  cd_sector_write_sync_header(sector, lba, 1);
  std::memcpy(sector + 0x10, user2048, CD_SECTOR_USER);
  put_le32(sector + 0x810, cd_edc_compute(sector, 0x810));
  std::memset(sector + 0x814, 0, 8);
  cd_sector_ecc_generate(sector);
}

void cd_sector_build_mode2_form1(uint8_t *sector, uint32_t lba, const uint8_t subheader[4],
                                 const uint8_t *user2048) {
  cd_sector_write_sync_header(sector, lba, 2);
  write_subheader(sector, subheader, false);
  std::memcpy(sector + 0x18, user2048, CD_SECTOR_USER);
  put_le32(sector + 0x818, cd_edc_compute(sector + 0x10, 0x808));
  cd_sector_ecc_generate(sector);
}

void cd_sector_build_mode2_form2(uint8_t *sector, uint32_t lba, const uint8_t subheader[4],
                                 const uint8_t *user2324) {
  cd_sector_write_sync_header(sector, lba, 2);
  write_subheader(sector, subheader, true);
  std::memcpy(sector + 0x18, user2324, CD_FORM2_USER);
  put_le32(sector + 0x92C, cd_edc_compute(sector + 0x10, 0x91C));
}

}  // extern "C"
