/*
 * Pads the samples to whole units and encodes them in order through one running history, so each
 * block is predicted from what the block before it decodes to. Empty input yields just the idle
 * block.
 */
#include "tools/demoassets/spu_adpcm.h"

#include <array>
#include <cstddef>

#include "tools/demoassets/adpcm_unit.h"

namespace demoassets {

std::vector<uint8_t> spu_adpcm_encode_oneshot(const std::vector<int16_t> &pcm) {
  std::vector<int16_t> padded = pcm;
  while (padded.size() % kAdpcmUnitSamples) padded.push_back(0);
  std::vector<uint8_t> out;
  int old = 0, older = 0;
  for (std::size_t at = 0; at < padded.size(); at += kAdpcmUnitSamples) {
    const AdpcmUnit u = adpcm_encode_unit(&padded[at], 5, old, older);
    std::array<uint8_t, 16> block{};
    block[0] = uint8_t(u.filter << 4 | u.range);
    if (at + kAdpcmUnitSamples == padded.size()) block[1] = 0x01;  // Loop End: release, ENDX
    // Even samples fill the low nibble and odd ones the high: sample 5 goes to the top of byte 4.
    for (int i = 0; i < kAdpcmUnitSamples; ++i)
      block[std::size_t(2 + i / 2)] |= uint8_t((u.nibbles[std::size_t(i)] & 15) << ((i & 1) * 4));
    out.insert(out.end(), block.begin(), block.end());
  }
  std::array<uint8_t, 16> idle{};
  idle[1] = 0x07;
  out.insert(out.end(), idle.begin(), idle.end());
  return out;
}

}  // namespace demoassets
