// CHD images: the container (header, hunk map, metadata chain, hunk reads),
// then the disc reader's track table and sectors over it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/chd_file.h"
#include "media/iso_reader.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {

// Writes the input to a scratch file and opens it by path twice, first as a bare container and
// then as a disc, so a refusal by one reader still leaves the other its turn. Read results are
// ignored.
constexpr uint32_t tag(const char (&t)[5]) {
  return uint32_t(t[0]) << 24 | uint32_t(t[1]) << 16 | uint32_t(t[2]) << 8 | uint32_t(t[3]);
}

void read_container(const std::string &path) {
  PS1::ChdFile chd;
  if (!chd.Open(path)) return;
  char text[256];
  std::size_t length = 0;
  // The break leaves only the inner loop, so the first failed index moves on to the next tag; 200
  // bounds a very long chain.
  for (uint32_t t : {tag("CHT2"), tag("CHTR")})
    for (uint32_t i = 0; i < 200; ++i)
      if (chd.GetMetadata(t, i, text, sizeof text, &length) != 0) break;
  std::vector<uint8_t> hunk(chd.HunkBytes());
  const uint32_t count = chd.HunkCount();
  // Five hunks give 0, 1, 2, 2, 4 and 5, the last one past the end; with none, the guard keeps
  // count - 1 from wrapping.
  for (uint32_t h : {0u, 1u, 2u, count / 2, count ? count - 1 : 0u, count}) chd.ReadHunk(h, hunk.data());
}

void read_disc(const std::string &path) {
  PS1::ISOReader reader;
  if (!reader.Open(path)) return;
  uint8_t sector[2352];
  const uint32_t count = reader.GetSectorCount();
  for (uint32_t lba : {0u, 16u, 17u, count ? count - 1 : 0u}) {
    reader.ReadSector(lba, sector);
    reader.ReadRawSector(lba, sector);
  }
  std::vector<PS1::ISOFileEntry> tree;
  std::string error;
  reader.ListTree(tree, &error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::filesystem::path path = fuzz_write("image.chd", data, size);
  read_container(path.string());
  read_disc(path.string());
  fuzz_expect_unchanged(path, data, size);
  return 0;
}
