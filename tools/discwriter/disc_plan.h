// What the disc writer puts into each sector of the data track: where the
// user data comes from and how the sector is framed.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace discwriter {

struct DiscError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class SectorSource : uint8_t {
  Zero,    // all-zero user data
  Blob,    // 2,048 bytes of an in-memory blob (descriptors, path tables, directories)
  File,    // 2,048 bytes of a host file (short reads padded with zeros)
  Xa2336,  // one 2,336-byte record of a host file: subheader pair, then Form 1 or Form 2 data
};

struct SectorSpec {
  SectorSource source = SectorSource::Zero;
  uint32_t index = 0;   // blob or host-file number
  uint64_t offset = 0;  // byte offset within it
  uint8_t submode = 0x08;
  bool form2 = false;  // a Form 2 sector with zero data (Zero source only)
};

enum class DataMode { Mode1, Mode2 };

struct DataTrackPlan {
  DataMode mode = DataMode::Mode2;
  std::vector<SectorSpec> sectors;
  std::vector<std::vector<uint8_t>> blobs;
  std::vector<std::string> files;  // host paths, by number
};

}  // namespace discwriter
