#include "tools/demoassets/spu_adpcm.h"

#include <array>
#include <cmath>

namespace demoassets {
namespace {

constexpr int kF0[5] = {0, 60, 115, 98, 122};
constexpr int kF1[5] = {0, 0, -52, -55, -60};

int clamp16(int v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }

struct Trial {
  std::array<uint8_t, 16> block{};
  long long error = 0;
  int old = 0, older = 0;
};

Trial encode_with(const int16_t *in, int filter, int shift, int old, int older) {
  Trial t;
  t.block[0] = uint8_t(filter << 4 | shift);
  for (int i = 0; i < 28; ++i) {
    const int predict = (old * kF0[filter] + older * kF1[filter] + 32) >> 6;
    const int want = in[i] - predict;
    // Nearest nibble t with (t << 12) >> shift close to want.
    int nib = int(std::lround(double(want) * (1 << shift) / 4096.0));
    nib = nib < -8 ? -8 : nib > 7 ? 7 : nib;
    const int s = clamp16(((nib << 12) >> shift) + predict);
    const long long e = in[i] - s;
    t.error += e * e;
    older = old;
    old = s;
    t.block[2 + i / 2] |= uint8_t((nib & 15) << ((i & 1) * 4));
  }
  t.old = old;
  t.older = older;
  return t;
}

}  // namespace

std::vector<uint8_t> spu_adpcm_encode_oneshot(const std::vector<int16_t> &pcm) {
  std::vector<int16_t> padded = pcm;
  while (padded.size() % 28) padded.push_back(0);
  std::vector<uint8_t> out;
  int old = 0, older = 0;
  for (size_t at = 0; at < padded.size(); at += 28) {
    Trial best;
    best.error = -1;
    for (int filter = 0; filter < 5; ++filter)
      for (int shift = 0; shift <= 12; ++shift) {
        Trial t = encode_with(&padded[at], filter, shift, old, older);
        if (best.error < 0 || t.error < best.error) best = t;
      }
    old = best.old;
    older = best.older;
    if (at + 28 == padded.size()) best.block[1] = 0x01;  // Loop End: release, ENDX
    out.insert(out.end(), best.block.begin(), best.block.end());
  }
  std::array<uint8_t, 16> idle{};
  idle[1] = 0x07;
  out.insert(out.end(), idle.begin(), idle.end());
  return out;
}

}  // namespace demoassets
