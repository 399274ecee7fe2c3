/*
 * Turns RGB pixels into quantised run-length halfwords. Each macroblock is split into two
 * half-resolution chroma blocks and four luma blocks; each block is transformed, quantised in
 * zig-zag order and closed with an end code. Blocks carry no state between them, so only their
 * order in the output ties them together.
 */
#include "tools/demoassets/mdec_encode.h"

#include <cmath>

namespace demoassets {
namespace {

// Raster index (x + 8y) of each run-length position.
constexpr std::array<uint8_t, 64> kZagZig = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The orthonormal 8x8 DCT: a lone DC coefficient d decodes to d / 8 per pixel.
std::array<double, 64> dct8x8(const std::array<double, 64> &in) {
  std::array<double, 64> out{};
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u) {
      double sum = 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          sum += in[x + 8 * y] * std::cos((2 * x + 1) * u * M_PI / 16) * std::cos((2 * y + 1) * v * M_PI / 16);
      const double cu = u ? 1.0 : M_SQRT1_2, cv = v ? 1.0 : M_SQRT1_2;
      out[u + 8 * v] = 0.25 * cu * cv * sum;
    }
  return out;
}

int clamp10(long v) { return v < -512 ? -512 : v > 511 ? 511 : int(v); }

void encode_block(const std::array<double, 64> &samples, const std::array<uint8_t, 64> &qt, int qscale,
                  std::vector<uint16_t> &out) {
  const std::array<double, 64> coef = dct8x8(samples);
  const int dc = clamp10(std::lround(coef[0] / qt[0]));
  // The scale shares this halfword with the DC, so qscale must be 1 to 63: six bits are free for
  // it, and the AC step divides by it. A flat luma of 10 gives coefficient 80, and a table entry
  // of 2 stores 40.
  out.push_back(uint16_t(qscale << 10 | (dc & 0x3FF)));
  int run = 0;
  for (int k = 1; k < 64; ++k) {
    // A coefficient of 40 with table entry 16 and qscale 2 becomes 320 / 32 = 10.
    const int ac = clamp10(std::lround(coef[kZagZig[k]] * 8.0 / (qt[k] * qscale)));
    if (ac == 0) {
      ++run;
      continue;
    }
    out.push_back(uint16_t(run << 10 | (ac & 0x3FF)));
    run = 0;
  }
  // Ends the block and stands for any trailing zeros. It reads as run 63, which no real AC code
  // can have, since at most 62 zeros precede one.
  out.push_back(0xFE00);
}

}  // namespace

QuantTables default_quant_tables() {
  // The common intra matrix in zig-zag order; position 0 scales the DC.
  static constexpr std::array<uint8_t, 64> kIntra = {
      2,  16, 16, 19, 16, 19, 22, 22, 22, 22, 22, 22, 26, 24, 26, 27, 27, 27, 26, 26, 26, 26,
      27, 27, 27, 29, 29, 29, 34, 34, 34, 29, 29, 29, 27, 27, 29, 29, 32, 32, 34, 34, 37, 38,
      37, 35, 35, 34, 35, 38, 38, 40, 40, 40, 48, 48, 46, 46, 56, 56, 58, 69, 69, 83};
  return QuantTables{kIntra, kIntra};
}

std::vector<uint16_t> mdec_encode_frame(const std::vector<Rgb> &pixels, int width, int height,
                                        const QuantTables &qt, int qscale) {
  std::vector<uint16_t> out;
  for (int mx = 0; mx < width; mx += 16)
    for (int my = 0; my < height; my += 16) {
      std::array<double, 64> cr{}, cb{};
      std::array<std::array<double, 64>, 4> y{};
      for (int py = 0; py < 16; ++py)
        for (int px = 0; px < 16; ++px) {
          const Rgb &p = pixels[size_t(my + py) * size_t(width) + size_t(mx + px)];
          const double r = p.r, g = p.g, b = p.b;
          // Pixel (9, 3) lands in block 1 at index 25, and in chroma cell 12. Only luma needs
          // centring, because the chroma weights sum to zero.
          y[(py >> 3) * 2 + (px >> 3)][(px & 7) + 8 * (py & 7)] = 0.299 * r + 0.587 * g + 0.114 * b - 128.0;
          const int c = (px >> 1) + 8 * (py >> 1);
          cb[c] += (-0.168736 * r - 0.331264 * g + 0.5 * b) / 4;
          cr[c] += (0.5 * r - 0.418688 * g - 0.081312 * b) / 4;
        }
      encode_block(cr, qt.chroma, qscale, out);
      encode_block(cb, qt.chroma, qscale, out);
      for (const auto &block : y) encode_block(block, qt.luma, qscale, out);
    }
  // Must come before the loop, whose division drops an odd halfword: 65 would count as 32 words
  // and pass unpadded.
  if (out.size() % 2) out.push_back(0xFE00);
  while ((out.size() / 2) % 32) out.push_back(0xFE00);
  return out;
}

}  // namespace demoassets
