// CD-ROM XA 4-bit ADPCM encoder for mono 37,800 Hz streams: 18 sound groups
// of 128 bytes per sector, each group 8 sound units of 28 samples (filters
// 0-3, a range per unit), and interleaved files of 2,336-byte records
// (subheader, its copy, then the Form 2 data) for the disc writer's --xa.
#pragma once

#include <cstdint>
#include <vector>

namespace demoassets {

constexpr int kXaSectorSamples = 18 * 8 * 28;  // 4,032 mono samples
constexpr int kXaGroupBytes = 2304;            // 18 groups of 128 bytes
constexpr int kXaRecordBytes = 2336;

// The 18 sound groups of 4,032 mono samples; the history (the last decoded
// sample and the one before it) goes on from sector to sector.
std::vector<uint8_t> xa_encode_mono_groups(const int16_t *pcm, int &old, int &older);

// An interleaved file of `pcm` (padded with silence to whole sectors) on
// `file`, channel 0, mono 37,800 Hz, 4-bit: one audio sector in every
// `stride` records, which plays in real time at `stride` x 9.375 sectors a
// second (8 at single speed). The records between carry silent audio of
// channels 1 to stride - 1. The last sector of channel 0 ends the record and
// the file.
std::vector<uint8_t> xa_mono_file(const std::vector<int16_t> &pcm, uint8_t file, int stride);

}  // namespace demoassets
