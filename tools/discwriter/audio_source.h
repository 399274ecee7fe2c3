// Audio track input: a WAV file (PCM, 44,100 Hz, 16-bit, stereo) or raw
// little-endian 16-bit stereo PCM.
#pragma once

#include <cstdint>
#include <string>

namespace discwriter {

struct AudioInput {
  std::string path;
  uint64_t data_offset = 0;  // first PCM byte in the file
  uint64_t data_bytes = 0;
};

AudioInput open_audio(const std::string &path);

}  // namespace discwriter
