// CUE sheets: the parser, then the disc reader's layout of the sheet over
// real files beside it (a raw track file, a 2,048-byte one and a FIFO).
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "media/cue_sheet.h"
#include "media/iso_reader.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {

void make_track_files() {
  static bool made = false;
  if (made) return;
  made = true;
  fuzz_scratch().write("track.bin", std::string(4 * 2352, '\0'));
  fuzz_scratch().write("data.iso", std::string(3 * 2048, '\x5A'));
  mkfifo((fuzz_scratch() / "pipe.bin").c_str(), 0600);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  make_track_files();
  const std::filesystem::path cue = fuzz_write("sheet.cue", data, size);
  const MorvathenV4::CueSheet sheet = MorvathenV4::parse_cue_sheet(cue);
  if (sheet.usable()) {
    (void)sheet.data_file_index();
    (void)sheet.has_non_binary_file();
  }
  PS1::ISOReader reader;
  if (reader.Open(cue.string())) {
    uint8_t sector[2352];
    const uint32_t count = reader.GetSectorCount();
    for (uint32_t lba : {0u, 1u, 16u, count ? count - 1 : 0u, count}) {
      reader.ReadRawSector(lba, sector);
      bool valid = false;
      reader.ReadSubChannelQ(lba, sector, &valid);
    }
    for (int32_t t = 0; t <= int32_t(reader.TrackCount()) + 1; ++t) {
      (void)reader.TrackStartLBA(t);
      (void)reader.TrackPregapLBA(t);
      (void)reader.TrackIsAudio(t);
    }
  }
  fuzz_expect_unchanged(cue, data, size);
  return 0;
}
