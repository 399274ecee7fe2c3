// psxdemoassets: writes the demo game's media files at build time.
//
//   psxdemoassets movie OUT     the opening movie: MDEC frames (see movie_format below)
//   psxdemoassets sample OUT    the SPU sound effect: ADPCM blocks of a one-shot
//   psxdemoassets track OUT     the CD audio track: a WAV of 16-bit stereo at 44.1 kHz
//   psxdemoassets xa OUT        the movie's sound: an interleaved XA-ADPCM file (see xa_adpcm.h)
//
// Movie file, all little-endian: "MDMV", u16 frames, u16 width, u16 height,
// u16 zero, 64 bytes luma and 64 bytes chroma quantisation table (zig-zag
// order), then per frame a u32 word count N and N words of run-length data
// (a multiple of 32 words). Frame 0 is flat grey (138, 138, 138).
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/demoassets/mdec_encode.h"
#include "tools/demoassets/spu_adpcm.h"
#include "tools/demoassets/xa_adpcm.h"

namespace {

using namespace demoassets;

constexpr int kMovieFrames = 8, kMovieWidth = 64, kMovieHeight = 48, kMovieQScale = 2;

void put16(std::vector<uint8_t> &b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t> &b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

uint8_t clamp8(double v) { return v < 0 ? 0 : v > 255 ? 255 : uint8_t(std::lround(v)); }

std::vector<Rgb> movie_frame(int f) {
  std::vector<Rgb> px(size_t(kMovieWidth) * kMovieHeight, Rgb{138, 138, 138});
  if (f == 0) return px;
  // An ember rising through a dusk gradient.
  const double cx = 32 + 14 * std::sin(f * 0.8), cy = 40 - 4.0 * f;
  for (int y = 0; y < kMovieHeight; ++y)
    for (int x = 0; x < kMovieWidth; ++x) {
      const double d = std::hypot(x - cx, y - cy);
      const double glow = d < 10 ? (10 - d) / 10 : 0;
      px[size_t(y) * kMovieWidth + size_t(x)] =
          Rgb{clamp8(60 + y * 2 + 190 * glow), clamp8(20 + y + 120 * glow), clamp8(90 - y + 30 * glow)};
    }
  return px;
}

std::vector<uint8_t> movie() {
  const QuantTables qt = default_quant_tables();
  std::vector<uint8_t> b = {'M', 'D', 'M', 'V'};
  put16(b, kMovieFrames);
  put16(b, kMovieWidth);
  put16(b, kMovieHeight);
  put16(b, 0);
  b.insert(b.end(), qt.luma.begin(), qt.luma.end());
  b.insert(b.end(), qt.chroma.begin(), qt.chroma.end());
  for (int f = 0; f < kMovieFrames; ++f) {
    const std::vector<uint16_t> rl = mdec_encode_frame(movie_frame(f), kMovieWidth, kMovieHeight, qt, kMovieQScale);
    put32(b, uint32_t(rl.size() / 2));
    for (uint16_t h : rl) put16(b, h);
  }
  return b;
}

// A bell-like strike: 0.25 s at 44.1 kHz, two partials decaying.
std::vector<uint8_t> sample() {
  std::vector<int16_t> pcm(11025);
  for (size_t i = 0; i < pcm.size(); ++i) {
    const double t = double(i) / 44100.0, env = std::exp(-t * 14);
    pcm[i] = int16_t(std::lround(env * (9000 * std::sin(2 * M_PI * 660 * t) + 4000 * std::sin(2 * M_PI * 1320 * t))));
  }
  return spu_adpcm_encode_oneshot(pcm);
}

// Three seconds of a slow chord, left and right slightly apart.
std::vector<uint8_t> track() {
  const uint32_t frames = 3 * 44100, data = frames * 4;
  std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
  put32(b, 36 + data);
  for (char c : std::string("WAVEfmt ")) b.push_back(uint8_t(c));
  put32(b, 16);
  put16(b, 1);
  put16(b, 2);
  put32(b, 44100);
  put32(b, 44100 * 4);
  put16(b, 4);
  put16(b, 16);
  for (char c : std::string("data")) b.push_back(uint8_t(c));
  put32(b, data);
  for (uint32_t i = 0; i < frames; ++i) {
    const double t = double(i) / 44100.0;
    const double l = std::sin(2 * M_PI * 220 * t) + 0.6 * std::sin(2 * M_PI * 277.18 * t);
    const double r = std::sin(2 * M_PI * 220 * t) + 0.6 * std::sin(2 * M_PI * 329.63 * t);
    put16(b, uint16_t(int16_t(std::lround(6000 * l))));
    put16(b, uint16_t(int16_t(std::lround(6000 * r))));
  }
  return b;
}

// The movie's chord: two seconds of G, B and D at 37,800 Hz mono, faded in
// over 20 ms and out over the last 300 ms, on file 1, channel 0, one audio
// sector in eight (real time at single speed).
std::vector<int16_t> movie_chord() {
  std::vector<int16_t> pcm(2 * 37800);
  for (size_t i = 0; i < pcm.size(); ++i) {
    const double t = double(i) / 37800.0, left = double(pcm.size() - i) / 37800.0;
    const double env = std::min({1.0, t / 0.02, left / 0.3});
    const double v = std::sin(2 * M_PI * 196.0 * t) + std::sin(2 * M_PI * 246.94 * t) + std::sin(2 * M_PI * 293.66 * t);
    pcm[i] = int16_t(std::lround(env * 3000 * v));
  }
  return pcm;
}

// Written to a temporary name, flushed, then renamed over the old file.
bool write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
  const std::string tmp = path + ".tmp";
  std::FILE *f = std::fopen(tmp.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "psxdemoassets: cannot create %s: %s\n", tmp.c_str(), std::strerror(errno));
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
  if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "psxdemoassets: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: psxdemoassets movie|sample|track|xa OUT\n");
    return 2;
  }
  const std::string what = argv[1];
  std::vector<uint8_t> bytes;
  if (what == "movie")
    bytes = movie();
  else if (what == "sample")
    bytes = sample();
  else if (what == "track")
    bytes = track();
  else if (what == "xa")
    bytes = xa_file(movie_chord(), 1, 8, XaFormat{});
  else {
    std::fprintf(stderr, "psxdemoassets: unknown asset '%s' (movie, sample, track or xa)\n", what.c_str());
    return 2;
  }
  return write_file(argv[2], bytes) ? 0 : 1;
}
