// Sector framing against public facts: the EDC's catalogue check value, BCD
// header times, and properties every correct Reed-Solomon parity has
// (linearity, zero codewords, the Form 1 header exclusion). chdman's
// acceptance of our ECC is checked with the CHD tests.
#include "media/cd_sector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// A seed gives the same bytes on every platform, since the C++ standard fixes the mt19937
// sequence, so a failure can be repeated.
std::vector<uint8_t> random_user(unsigned seed, std::size_t n = CD_SECTOR_USER) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto &b : v) b = uint8_t(rng());
  return v;
}

// Widens each byte before its shift: left as int, a byte of 0x80 or more shifted by 24 would reach
// the sign bit.
uint32_t le32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

TEST(CdSector, EdcMatchesCatalogueCheckValue) {
  // CRC-32/CD-ROM-EDC: poly 0x8001801B reflected, init 0, no xorout, check 0x6EC2EDC4.
  const char *msg = "123456789";
  EXPECT_EQ(cd_edc_compute(reinterpret_cast<const uint8_t *>(msg), 9), 0x6EC2EDC4u);
  EXPECT_EQ(cd_edc_compute(nullptr, 0), 0u);
}

TEST(CdSector, HeaderCarriesAbsoluteBcdTime) {
  // The expected time is LBA + 150 split at 75 frames a second, then written in BCD: 16 + 150 =
  // 166 is 2 s and 16 frames, so 0x02, 0x16. The last case, 449849 + 150 = 449999, is 99:59:74.
  struct Case {
    uint32_t lba;
    uint8_t m, s, f;
  } cases[] = {{0, 0x00, 0x02, 0x00},
               {16, 0x00, 0x02, 0x16},
               {74, 0x00, 0x02, 0x74},
               {4350, 0x01, 0x00, 0x00},
               {449849, 0x99, 0x59, 0x74}};
  for (const Case &c : cases) {
    uint8_t s[CD_SECTOR_RAW] = {};
    cd_sector_write_sync_header(s, c.lba, 2);
    EXPECT_TRUE(cd_sector_has_sync(s));
    EXPECT_EQ(s[0], 0x00);
    EXPECT_EQ(s[11], 0x00);
    for (int i = 1; i < 11; ++i) EXPECT_EQ(s[i], 0xFF);
    EXPECT_EQ(s[12], c.m) << c.lba;
    EXPECT_EQ(s[13], c.s) << c.lba;
    EXPECT_EQ(s[14], c.f) << c.lba;
    EXPECT_EQ(s[15], 2);
  }
}

TEST(CdSector, LayoutsPlaceDataEdcAndSubheader) {
  const std::vector<uint8_t> user = random_user(1, CD_FORM2_USER);
  const uint8_t sub[4] = {1, 2, 0x08, 0};
  // Left uninitialised, so the bytes checked below, the zero gap at 0x814 among them, have to be
  // written by the builders.
  uint8_t m1[CD_SECTOR_RAW], f1[CD_SECTOR_RAW], f2[CD_SECTOR_RAW];
  cd_sector_build_mode1(m1, 100, user.data());
  cd_sector_build_mode2_form1(f1, 100, sub, user.data());
  cd_sector_build_mode2_form2(f2, 100, sub, user.data());

  EXPECT_EQ(m1[15], 1);
  EXPECT_EQ(std::memcmp(m1 + 0x10, user.data(), 2048), 0);
  // Mode 1 counts the sync and header in its EDC: 16 + 2048 = 0x810 bytes.
  EXPECT_EQ(le32(m1 + 0x810), cd_edc_compute(m1, 0x810));
  for (int i = 0x814; i < 0x81C; ++i) EXPECT_EQ(m1[i], 0);

  EXPECT_EQ(f1[15], 2);
  EXPECT_EQ(std::memcmp(f1 + 0x10, sub, 4), 0);
  EXPECT_EQ(std::memcmp(f1 + 0x14, sub, 4), 0);
  EXPECT_EQ(std::memcmp(f1 + 0x18, user.data(), 2048), 0);
  // Form 1 starts its EDC at the subheader, so the LBA does not affect it: 8 + 2048 = 0x808 bytes.
  EXPECT_EQ(le32(f1 + 0x818), cd_edc_compute(f1 + 0x10, 0x808));

  // The caller's submode is 0x08, without the Form 2 bit, so the builder has to add it, and to
  // both subheader copies.
  EXPECT_EQ(f2[0x12] & CD_SUBMODE_FORM2, CD_SUBMODE_FORM2);
  EXPECT_EQ(f2[0x16], f2[0x12]);
  EXPECT_EQ(std::memcmp(f2 + 0x18, user.data(), CD_FORM2_USER), 0);
  EXPECT_EQ(le32(f2 + 0x92C), cd_edc_compute(f2 + 0x10, 0x91C));
}

TEST(CdSector, ParityOfAZeroForm1SectorIsZero) {
  // With the header counted as zero, an all-zero Form 1 sector is the zero codeword.
  const std::vector<uint8_t> zero(CD_SECTOR_USER, 0);
  const uint8_t sub[4] = {0, 0, 0, 0};
  uint8_t s[CD_SECTOR_RAW];
  cd_sector_build_mode2_form1(s, 1234, sub, zero.data());
  // Starts at the EDC, which is zero too for zero input. LBA 1234 makes the stored header nonzero,
  // so parity that took it in would fail here.
  for (int i = 0x818; i < CD_SECTOR_RAW; ++i) EXPECT_EQ(s[i], 0) << i;
}

