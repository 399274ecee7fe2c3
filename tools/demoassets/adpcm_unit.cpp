/*
 * Encodes a unit by trial: each filter and range starts from the same caller-supplied history, and
 * only the winner's last two decoded samples are written back, ready to predict the next unit.
 */
#include "tools/demoassets/adpcm_unit.h"

#include <cmath>

namespace demoassets {
namespace {

constexpr int kF0[5] = {0, 60, 115, 98, 122};
constexpr int kF1[5] = {0, 0, -52, -55, -60};

int clamp16(int v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }

struct Trial {
  AdpcmUnit unit;
  int old = 0, older = 0;
};

Trial encode_with(const int16_t *in, int filter, int range, int old, int older) {
  Trial t;
  t.unit.filter = filter;
  t.unit.range = range;
  for (int i = 0; i < kAdpcmUnitSamples; ++i) {
    const int predict = (old * kF0[filter] + older * kF1[filter] + 32) >> 6;
    const int want = in[i] - predict;
    // The nearest nibble n with n << (12 - range) close to want.
    int nib = int(std::lround(double(want) * (1 << range) / 4096.0));
    // At range 4 a step is 256, so a want of 1000 gives 3.9 and nibble 4, which decodes 1024 above
    // the prediction; larger wants saturate here.
    nib = nib < -8 ? -8 : nib > 7 ? 7 : nib;
    const int s = clamp16(nib * (1 << (12 - range)) + predict);
    const long long e = in[i] - s;
    t.unit.error += e * e;
    // The history takes the decoded value, not the input, since that is all a player can predict
    // from.
    older = old;
    old = s;
    t.unit.nibbles[size_t(i)] = int8_t(nib);
  }
  t.old = old;
  t.older = older;
  return t;
}

}  // namespace

AdpcmUnit adpcm_encode_unit(const int16_t *in, int filters, int &old, int &older) {
  Trial best = encode_with(in, 0, 0, old, older);
  for (int filter = 0; filter < filters; ++filter)
    for (int range = 0; range <= 12; ++range) {
      const Trial t = encode_with(in, filter, range, old, older);
      if (t.unit.error < best.unit.error) best = t;
    }
  old = best.old;
  older = best.older;
  return best.unit;
}

}  // namespace demoassets
