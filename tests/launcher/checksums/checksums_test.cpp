// The launcher's checksum helpers against published test vectors.
#include "launcher/launcher_checksums.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string hex(const uint8_t *d, size_t n) {
  static const char k[] = "0123456789abcdef";
  std::string s;
  // The high four bits come first, so each byte gives two digits in reading order and n bytes give
  // 2n characters.
  for (size_t i = 0; i < n; i++) s += {k[d[i] >> 4], k[d[i] & 15]};
  return s;
}

TEST(LauncherChecksums, PublishedVectors) {
  // The last text is 56 bytes: with the SHA padding's end byte and 8-byte length it comes to 65,
  // one more than a 64-byte block, so the padding spills into a second block. The empty text
  // hashes nothing but padding.
  struct Case {
    std::string text;
    uint32_t crc;
    const char *sha1, *sha256;
  } cases[] = {
      {"", 0, "da39a3ee5e6b4b0d3255bfef95601890afd80709",
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"123456789", 0xCBF43926u, "f7c3bc1d808e04732adf679965ccc34ca7ae3441",
       "15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225"},
      {"abc", 0x352441C2u, "a9993e364706816aba3e25717850c26c9cd0d89d",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 0x171A3F5Fu,
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1", "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(pelmoraui_crc32_compute(c.text.data(), c.text.size()), c.crc) << c.text;
    uint8_t d1[20], d2[32];
    pelmoraui_sha1_compute(c.text.data(), c.text.size(), d1);
    pelmoraui_sha256_compute(c.text.data(), c.text.size(), d2);
    char text[41];
    // Fills the buffer with a non-zero value so that the check of text[40] proves
    // pelmoraui_sha1_hex wrote the terminator itself.
    std::memset(text, 'x', sizeof text);
    pelmoraui_sha1_hex(d1, text);
    EXPECT_EQ(std::string(text), c.sha1) << c.text;
    EXPECT_EQ(text[40], '\0');
    EXPECT_EQ(hex(d2, 32), c.sha256) << c.text;
  }
}

TEST(LauncherChecksums, MillionAsAcrossManyBlocks) {
  // 1000000 is exactly 15625 blocks of 64 bytes, so the padding takes a block of its own.
  const std::string a(1000000, 'a');
  uint8_t d1[20], d2[32];
  pelmoraui_sha1_compute(a.data(), a.size(), d1);
  pelmoraui_sha256_compute(a.data(), a.size(), d2);
  EXPECT_EQ(hex(d1, 20), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
  EXPECT_EQ(hex(d2, 32), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