TEST(CdSector, ParityIsLinearOverTheProtectedBytes) {
  // P and Q of a XOR b equal P and Q of a XOR those of b (a linear code).
  const uint8_t sub_a[4] = {1, 0, 0x08, 0}, sub_b[4] = {0, 3, 0x89, 0};
  uint8_t a[CD_SECTOR_RAW], b[CD_SECTOR_RAW], c[CD_SECTOR_RAW];
  const auto ua = random_user(2), ub = random_user(3);
  cd_sector_build_mode2_form1(a, 10, sub_a, ua.data());
  cd_sector_build_mode2_form1(b, 10, sub_b, ub.data());
  std::memcpy(c, a, CD_SECTOR_RAW);
  // The range includes the EDC at 0x818 and stops before the parity. c still holds the parity of
  // a, which cd_sector_ecc_generate has to replace.
  for (int i = 0x10; i < 0x81C; ++i) c[i] = a[i] ^ b[i];
  cd_sector_ecc_generate(c);
  for (int i = 0x81C; i < CD_SECTOR_RAW; ++i) EXPECT_EQ(c[i], uint8_t(a[i] ^ b[i])) << i;
}

TEST(CdSector, Form1ParityIgnoresTheHeaderMode1ParityCoversIt) {
  const auto u = random_user(4);
  const uint8_t sub[4] = {0, 0, 0x08, 0};
  uint8_t f1a[CD_SECTOR_RAW], f1b[CD_SECTOR_RAW], m1a[CD_SECTOR_RAW], m1b[CD_SECTOR_RAW];
  cd_sector_build_mode2_form1(f1a, 20, sub, u.data());
  cd_sector_build_mode2_form1(f1b, 21, sub, u.data());
  cd_sector_build_mode1(m1a, 20, u.data());
  cd_sector_build_mode1(m1b, 21, u.data());
  // LBAs 20 and 21 change the header's frame byte alone; 276 is 172 P plus 104 Q bytes.
  EXPECT_EQ(std::memcmp(f1a + 0x81C, f1b + 0x81C, 276), 0);
  EXPECT_NE(std::memcmp(m1a + 0x81C, m1b + 0x81C, 276), 0);
}

TEST(CdSector, VerifyDetectsAnyDamagedByte) {
  const auto u = random_user(5);
  uint8_t s[CD_SECTOR_RAW];
  cd_sector_build_mode1(s, 77, u.data());
  EXPECT_TRUE(cd_sector_ecc_verify(s));
  // The offsets sit mostly at region edges: a header byte, the first, an inner and the last user
  // byte, the last EDC byte, then the first and last bytes of P (0x81C, 0x8C7) and Q (0x8C8,
  // 0x92F).
  for (int at : {0x0C, 0x10, 0x400, 0x80F, 0x813, 0x81C, 0x8C7, 0x8C8, 0x92F}) {
    uint8_t t[CD_SECTOR_RAW];
    std::memcpy(t, s, sizeof t);
    t[at] ^= 0x40;
    EXPECT_FALSE(cd_sector_ecc_verify(t)) << at;
  }
}

}  // namespace

TEST(CdSector, EdcCheckFindsDamageInEachDataForm) {
  const std::vector<uint8_t> user = random_user(11, CD_FORM2_USER);
  const uint8_t form1_sub[4] = {1, 0, CD_SUBMODE_DATA, 0};
  const uint8_t form2_sub[4] = {1, 0, CD_SUBMODE_FORM2 | CD_SUBMODE_VIDEO, 0};
  struct Form {
    const char *name;
    std::vector<uint8_t> sector;
    std::size_t data;  // where the user data starts
  };
  std::vector<Form> forms = {{"mode 1", std::vector<uint8_t>(CD_SECTOR_RAW), 0x10},
                             {"form 1", std::vector<uint8_t>(CD_SECTOR_RAW), 0x18},
                             {"form 2", std::vector<uint8_t>(CD_SECTOR_RAW), 0x18}};
  cd_sector_build_mode1(forms[0].sector.data(), 300, user.data());
  cd_sector_build_mode2_form1(forms[1].sector.data(), 300, form1_sub, user.data());
  cd_sector_build_mode2_form2(forms[2].sector.data(), 300, form2_sub, user.data());
  for (Form &f : forms) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(cd_sector_edc_ok(f.sector.data()), 1);
    // One flipped bit always changes a CRC. f is a reference, so the damage stays in forms for the
    // check after the loop.
    f.sector[f.data + 1000] ^= 0x04;
    EXPECT_EQ(cd_sector_edc_ok(f.sector.data()), 0);
  }
  // Form 2 may leave its EDC out (0); audio has no sync and nothing to check.
  std::memset(&forms[2].sector[0x92C], 0, 4);
  // forms[2] is still damaged from the loop, so 1 here shows that the zero field itself turns the
  // comparison off.
  EXPECT_EQ(cd_sector_edc_ok(forms[2].sector.data()), 1);
  const std::vector<uint8_t> audio = random_user(12, CD_SECTOR_RAW);
  EXPECT_EQ(cd_sector_edc_ok(audio.data()), 1);
}
