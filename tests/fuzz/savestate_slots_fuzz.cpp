// Save-state slot files and their thumbnails as found in the slot directory.
// The input is both slot 0's image and its ".thumb"; when the first byte is
// odd the thumbnail is the input laid over a whole, well-formed one instead.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "snapshots/savestate.h"
#include "snapshots/savestate_slots.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {

constexpr u32 kBios = 0x1234ABCDu, kEntry = 0x80010000u;

void put_u32(std::vector<uint8_t> &b, size_t at, u32 v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

std::vector<uint8_t> thumb_from(const uint8_t *data, size_t size) {
  if (size == 0 || !(data[0] & 1)) return std::vector<uint8_t>(data, data + size);
  std::vector<uint8_t> thumb(SAVESTATE_THUMB_BYTES);
  put_u32(thumb, 0, SAVESTATE_THUMB_MAGIC);
  put_u32(thumb, 4, SAVESTATE_THUMB_W);
  put_u32(thumb, 8, SAVESTATE_THUMB_H);
  const size_t n = size - 1;
  if (thumb.size() < n) thumb.resize(n);
  std::memcpy(thumb.data(), data + 1, n);
  return thumb;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool configured =
      savestate_configure((fuzz_scratch() / "states").c_str(), kBios, kEntry, "scph1001", 0) != 0;
  if (!configured) std::abort();
  char slot_path[SAVESTATE_PATH_MAX + 64], thumb_path[SAVESTATE_PATH_MAX + 64];
  if (!savestate_slot_path(0, slot_path, sizeof slot_path) || !savestate_thumb_path(0, thumb_path, sizeof thumb_path))
    std::abort();
  const std::vector<uint8_t> thumb = thumb_from(data, size);
  fuzz_write(std::filesystem::relative(slot_path, fuzz_scratch().path()), data, size);
  fuzz_write(std::filesystem::relative(thumb_path, fuzz_scratch().path()), std::string(thumb.begin(), thumb.end()));

  u8 *image = nullptr;
  size_t len = 0;
  if (savestate_read_slot(0, &image, &len)) std::free(image);
  PsxError reason{};
  savestate_slot_compatible(0, &reason);
  long long mtime = 0;
  savestate_slot_mtime(0, &mtime);
  std::vector<u32> pixels(SAVESTATE_THUMB_PIXELS);
  savestate_read_thumb(0, pixels.data(), SAVESTATE_THUMB_W, SAVESTATE_THUMB_H);
  fuzz_expect_unchanged(slot_path, data, size);
  fuzz_expect_unchanged(thumb_path, thumb.data(), thumb.size());
  return 0;
}
