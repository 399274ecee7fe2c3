/*
 * Finds where the PCM lies in an audio file and returns only its path, offset and length; the
 * samples are left for the writer to read. A .wav name leads to a walk over the RIFF chunks with a
 * format check, while any other name is taken as raw PCM from byte 0.
 */
#include "tools/discwriter/audio_source.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "media/cue_sheet.h"
#include "tools/discwriter/disc_plan.h"

namespace discwriter {

namespace {

uint32_t le32(const uint8_t *p) {
  // Each byte is widened before shifting; a top byte of 0x80 or more would otherwise overflow a
  // signed int.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t *p) {
  return uint16_t(p[0] | p[1] << 8);
}

using File = std::unique_ptr<FILE, int (*)(FILE *)>;

// RIFF chunks: "fmt " must describe CD audio; "data" holds the samples.
AudioInput parse_wav(const std::string &path, uint64_t size) {
  File f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) throw DiscError(path + ": cannot be opened");
  uint8_t h[12];
  if (std::fread(h, 1, 12, f.get()) != 12 || std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0)
    throw DiscError(path + ": not a RIFF WAVE file");
  uint64_t pos = 12;
  bool have_fmt = false;
  while (pos + 8 <= size) {
    uint8_t c[8];
    if (std::fseek(f.get(), long(pos), SEEK_SET) != 0 || std::fread(c, 1, 8, f.get()) != 8) break;
    const uint64_t len = le32(c + 4);
    if (std::memcmp(c, "fmt ", 4) == 0) {
      uint8_t fmt[16];
      if (len < 16 || std::fread(fmt, 1, 16, f.get()) != 16) throw DiscError(path + ": truncated fmt chunk");
      const uint16_t format = le16(fmt), channels = le16(fmt + 2), bits = le16(fmt + 14);
      const uint32_t rate = le32(fmt + 4);
      if ((format != 1 && format != 0xFFFE) || channels != 2 || rate != 44100 || bits != 16)
        throw DiscError(path + ": CD audio must be 16-bit PCM, 2 channels, 44,100 Hz");
      have_fmt = true;
    } else if (std::memcmp(c, "data", 4) == 0) {
      // The walk stops at the data chunk, so the format has to be known by then.
      if (!have_fmt) throw DiscError(path + ": data chunk before the fmt chunk");
      // A length field larger than the file is cut to what exists: 1000 claimed at offset 44 of a
      // 500-byte file gives 456. The loop condition keeps the subtraction from wrapping.
      AudioInput in{path, pos + 8, std::min<uint64_t>(len, size - (pos + 8))};
      return in;
    }
    // Chunks are padded to even length, so one of 5 bytes moves the position by 14.
    pos += 8 + len + (len & 1);
  }
  throw DiscError(path + ": no data chunk");
}

}  // namespace

AudioInput open_audio(const std::string &path) {
  std::error_code ec;
  // The error_code overload does not throw on a file error, so the caller gets a DiscError like
  // the others.
  const uint64_t size = std::filesystem::file_size(path, ec);
  if (ec) throw DiscError(path + ": cannot be read");
  if (MorvathenV4::path_has_extension_ci(path, ".wav")) return parse_wav(path, size);
  return AudioInput{path, 0, size};
}

}  // namespace discwriter
