// SPU ADPCM encoder: 28 samples per 16-byte block, the filter and shift of
// each block picked by the smallest error after decoding it as the SPU does.
#pragma once

#include <cstdint>
#include <vector>

namespace demoassets {

// A one-shot sample: the blocks of `pcm`, the last with Loop End, then a
// silent block with Loop Start, End and Repeat that the voice idles on.
std::vector<uint8_t> spu_adpcm_encode_oneshot(const std::vector<int16_t> &pcm);

}  // namespace demoassets
