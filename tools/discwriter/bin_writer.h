// Writes a disc as CUE/BIN: the data track's raw sectors (sync, header,
// subheader, EDC, ECC) and audio tracks with stored pregaps.
#pragma once

#include <string>
#include <vector>

#include "tools/discwriter/audio_source.h"
#include "tools/discwriter/disc_plan.h"

namespace discwriter {

struct AudioTrackSpec {
  AudioInput input;
  uint32_t pregap = 150;  // silent sectors stored before INDEX 01
};

// Files are written under temporary names and renamed into place; a durable
// disc is flushed to the storage first (a scratch disc deleted after one run
// needs not be).
void write_disc(const std::string &cue_path, const DataTrackPlan &data, const std::vector<AudioTrackSpec> &audio,
                bool split, bool durable = true);

}  // namespace discwriter
