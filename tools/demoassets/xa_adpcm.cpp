/*
 * Cuts the samples into sector-sized pieces, encodes each into sound groups and wraps them in
 * records, with silent filler records between. The decoding histories live in the file-level loop
 * and pass by reference through every sector, so sectors must be encoded in playing order.
 */
#include "tools/demoassets/xa_adpcm.h"

#include <cstring>

#include "tools/demoassets/adpcm_unit.h"

namespace demoassets {
namespace {

constexpr uint8_t kSubAudio = 0x64;  // audio, Form 2, real-time
constexpr uint8_t kSubEnd = 0x81;    // end of file, end of record

void put_record(std::vector<uint8_t> &out, uint8_t file, uint8_t channel, uint8_t submode, uint8_t coding,
                const uint8_t *groups) {
  const size_t at = out.size();
  out.resize(at + kXaRecordBytes, 0);
  uint8_t *r = &out[at];
  for (int copy = 0; copy < 2; ++copy) {
    r[4 * copy + 0] = file;
    r[4 * copy + 1] = channel;
    r[4 * copy + 2] = submode;
    r[4 * copy + 3] = coding;
  }
  // Null groups leave the zero fill in place: filter 0, range 0 and zero nibbles, which decode to
  // silence. The bytes after the groups stay zero either way.
  if (groups) std::memcpy(r + 8, groups, kXaGroupBytes);
}

}  // namespace

uint8_t xa_coding(XaFormat format) {
  return uint8_t((format.stereo ? 0x01 : 0) | (format.half_rate ? 0x04 : 0));
}

std::vector<uint8_t> xa_encode_groups(const int16_t *pcm, bool stereo, XaHistory &left, XaHistory &right) {
  std::vector<uint8_t> out(kXaGroupBytes, 0);
  int16_t unit_pcm[kAdpcmUnitSamples];
  for (int g = 0; g < 18; ++g) {
    uint8_t *group = &out[size_t(128 * g)];
    for (int u = 0; u < 8; ++u) {
      const int channel = stereo ? u & 1 : 0;
      // Stereo: units 2k and 2k + 1 hold the same 28 frames of the two channels.
      const int first = stereo ? (g * 4 + u / 2) * kAdpcmUnitSamples : (g * 8 + u) * kAdpcmUnitSamples;
      for (int j = 0; j < kAdpcmUnitSamples; ++j)
        unit_pcm[j] = stereo ? pcm[2 * (first + j) + channel] : pcm[first + j];
      // Each channel predicts from its own samples, so interleaved units must not share a history.
      XaHistory &h = channel ? right : left;
      const AdpcmUnit unit = adpcm_encode_unit(unit_pcm, 4, h.old, h.older);
      const uint8_t param = uint8_t(unit.filter << 4 | unit.range);
      group[4 + u] = param;
      group[u < 4 ? u : 8 + u] = param;  // the copies at 0-3 and 12-15
      // The units are interleaved byte by byte: sample 3 of unit 5 goes to the high nibble of byte
      // 16 + 12 + 2 = 30.
      for (int j = 0; j < kAdpcmUnitSamples; ++j)
        group[16 + 4 * j + u / 2] |= uint8_t((unit.nibbles[size_t(j)] & 15) << ((u & 1) * 4));
    }
  }
  return out;
}

std::vector<uint8_t> xa_file(const std::vector<int16_t> &pcm, uint8_t file, int stride, XaFormat format) {
  std::vector<int16_t> padded = pcm;
  // Without this, empty input would give no sectors and so no record to carry the end marks; it
  // becomes one silent sector instead.
  if (padded.empty()) padded.resize(kXaSectorSamples, 0);
  while (padded.size() % kXaSectorSamples) padded.push_back(0);
  const size_t sectors = padded.size() / kXaSectorSamples;
  const uint8_t coding = xa_coding(format);
  std::vector<uint8_t> out;
  out.reserve(sectors * size_t(stride) * kXaRecordBytes);
  XaHistory left, right;
  for (size_t s = 0; s < sectors; ++s) {
    const std::vector<uint8_t> groups = xa_encode_groups(&padded[s * kXaSectorSamples], format.stereo, left, right);
    const bool last = s + 1 == sectors;
    // The end bits are added to the audio bits, giving 0xE5 on the last sector. The filler records
    // after it do not carry them.
    put_record(out, file, 0, uint8_t(kSubAudio | (last ? kSubEnd : 0)), coding, groups.data());
    for (int c = 1; c < stride; ++c) put_record(out, file, uint8_t(c), kSubAudio, coding, nullptr);
  }
  return out;
}

}  // namespace demoassets
