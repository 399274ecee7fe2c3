// CD-ROM XA 4-bit ADPCM encoder for mono or stereo streams at 37,800 or
// 18,900 Hz: 18 sound groups of 128 bytes per sector, each group 8 sound
// units of 28 samples (filters 0-3, a range per unit; a stereo group's even
// units are the left channel, its odd units the right), and interleaved
// files of 2,336-byte records (subheader, its copy, then the Form 2 data)
// for the disc writer's --xa.
#pragma once

#include <cstdint>
#include <vector>

namespace demoassets {

constexpr int kXaSectorSamples = 18 * 8 * 28;  // 4,032 samples: mono, or 2,016 a channel
constexpr int kXaGroupBytes = 2304;            // 18 groups of 128 bytes
constexpr int kXaRecordBytes = 2336;

struct XaFormat {
  bool stereo = false;
  bool half_rate = false;  // 18,900 Hz instead of 37,800
};

// The subheader's coding byte: bit 0 stereo, bit 2 the 18,900 Hz rate.
uint8_t xa_coding(XaFormat format);

// A channel's decoding history: the last decoded sample and the one before.
struct XaHistory {
  int old = 0, older = 0;
};

// The 18 sound groups of one sector: 4,032 mono samples, or 2,016 stereo
// frames (left, right interleaved). The histories go on from sector to
// sector; a mono stream uses only the left one.
std::vector<uint8_t> xa_encode_groups(const int16_t *pcm, bool stereo, XaHistory &left, XaHistory &right);

// An interleaved file of `pcm` (mono samples or interleaved stereo frames,
// padded with silence to whole sectors) on `file`, channel 0, 4-bit: one
// audio sector in every `stride` records. It plays in real time when the
// drive reads `stride` x (rate / samples a channel per sector) sectors a
// second: at single speed (75 a second) a stride of 8 for mono 37,800 Hz
// and stereo 18,900 Hz, 4 for stereo 37,800 Hz, 16 for mono 18,900 Hz. The
// records between carry silent audio of channels 1 to stride - 1. The last
// sector of channel 0 ends the record and the file.
std::vector<uint8_t> xa_file(const std::vector<int16_t> &pcm, uint8_t file, int stride, XaFormat format);

}  // namespace demoassets
