// CRC-32 and SHA-256 against published check values, zlib's CRC-32 and the
// system's sha256sum, whole and fed in pieces split at awkward boundaries.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "util/crc32.h"
#include "util/psx_sha256.h"

namespace {

// Writes the high four bits first, so 0x4A gives "4a". The digits are lower case because the
// results are compared as text with sha256sum's output.
std::string hex(const uint8_t *d, size_t n) {
  static const char *digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += digits[d[i] >> 4], s += digits[d[i] & 15];
  return s;
}

std::string sha_hex(const std::string &msg) {
  uint8_t out[32];
  psx_sha256_compute(msg.data(), msg.size(), out);
  return hex(out, 32);
}

// A fixed seed gives the same bytes on every run, so a failing size or split can be repeated.
std::vector<uint8_t> random_bytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto &b : v) b = uint8_t(rng());
  return v;
}

std::string sha256sum_tool(const std::vector<uint8_t> &data) {
  // This must be a writable array: mkstemp replaces the X's in place, and the command and the
  // removal below use the resulting name.
  char path[] = "/tmp/morv_sha_XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  FILE *f = fdopen(fd, "wb");
  // The empty case skips the write, since the vector's data pointer may be null, and leaves a
  // zero-length file to hash.
  if (!data.empty()) fwrite(data.data(), 1, data.size(), f);
  // Closing flushes the buffered bytes; the tool must not start earlier, or it could hash a
  // shortened file.
  fclose(f);
  std::string cmd = std::string("sha256sum ") + path;
  FILE *p = popen(cmd.c_str(), "r");
  char buf[128] = {};
  EXPECT_NE(fgets(buf, sizeof buf, p), nullptr);
  pclose(p);
  std::remove(path);
  // The tool prints 64 hex digits and then the file name, so the cut keeps the digest alone.
  return std::string(buf, 64);
}

TEST(Crc32, PublishedCheckValues) {
  EXPECT_EQ(crc32_compute("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(crc32_compute("", 0), 0u);
  EXPECT_EQ(crc32_compute("The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
  // An update with no bytes returns the running value untouched, which shows that the final
  // inversion is not part of it.
  EXPECT_EQ(crc32_update(0x12345678u, "", 0), 0x12345678u);
}

TEST(Crc32, MatchesZlibOnRandomBuffers) {
  for (size_t n : {1u, 7u, 8u, 9u, 63u, 4096u, 100003u}) {
    const auto data = random_bytes(n, unsigned(n));
    // The leading colons select zlib's function, which starts from 0 and inverts internally,
    // unlike crc32_update, whose callers pass all ones and invert the result themselves.
    EXPECT_EQ(crc32_compute(data.data(), n), uint32_t(::crc32(0, data.data(), uInt(n)))) << n;
  }
}

TEST(Crc32, IncrementalAtEveryBoundary) {
  const auto data = random_bytes(67, 5);
  const uint32_t whole = crc32_compute(data.data(), data.size());
  // Every split point, and an unaligned start for the second piece.
  for (size_t a = 0; a <= data.size(); ++a) {
    uint32_t r = crc32_update(0xFFFFFFFFu, data.data(), a);
    r = crc32_update(r, data.data() + a, data.size() - a);
    ASSERT_EQ(~r, whole) << "split at " << a;
  }
  // Three pieces of lengths 1..9.
  for (size_t a = 1; a < 10; ++a)
    for (size_t b = 1; b < 10; ++b) {
      // The first two pieces take at most 18 of the 67 bytes, so the third length cannot wrap
      // below zero.
      uint32_t r = crc32_update(0xFFFFFFFFu, data.data(), a);
      r = crc32_update(r, data.data() + a, b);
      r = crc32_update(r, data.data() + a + b, data.size() - a - b);
      ASSERT_EQ(~r, whole) << a << "," << b;
    }
}

TEST(Sha256, PublishedVectors) {
  EXPECT_EQ(sha_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // This message is 56 bytes long: with the marker byte and the 8-byte length it needs 65, one
  // more than a block, so padding spills into a second block.
  EXPECT_EQ(sha_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(sha_hex("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu"),
            "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
  // A million bytes fill exactly 15625 blocks of 64, leaving the padding a block of its own.
  EXPECT_EQ(sha_hex(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256, MatchesSha256sumAroundPaddingSizes) {
  // 55 bytes plus 9 of padding fill one block exactly and 56 need a second; 119 and 120 repeat
  // that edge one block later.
  for (size_t n : {0u, 1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 100000u}) {
    const auto data = random_bytes(n, unsigned(n + 17));
    uint8_t out[32];
    psx_sha256_compute(data.data(), n, out);
    EXPECT_EQ(hex(out, 32), sha256sum_tool(data)) << n;
  }
}

TEST(Sha256, IncrementalStraddlingBlocks) {
  const auto data = random_bytes(200, 9);
  uint8_t whole[32];
  psx_sha256_compute(data.data(), data.size(), whole);
  for (size_t a = 0; a <= data.size(); ++a)
    for (size_t b : {size_t(0), size_t(1), size_t(9), size_t(63), size_t(64), size_t(65)}) {
      // Without this skip the third length would wrap: a = 200 with b = 1 gives 200 - 201 in an
      // unsigned type.
      if (a + b > data.size()) continue;
      // Each split gets a fresh context, initialised before the updates and finished once. With a
      // = 1, b = 63 completes a block exactly and b = 64 leaves one byte over to carry into the
      // third update.
      PsxSha256Ctx ctx;
      psx_sha256_init(&ctx);
      psx_sha256_update(&ctx, data.data(), a);
      psx_sha256_update(&ctx, data.data() + a, b);
      psx_sha256_update(&ctx, data.data() + a + b, data.size() - a - b);
      uint8_t out[32];
      psx_sha256_final(&ctx, out);
      ASSERT_EQ(hex(out, 32), hex(whole, 32)) << a << "," << b;
    }
}

}  // namespace
