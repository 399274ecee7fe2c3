// Deflate hunks decode through a one-call decoder when the stream fills the
// hunk exactly, and through zlib's streaming inflate otherwise. On any stream,
// intact or damaged, the result must be what zlib's streaming inflate gives
// under the CHD rule: accepted exactly when it fills the hunk.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "media/chd_codecs.h"

namespace {

constexpr uint32_t kHunk = 4096;

std::vector<uint8_t> deflate_raw(const std::vector<uint8_t> &in, int level) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<uint8_t> out(deflateBound(&z, uLong(in.size())));
  z.next_in = const_cast<Bytef *>(in.data());
  z.avail_in = uInt(in.size());
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// zlib's own reading of a hunk: inflate into exactly kHunk bytes.
bool zlib_reference(const std::vector<uint8_t> &in, std::vector<uint8_t> *out) {
  out->assign(kHunk, 0);
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  z.next_in = const_cast<Bytef *>(in.data());
  z.avail_in = uInt(in.size());
  z.next_out = out->data();
  z.avail_out = kHunk;
  const int r = inflate(&z, Z_FINISH);
  const bool ok = (r == Z_STREAM_END || r == Z_OK || r == Z_BUF_ERROR) && z.total_out == kHunk;
  inflateEnd(&z);
  return ok;
}

// Data that compresses well, badly, and in between.
std::vector<uint8_t> content(std::mt19937 &rng, std::size_t n) {
  std::vector<uint8_t> v(n);
  const uint32_t kind = rng() % 3;
  for (std::size_t i = 0; i < n; ++i)
    v[i] = kind == 0 ? uint8_t(rng()) : kind == 1 ? uint8_t("abcab"[i % 5] + (rng() % 7 == 0)) : uint8_t(i / 64);
  return v;
}

TEST(ChdDeflate, AgreesWithStreamingInflateOnIntactAndDamagedStreams) {
  const uint32_t codecs[4] = {PS1::chd_tag("zlib"), 0, 0, 0};
  PS1::ChdCodecs codec;
  std::string error;
  ASSERT_TRUE(codec.Init(kHunk, codecs, &error)) << error;
  std::mt19937 rng(7);
  int accepted = 0, refused = 0;
  for (int round = 0; round < 1500; ++round) {
    // Exact, short and long streams, then damage: cut, trailing bytes, flipped bits.
    const std::size_t size = round % 3 == 0 ? kHunk : round % 3 == 1 ? kHunk - 1 - rng() % 100 : kHunk + 1 + rng() % 500;
    std::vector<uint8_t> stream = deflate_raw(content(rng, size), int(rng() % 10));
    switch (rng() % 5) {
      case 0: break;
      case 1: stream.resize(stream.size() - std::min<std::size_t>(stream.size() - 1, 1 + rng() % 4)); break;
      case 2: stream.insert(stream.end(), 1 + rng() % 16, uint8_t(rng())); break;
      default:
        for (int k = 0; k < 1 + int(rng() % 3); ++k) stream[rng() % stream.size()] ^= uint8_t(1u << (rng() % 8));
        break;
    }
    std::vector<uint8_t> want;
    const bool want_ok = zlib_reference(stream, &want);
    std::vector<uint8_t> got(kHunk, 0xEE);
    const bool got_ok = codec.Decompress(codecs[0], stream.data(), uint32_t(stream.size()), got.data(), &error);
    ASSERT_EQ(got_ok, want_ok) << "round " << round << ": " << error;
    if (want_ok) {
      ASSERT_EQ(got, want) << "round " << round;
      ++accepted;
    } else {
      EXPECT_NE(error.find("deflate"), std::string::npos) << error;
      ++refused;
    }
  }
  EXPECT_GT(accepted, 300);
  EXPECT_GT(refused, 300);
}

}  // namespace
