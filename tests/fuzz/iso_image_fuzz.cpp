// Single-file disc images and their ISO 9660 file system. The input is the
// image from sector 16 (the volume descriptors) on; the 16 system-area
// sectors before it are zeros. The first byte picks the sector size:
// even a 2,048-byte ".iso", odd a 2,352-byte ".bin".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "media/iso_reader.h"
#include "tests/fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const bool raw = data[0] & 1;
  std::string image(16 * (raw ? 2352 : 2048), '\0');
  image.append(reinterpret_cast<const char *>(data + 1), size - 1);
  const std::filesystem::path path = fuzz_write(raw ? "image.bin" : "image.iso", image);

  PS1::ISOReader reader;
  if (reader.Open(path.string())) {
    std::vector<PS1::ISOFileEntry> tree;
    std::string error;
    reader.ListTree(tree, &error);
    reader.ListFiles("/");
    reader.ListFiles("\\DATA\\..\\.");
    std::vector<uint8_t> buffer(64 * 1024);
    reader.ReadFile("SYSTEM.CNF;1", buffer.data(), buffer.size());
    for (std::size_t i = 0; i < tree.size() && i < 8; ++i)
      if (!tree[i].is_dir) reader.ReadFileEntry(tree[i], buffer.data(), buffer.size());
    (void)reader.GetFileSize("/DATA/FILE.BIN");
  }
  fuzz_expect_unchanged(path, reinterpret_cast<const uint8_t *>(image.data()), image.size());
  return 0;
}
