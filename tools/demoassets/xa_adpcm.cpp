#include "tools/demoassets/xa_adpcm.h"

#include <cstring>

#include "tools/demoassets/adpcm_unit.h"

namespace demoassets {
namespace {

constexpr uint8_t kSubAudio = 0x64;  // audio, Form 2, real-time
constexpr uint8_t kSubEnd = 0x81;    // end of file, end of record
constexpr uint8_t kCodingMono378 = 0x00;

void put_record(std::vector<uint8_t> &out, uint8_t file, uint8_t channel, uint8_t submode, const uint8_t *groups) {
  const size_t at = out.size();
  out.resize(at + kXaRecordBytes, 0);
  uint8_t *r = &out[at];
  for (int copy = 0; copy < 2; ++copy) {
    r[4 * copy + 0] = file;
    r[4 * copy + 1] = channel;
    r[4 * copy + 2] = submode;
    r[4 * copy + 3] = kCodingMono378;
  }
  if (groups) std::memcpy(r + 8, groups, kXaGroupBytes);
}

}  // namespace

std::vector<uint8_t> xa_encode_mono_groups(const int16_t *pcm, int &old, int &older) {
  std::vector<uint8_t> out(kXaGroupBytes, 0);
  for (int g = 0; g < 18; ++g) {
    uint8_t *group = &out[size_t(128 * g)];
    for (int u = 0; u < 8; ++u) {
      const AdpcmUnit unit = adpcm_encode_unit(pcm + (g * 8 + u) * kAdpcmUnitSamples, 4, old, older);
      const uint8_t param = uint8_t(unit.filter << 4 | unit.range);
      group[4 + u] = param;
      group[u < 4 ? u : 8 + u] = param;  // the copies at 0-3 and 12-15
      for (int j = 0; j < kAdpcmUnitSamples; ++j)
        group[16 + 4 * j + u / 2] |= uint8_t((unit.nibbles[size_t(j)] & 15) << ((u & 1) * 4));
    }
  }
  return out;
}

std::vector<uint8_t> xa_mono_file(const std::vector<int16_t> &pcm, uint8_t file, int stride) {
  std::vector<int16_t> padded = pcm;
  if (padded.empty()) padded.resize(kXaSectorSamples, 0);
  while (padded.size() % kXaSectorSamples) padded.push_back(0);
  const size_t sectors = padded.size() / kXaSectorSamples;
  std::vector<uint8_t> out;
  out.reserve(sectors * size_t(stride) * kXaRecordBytes);
  int old = 0, older = 0;
  for (size_t s = 0; s < sectors; ++s) {
    const std::vector<uint8_t> groups = xa_encode_mono_groups(&padded[s * kXaSectorSamples], old, older);
    const bool last = s + 1 == sectors;
    put_record(out, file, 0, uint8_t(kSubAudio | (last ? kSubEnd : 0)), groups.data());
    for (int c = 1; c < stride; ++c) put_record(out, file, uint8_t(c), kSubAudio, nullptr);
  }
  return out;
}

}  // namespace demoassets
