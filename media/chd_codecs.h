// Hunk decompressors of CHD version 5: "zlib", "zstd", "lzma", "huff", "flac"
// and the CD codecs "cdzl", "cdzs", "cdlz", "cdfl". One set of decoder
// contexts lives for the whole mount; decoding a hunk allocates nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace PS1 {

constexpr uint32_t chd_tag(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
         uint32_t(uint8_t(s[3]));
}

constexpr uint32_t kChdFrameBytes = 2448;  // 2,352-byte sector + 96 bytes of sub-code
constexpr uint32_t kChdSubcodeBytes = 96;

struct ChdDecoders;

class ChdCodecs {
 public:
  ChdCodecs();
  ~ChdCodecs();
  ChdCodecs(const ChdCodecs &) = delete;
  ChdCodecs &operator=(const ChdCodecs &) = delete;

  // Prepares decoders for the header's codec list; false names an unknown codec.
  bool Init(uint32_t hunk_bytes, const uint32_t compressors[4], std::string *error);
  // Decodes one compressed hunk into `dest` (hunk_bytes long).
  bool Decompress(uint32_t codec, const uint8_t *src, uint32_t length, uint8_t *dest, std::string *error);
  // CD frames whose sync and ECC were regenerated after a CD codec stripped them.
  uint64_t FramesRebuilt() const { return frames_rebuilt_; }

  static bool Known(uint32_t codec);
  static std::string Name(uint32_t codec);

 private:
  bool DecompressCd(uint32_t codec, const uint8_t *src, uint32_t length, uint8_t *dest, std::string *error);
  bool DecompressCdFlac(const uint8_t *src, uint32_t length, uint8_t *dest, std::string *error);

  uint32_t hunk_bytes_ = 0;
  std::unique_ptr<ChdDecoders> d_;
  std::vector<uint8_t> work_;  // sector and sub-code planes of a CD hunk
  uint64_t frames_rebuilt_ = 0;
};

}  // namespace PS1
