// MDEC decode of a 320x240 24-bit frame (300 macroblocks with a DC and ten AC
// coefficients per block) through the DMA-side entry points, against the
// console's frame time.
#include <vector>

#include "bench_common.h"
#include "devices/mdec.h"

namespace {

// Loads the decoder's tables through its command port, builds a single decode command in memory,
// then feeds it and drains the pixels in twenty rounds. The tables are sent once, so the rounds
// share them, and the fastest round is the one reported.
void send(u32 w) { mdec_write(0x1F801820, w); }

}  // namespace

int main() {
  mdec_init();
  send(0x40000001);  // quantisation tables
  for (int i = 0; i < 32; ++i) send(0x10101010u + u32(i));
  send(0x60000000);  // a DCT-like IDCT matrix
  for (int i = 0; i < 32; ++i) send(0x5A825A82u - u32(i) * 0x01230321u);

  std::vector<u16> halfwords;
  constexpr int kMacroblocks = (320 / 16) * (240 / 16);
  for (int mb = 0; mb < kMacroblocks; ++mb)
    for (int b = 0; b < 6; ++b) {
      // Quantiser scale 2 sits above a 10-bit DC; the 0x1FF mask keeps that DC non-negative.
      halfwords.push_back(u16((2 << 10) | ((mb * 7 + b * 13) & 0x1FF)));
      // Levels run from -30 to 29, cut to 10 bits, and odd k skips one coefficient, so ten codes
      // end at index 15 of 63.
      for (int k = 0; k < 10; ++k) halfwords.push_back(u16(((k & 1) << 10) | (((mb + k * 29) % 60 - 30) & 0x3FF)));
      halfwords.push_back(0xFE00);
    }
  // The packing below reads halfwords in pairs, so an odd count would run past the end.
  if (halfwords.size() & 1) halfwords.push_back(0xFE00);
  std::vector<u32> input = {0x30000000u | u32(halfwords.size() / 2)};
  for (size_t i = 0; i < halfwords.size(); i += 2) input.push_back(halfwords[i] | u32(halfwords[i + 1]) << 16);
  std::vector<u32> output(kMacroblocks * 192);

  double best = 1e9;
  u32 sink = 0;
  for (int round = 0; round < 20; ++round) {
    const double t0 = bench::now_seconds();
    const u32 taken = mdec_dma_write_words(input.data(), u32(input.size()));
    const u32 given = mdec_dma_read_words(output.data(), u32(output.size()));
    const double dt = bench::now_seconds() - t0;
    // A short transfer would make the round look fast, so it ends the run.
    if (taken != input.size() || given != output.size()) {
      std::printf("mdec bench: took %u of %zu words, gave %u of %zu\n", taken, input.size(), given, output.size());
      return 1;
    }
    sink += output[round * 7];
    if (dt < best) best = dt;
  }
  const double frame = 1.0 / 59.94;
  std::printf("mdec: %.3f ms per 320x240 24-bit frame (checksum %u)\n", best * 1e3, sink);
  return bench::report("mdec_frame_24bit", frame / best, "console frame time over decode time", "min", 10.0);
}
