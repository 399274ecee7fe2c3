// MDEC bitstream encoder: 16x16 colour macroblocks (blocks Cr, Cb, Y1-Y4)
// as run-length halfwords over the quantised DCT, the form the decoder's
// command 1 reads.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace demoassets {

struct Rgb {
  uint8_t r, g, b;
};

// Quantisation tables in run-length (zig-zag) order, as MDEC command 2 takes them.
struct QuantTables {
  std::array<uint8_t, 64> luma, chroma;
};

QuantTables default_quant_tables();

// Encodes a width x height frame (multiples of 16), macroblocks in columns
// (top to bottom, then left to right). Halfwords, with FE00h padding to a
// multiple of 32 words.
std::vector<uint16_t> mdec_encode_frame(const std::vector<Rgb> &pixels, int width, int height,
                                        const QuantTables &qt, int qscale);

}  // namespace demoassets
