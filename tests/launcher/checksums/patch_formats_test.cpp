// IPS, IPS32 and BPS patches built byte by byte (CRCs from zlib), their
// edge cases, and the cap on the patched size.
#include "launcher/ips_patch.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes text(const std::string &s) {
  return Bytes(s.begin(), s.end());
}

void be(Bytes &b, uint32_t v, int n) {
  for (int i = n - 1; i >= 0; i--) b.push_back(uint8_t(v >> (8 * i)));
}

void le32(Bytes &b, uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i)));
}

uint32_t zcrc(const Bytes &b, size_t n) {
  return uint32_t(crc32(0, b.data(), uInt(n)));
}

void bps_num(Bytes &b, uint64_t v) {
  for (;;) {
    const uint8_t x = v & 0x7F;
    v >>= 7;
    if (!v) {
      b.push_back(0x80 | x);
      return;
    }
    b.push_back(x);
    v--;
  }
}

Bytes bps_footer(Bytes p, const Bytes &src, const Bytes &dst) {
  le32(p, zcrc(src, src.size()));
  le32(p, zcrc(dst, dst.size()));
  le32(p, zcrc(p, p.size()));
  return p;
}

struct Applied {
  int ok = 0;
  Bytes out;
};

Applied patched(const Bytes &src, const Bytes &patch) {
  uint8_t *out = reinterpret_cast<uint8_t *>(1);
  size_t len = 12345;
  Applied a;
  a.ok = rom_patch_apply(src.empty() ? nullptr : src.data(), src.size(), patch.data(), patch.size(), &out, &len);
  if (a.ok) {
    a.out.assign(out, out + len);
    std::free(out);
  } else {
    EXPECT_EQ(out, reinterpret_cast<uint8_t *>(1));  // untouched on failure
    EXPECT_EQ(len, 12345u);
  }
  return a;
}

TEST(PatchFormats, DetectionByHeader) {
  struct Case {
    std::string bytes;
    int format;
  } cases[] = {{"PAT", 0}, {"PATC", 0}, {"PATCH", 1}, {"IPS32", 2}, {"BPS1", 3}, {"BPS1xx", 3}, {"UPS1", 0}, {"XXXXXX", 0}};
  for (const Case &c : cases) {
    const Bytes b = text(c.bytes);
    EXPECT_EQ(ips_detect_format(b.data(), b.size()), c.format) << c.bytes;
  }
  EXPECT_EQ(ips_detect_format(nullptr, 10), 0);
}

TEST(PatchFormats, IpsRecordsRunsAndGrowth) {
  const Bytes src(16, 0x11);
  Bytes empty = text("PATCHEOF");
  EXPECT_EQ(patched(Bytes(10, 7), empty).out, Bytes(10, 7));

  Bytes grow = text("PATCH");
  be(grow, 0x20, 3);
  be(grow, 4, 2);
  for (uint8_t v : {1, 2, 3, 4}) grow.push_back(v);
  for (char c : std::string("EOF")) grow.push_back(uint8_t(c));
  const Applied g = patched(src, grow);
  ASSERT_TRUE(g.ok);
  ASSERT_EQ(g.out.size(), 36u);
  for (int i = 16; i < 32; i++) EXPECT_EQ(g.out[i], 0) << i;
  EXPECT_EQ(g.out[32], 1);
  EXPECT_EQ(g.out[35], 4);

  Bytes run = text("PATCH");
  be(run, 2, 3);
  be(run, 0, 2);
  be(run, 8, 2);
  run.push_back(0xFF);  // no "EOF": still applies
  const Applied r = patched(src, run);
  ASSERT_TRUE(r.ok);
  for (int i = 0; i < 16; i++) EXPECT_EQ(r.out[i], i >= 2 && i <= 9 ? 0xFF : 0x11) << i;
}

