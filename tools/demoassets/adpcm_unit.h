// One 28-sample unit of 4-bit ADPCM, the arithmetic shared by the SPU and by
// CD-ROM XA: s = (t << (12 - range)) + ((s1*K0 + s2*K1 + 32) >> 6), clamped.
// The encoder tries every filter and range and keeps the smallest squared
// error after decoding the unit exactly as the player does.
#pragma once

#include <array>
#include <cstdint>

namespace demoassets {

constexpr int kAdpcmUnitSamples = 28;

struct AdpcmUnit {
  int filter = 0, range = 0;  // the parameter byte is filter << 4 | range
  std::array<int8_t, kAdpcmUnitSamples> nibbles{};  // signed, -8..7
  long long error = 0;
};

// The best unit for in[0..27] with filters 0..filters-1 (5 for the SPU, 4 for
// XA) from the history (old = the last decoded sample, older the one before);
// the history moves on to the unit's last two decoded samples.
AdpcmUnit adpcm_encode_unit(const int16_t *in, int filters, int &old, int &older);

}  // namespace demoassets
