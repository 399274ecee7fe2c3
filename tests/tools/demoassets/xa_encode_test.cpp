// The XA-ADPCM encoder. Mono and stereo sound groups worked by hand from the
// 4-bit rule s = (t << (12 - range)) + ((s1*K0 + s2*K1 + 32) >> 6), K0 = 0,
// 60, 115, 98 and K1 = 0, 0, -52, -55; the subheaders and tones of mono and
// stereo at 37,800 and 18,900 Hz through the CD-ROM's decoder and resampler;
// and the demo's movie sound as psxdemoassets writes it, decoded by the
// CD-ROM's XA decoder, against the chord it was made from.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media/cdrom_audio_xa.h"
#include "tools/demoassets/xa_adpcm.h"

namespace {

using demoassets::kXaRecordBytes;
using demoassets::kXaSectorSamples;

/* Units 0-3 of the first group hold: 28 x 7000h (range 0, filter 0, all
   nibbles 7 exact); 28 x -800h (range 0 would round -0.5 to -1, giving
   -1000h; range 1 gives -1 << 11 exactly: parameter 01h, nibbles Fh); 28
   zeros; then 1000h decaying by filter 1 with nothing added, which filter 0
   cannot follow at any range (1000h needs a step of at least 400h, 0F00h is
   no multiple of it) but filter 1 at range 0 hits with nibbles 1, 0, 0...:
   parameter 10h. Everything after is zero, and the zero nibbles of filter 0
   reproduce it from any history. */
TEST(XaEncode, AGroupWorkedByHand) {
  std::vector<int16_t> pcm(kXaSectorSamples, 0);
  for (int j = 0; j < 28; ++j) {
    pcm[size_t(j)] = 0x7000;
    pcm[size_t(28 + j)] = -0x800;
  }
  int s = 0x1000;
  for (int j = 0; j < 28; ++j) {
    pcm[size_t(84 + j)] = int16_t(s);
    s = (s * 60 + 32) >> 6;
  }
  EXPECT_EQ(pcm[85], 0x0F00);
  EXPECT_EQ(pcm[86], 3600);
  demoassets::XaHistory left, right;
  const std::vector<uint8_t> g = demoassets::xa_encode_groups(pcm.data(), false, left, right);
  ASSERT_EQ(g.size(), 2304u);
  const uint8_t head[16] = {0x00, 0x01, 0x00, 0x10, 0x00, 0x01, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(g[size_t(i)], head[i]) << "header byte " << i;
  for (int j = 0; j < 28; ++j) {
    // Unit 0 in the low nibble of byte 0, unit 1 in its high nibble, unit 3 in byte 1's high nibble.
    EXPECT_EQ(g[size_t(16 + 4 * j)], 0xF7) << j;
    EXPECT_EQ(g[size_t(17 + 4 * j)], j == 0 ? 0x10 : 0x00) << j;
    EXPECT_EQ(g[size_t(18 + 4 * j)], 0x00) << j;
    EXPECT_EQ(g[size_t(19 + 4 * j)], 0x00) << j;
  }
  for (size_t i = 128; i < g.size(); ++i) ASSERT_EQ(g[i], 0) << i;
  s32 hl[2] = {0, 0}, hr[2] = {0, 0};
  std::vector<s16> out(2 * CD_XA_MAX_DECODED);
  ASSERT_EQ(cd_xa_decode_sector(g.data(), 0, hl, hr, out.data()), kXaSectorSamples);
  for (int i = 0; i < kXaSectorSamples; ++i) ASSERT_EQ(out[size_t(2 * i)], pcm[size_t(i)]) << i;
  EXPECT_EQ(left.old, 0);
  EXPECT_EQ(hl[0], 0);
}

/* Filter 1's decay with nothing added, from the sample before. */
int decay(int s) {
  return (s * 60 + 32) >> 6;
}

/* A stereo group: the even units are the left channel, the odd units the
   right, each with its own history. Frames 0-27: left 28 x 7000h (unit 0,
   parameter 00h, nibbles 7), right 28 x -800h (unit 1, parameter 01h,
   nibbles Fh). Frames 28-55: left zeros (unit 2: filter 0 reproduces them
   from any history, parameter 00h); right the decay of filter 1 from its
   own last sample -800h: -1920, -1800, ... (unit 3: filter 1 with zero
   nibbles, parameter 10h; from the left history 7000h it would rise
   instead). Then silence, which filter 0 reproduces. */
TEST(XaEncode, AStereoGroupWorkedByHand) {
  std::vector<int16_t> pcm(kXaSectorSamples, 0);  // 2,016 frames
  int s = -0x800;
  for (int j = 0; j < 28; ++j) {
    pcm[size_t(2 * j)] = 0x7000;
    pcm[size_t(2 * j + 1)] = -0x800;
    s = decay(s);
    pcm[size_t(2 * (28 + j) + 1)] = int16_t(s);
  }
  EXPECT_EQ(pcm[2 * 28 + 1], -1920);
  EXPECT_EQ(pcm[2 * 29 + 1], -1800);
  demoassets::XaHistory left, right;
  const std::vector<uint8_t> g = demoassets::xa_encode_groups(pcm.data(), true, left, right);
  ASSERT_EQ(g.size(), 2304u);
  const uint8_t head[16] = {0x00, 0x01, 0x00, 0x10, 0x00, 0x01, 0x00, 0x10, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(g[size_t(i)], head[i]) << "header byte " << i;
  for (int j = 0; j < 28; ++j) {
    EXPECT_EQ(g[size_t(16 + 4 * j)], 0xF7) << j;  // units 0 (low nibble) and 1 (high)
    for (int b = 1; b < 4; ++b) EXPECT_EQ(g[size_t(16 + 4 * j + b)], 0x00) << j;
  }
  for (size_t i = 128; i < g.size(); ++i) ASSERT_EQ(g[i], 0) << i;
  s32 hl[2] = {0, 0}, hr[2] = {0, 0};
  std::vector<s16> out(2 * CD_XA_MAX_DECODED);
  ASSERT_EQ(cd_xa_decode_sector(g.data(), 1, hl, hr, out.data()), kXaSectorSamples / 2);
  for (int i = 0; i < kXaSectorSamples; ++i) ASSERT_EQ(out[size_t(i)], pcm[size_t(i)]) << i;
}

/* The subheader's coding byte (bit 0 stereo, bits 2-3 the rate: 0 for
   37,800 Hz, 1 for 18,900 Hz) and one audio sector per stride. */
TEST(XaEncode, EveryFormatNamesItselfInTheSubheader) {
  const struct {
    demoassets::XaFormat format;
    uint8_t coding;
    int stride;
  } cases[] = {{{false, false}, 0x00, 8}, {{true, false}, 0x01, 4}, {{false, true}, 0x04, 16}, {{true, true}, 0x05, 8}};
  const std::vector<int16_t> pcm(kXaSectorSamples * 2 + 1, 100);  // three sectors, the last padded
  for (const auto &c : cases) {
    const std::vector<uint8_t> file = demoassets::xa_file(pcm, 2, c.stride, c.format);
    ASSERT_EQ(file.size(), size_t(3 * c.stride * kXaRecordBytes)) << int(c.coding);
    for (size_t r = 0; r < size_t(3 * c.stride); ++r) {
      const uint8_t *rec = &file[r * kXaRecordBytes];
      const uint8_t submode = r == size_t(2 * c.stride) ? 0xE5 : 0x64;
      for (int copy = 0; copy < 2; ++copy) {
        EXPECT_EQ(rec[4 * copy + 0], 2);
        EXPECT_EQ(rec[4 * copy + 1], r % size_t(c.stride));
        EXPECT_EQ(rec[4 * copy + 2], submode) << r;
        EXPECT_EQ(rec[4 * copy + 3], c.coding) << r;
      }
    }
  }
}

/* Goertzel power of `f` Hz in channel `c` of 44.1 kHz stereo frames. */
double channel_power(const std::vector<s16> &frames, int c, double f) {
  const double w = 2 * M_PI * f / 44100.0, k = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (size_t i = size_t(c); i < frames.size(); i += 2) {
    const double v = frames[i] + k * s1 - s2;
    s2 = s1;
    s1 = v;
  }
  return s1 * s1 + s2 * s2 - k * s1 * s2;
}

/* Half a second of 441 Hz on the left and 630 Hz on the right (mono: the
   441 Hz alone), encoded at each rate and played through the decoder and
   the resampler: per sector 4,032 mono or 2,016 stereo samples a channel,
   which at 44.1 kHz are 4,704 or 2,352 frames from 37,800 Hz and twice as
   many from 18,900 Hz; each channel keeps its own tone at its own pitch (a
   rate taken wrongly would double or halve it). */
TEST(XaEncode, EveryFormatPlaysItsTonesThroughTheDecoder) {
  const struct {
    demoassets::XaFormat format;
    int rate, frames_per_sector;
  } cases[] = {{{false, false}, 37800, 4704}, {{true, false}, 37800, 2352}, {{false, true}, 18900, 9408},
               {{true, true}, 18900, 4704}};
  for (const auto &c : cases) {
    const int channels = c.format.stereo ? 2 : 1, n = c.rate / 2;
    std::vector<int16_t> pcm;
    for (int i = 0; i < n; ++i)
      for (int ch = 0; ch < channels; ++ch)
        pcm.push_back(int16_t(std::lround(8000 * std::sin(2 * M_PI * (ch ? 630.0 : 441.0) * i / c.rate))));
    const std::vector<uint8_t> file = demoassets::xa_file(pcm, 1, 1, c.format);
    s32 hl[2] = {0, 0}, hr[2] = {0, 0};
    std::vector<s16> dec(2 * CD_XA_MAX_DECODED), res(2 * CD_XA_MAX_OUTPUT), played;
    for (size_t at = 0; at < file.size(); at += kXaRecordBytes) {
      const uint8_t coding = file[at + 3];
      const s32 got = cd_xa_decode_sector(&file[at + 8], coding & 1, hl, hr, dec.data());
      ASSERT_EQ(got, kXaSectorSamples / channels);
      const s32 out = cd_xa_resample(dec.data(), got, (coding >> 2) & 1 ? 18900 : 37800, res.data());
      ASSERT_EQ(out, c.frames_per_sector) << int(coding);
      played.insert(played.end(), res.begin(), res.begin() + 2 * out);
    }
    played.resize(2 * 22050);  // the half second of tone
    const double l441 = channel_power(played, 0, 441), l630 = channel_power(played, 0, 630);
    const double l882 = channel_power(played, 0, 882), l220 = channel_power(played, 0, 220.5);
    EXPECT_GT(l441, 100 * l882) << c.rate << " stereo=" << c.format.stereo;
    EXPECT_GT(l441, 100 * l220) << c.rate << " stereo=" << c.format.stereo;
    if (c.format.stereo) {
      const double r441 = channel_power(played, 1, 441), r630 = channel_power(played, 1, 630);
      EXPECT_GT(l441, 100 * l630) << c.rate;
      EXPECT_GT(r630, 100 * r441) << c.rate;
    } else {
      EXPECT_EQ(played[2 * 1000], played[2 * 1000 + 1]);
    }
  }
}

std::vector<uint8_t> read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

/* The chord the demo's movie sound is made of: G, B and D at 3000 each,
   faded in over 20 ms and out over the last 300 ms of two seconds. */
double chord(size_t i, size_t n) {
  const double t = double(i) / 37800.0, left = double(n - i) / 37800.0;
  const double env = std::min({1.0, t / 0.02, left / 0.3});
  return env * 3000 *
         (std::sin(2 * M_PI * 196.0 * t) + std::sin(2 * M_PI * 246.94 * t) + std::sin(2 * M_PI * 293.66 * t));
}

/* The smallest step 2^(12 - range) whose nibbles -8..7 reach `peak`: filter
   0 alone keeps every sample within half of it, and the encoder picks a
   unit no worse than filter 0 from the same history. */
double filter0_half_step(double peak) {
  for (int range = 12; range >= 0; --range) {
    const double step = double(1 << (12 - range));
    if (7 * step >= peak) return step / 2;
  }
  return 2048;
}

TEST(XaEncode, TheMovieSoundDecodesToItsChord) {
  char dir[] = "/tmp/xa_encode_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/MOVIE.XA";
  const std::string cmd = std::string(PSXDEMOASSETS) + " xa " + path;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::vector<uint8_t> file = read_file(path);
  std::remove(path.c_str());
  rmdir(dir);
  const size_t samples = 2 * 37800, sectors = (samples + kXaSectorSamples - 1) / kXaSectorSamples;  // 19
  ASSERT_EQ(file.size(), sectors * 8 * kXaRecordBytes);

  s32 hl[2] = {0, 0}, hr[2] = {0, 0};
  std::vector<s16> out(2 * CD_XA_MAX_DECODED);
  double err2 = 0, sig2 = 0;
  size_t at = 0;
  for (size_t r = 0; r < sectors * 8; ++r) {
    const uint8_t *rec = &file[r * kXaRecordBytes];
    // Subheader and its copy: file 1, channel r mod 8, audio + Form 2 + real-time, the last
    // sector of channel 0 also end of record and file; mono 37,800 Hz 4-bit.
    const uint8_t submode = r == (sectors - 1) * 8 ? 0xE5 : 0x64;
    for (int c = 0; c < 2; ++c) {
      EXPECT_EQ(rec[4 * c + 0], 1) << r;
      EXPECT_EQ(rec[4 * c + 1], r % 8) << r;
      EXPECT_EQ(rec[4 * c + 2], submode) << r;
      EXPECT_EQ(rec[4 * c + 3], 0x00) << r;
    }
    if (r % 8 != 0) continue;
    ASSERT_EQ(cd_xa_decode_sector(rec + 8, 0, hl, hr, out.data()), kXaSectorSamples);
    for (int u = 0; u < kXaSectorSamples / 28; ++u, at += 28) {
      double peak = 0, unit_err2 = 0;
      for (size_t j = 0; j < 28; ++j) {
        const double want = at + j < samples ? std::lround(chord(at + j, samples)) : 0;
        const double got = out[size_t(2 * (u * 28 + int(j)))];
        EXPECT_EQ(got, out[size_t(2 * (u * 28 + int(j)) + 1)]);  // mono: both channels
        peak = std::max(peak, std::fabs(want));
        unit_err2 += (got - want) * (got - want);
        sig2 += want * want;
      }
      const double bound = filter0_half_step(peak);
      EXPECT_LE(unit_err2, 28 * bound * bound) << "unit at sample " << at;
      err2 += unit_err2;
    }
  }
  // Over the whole chord the predictive filters do far better than that
  // bound: the error stays 40 dB below the signal.
  const double snr = 10 * std::log10(sig2 / err2);
  std::printf("movie sound: SNR %.1f dB\n", snr);
  EXPECT_GT(snr, 40.0);
}

}  // namespace