TEST(PatchFormats, Ips32UsesWideOffsetsAndIsCapped) {
  const Bytes src(8, 0);
  Bytes p = text("IPS32");
  be(p, 0x01000000, 4);  // beyond the 3-byte range
  be(p, 1, 2);
  p.push_back(0xAB);
  for (char c : std::string("EEOF")) p.push_back(uint8_t(c));
  const Applied a = patched(src, p);
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.out.size(), 0x01000001u);
  EXPECT_EQ(a.out.back(), 0xAB);

  // An offset near 4 GiB would force a 4 GiB buffer: refused.
  Bytes huge = text("IPS32");
  be(huge, 0xFFFFFF00u, 4);
  be(huge, 1, 2);
  huge.push_back(1);
  for (char c : std::string("EEOF")) huge.push_back(uint8_t(c));
  EXPECT_FALSE(patched(src, huge).ok);
  // One byte past the largest medium is refused too.
  Bytes edge = text("IPS32");
  be(edge, uint32_t(ROM_PATCH_MAX_RESULT), 4);
  be(edge, 1, 2);
  edge.push_back(9);
  EXPECT_FALSE(patched(src, edge).ok);
}

TEST(PatchFormats, BrokenIpsIsRefused) {
  Bytes data_past_end = text("PATCH");
  be(data_past_end, 0, 3);
  be(data_past_end, 10, 2);
  data_past_end.push_back(1);
  EXPECT_FALSE(patched(Bytes(4, 0), data_past_end).ok);
  EXPECT_FALSE(patched(Bytes(4, 0), text("PATCH")).ok);     // not longer than 5 bytes
  EXPECT_FALSE(patched(Bytes(4, 0), text("PATCHEO")).ok);   // shorter than 8
  EXPECT_FALSE(patched(Bytes(4, 0), text("NOPE!EOF")).ok);  // unknown header
}

TEST(PatchFormats, BpsAllFourActions) {
  const Bytes src = text("Hello, world! Hello!");
  const Bytes want = text("Hello, brave world! world!!!");
  Bytes p = text("BPS1");
  bps_num(p, src.size());
  bps_num(p, want.size());
  bps_num(p, 0);
  bps_num(p, (7 - 1) << 2 | 0);  // source read "Hello, "
  bps_num(p, (6 - 1) << 2 | 1);  // target read "brave "
  for (char c : std::string("brave ")) p.push_back(uint8_t(c));
  bps_num(p, (6 - 1) << 2 | 2);  // source copy "world!" from 7
  bps_num(p, 7u << 1);
  bps_num(p, (7 - 1) << 2 | 3);  // target copy " world!" from 12
  bps_num(p, 12u << 1);
  bps_num(p, (2 - 1) << 2 | 3);  // target copy "!!" from 26 (overlapping the output)
  bps_num(p, (25 - 19) << 1);
  const Applied a = patched(src, bps_footer(p, src, want));
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(std::string(a.out.begin(), a.out.end()), "Hello, brave world! world!!!");
}

TEST(PatchFormats, BpsRefusals) {
  const Bytes src = text("abcd"), want = text("abcd");
  Bytes p = text("BPS1");
  bps_num(p, 4);
  bps_num(p, 4);
  bps_num(p, 0);
  bps_num(p, (4 - 1) << 2 | 0);
  EXPECT_TRUE(patched(src, bps_footer(p, src, want)).ok);
  EXPECT_FALSE(patched(text("abce"), bps_footer(p, src, want)).ok);  // source CRC differs
  Bytes bad = bps_footer(p, src, want);
  bad[5] ^= 1;  // patch CRC no longer matches
  EXPECT_FALSE(patched(src, bad).ok);

  // A target copy of the byte being written (distance 0 at the output position).
  Bytes self = text("BPS1");
  bps_num(self, 4);
  bps_num(self, 2);
  bps_num(self, 0);
  bps_num(self, (1 - 1) << 2 | 1);
  self.push_back('x');
  bps_num(self, (1 - 1) << 2 | 3);
  bps_num(self, 1u << 1);  // cursor 1 = the output position
  EXPECT_FALSE(patched(src, bps_footer(self, src, text("xx"))).ok);

  // A target larger than the largest medium.
  Bytes big = text("BPS1");
  bps_num(big, 4);
  bps_num(big, uint64_t(ROM_PATCH_MAX_RESULT) + 1);
  bps_num(big, 0);
  EXPECT_FALSE(patched(src, bps_footer(big, src, want)).ok);
}

}  // namespace
