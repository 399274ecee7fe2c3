// Memory-card image files: the summary the launcher shows and the binding
// of a slot. When the first byte is odd the file is the rest of the input
// laid over a freshly formatted card (so it has the one valid size);
// otherwise it is the input as is. Reading never writes the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "devices/memcard.h"
#include "tests/fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string file(reinterpret_cast<const char *>(data), size);
  if (size && (data[0] & 1)) {
    file.assign(MEMCARD_IMAGE_BYTES, '\0');
    memcard_format_image(reinterpret_cast<u8 *>(file.data()));
    const size_t n = size - 1 < file.size() ? size - 1 : file.size();
    std::memcpy(file.data(), data + 1, n);
  }
  const std::filesystem::path path = fuzz_write("card1.mcd", file);

  MemcardSummary summary;
  memcard_summary_path(path.c_str(), &summary);
  memcard_rebind_path(0, path.c_str());
  memcard_rebind_path(1, "");
  memcard_reload_bound();
  u8 frame[MEMCARD_FRAME_BYTES];
  for (u32 sector : {0u, 1u, 15u, 63u, 1023u, 1024u}) memcard_read_sector(0, sector, frame);
  memcard_flush_all();
  fuzz_expect_unchanged(path, reinterpret_cast<const uint8_t *>(file.data()), file.size());
  return 0;
}
