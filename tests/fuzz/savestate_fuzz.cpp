// Machine-state images: the identity check, the section walk, inflation,
// every section's validation, then the apply. The first byte's low two bits
// pick the input's shape:
//   0  a whole image, checked against the identity its own header names;
//   1  a patch over a file image of this machine, 2 over a raw image:
//      a u32 offset (modulo the image's length), then the bytes written
//      there; bit 2 of the first byte also ends the image after them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "snapshots/savestate.h"
#include "tests/fuzz/fuzz_machine.h"

namespace {

constexpr u32 kBios = 0x1234ABCDu, kEntry = 0x80010000u;

std::vector<uint8_t> save_image(bool raw) {
  static CPUState cpu;
  u8 *out = nullptr;
  size_t len = 0;
  const int ok = raw ? boot_state_save_buffer_raw(&cpu, kBios, kEntry, &out, &len)
                     : boot_state_save_buffer(&cpu, kBios, kEntry, &out, &len);
  std::vector<uint8_t> image(out, out + (ok ? len : 0));
  std::free(out);
  return image;
}

/* Saved once, from the machine as it starts. */
const std::vector<uint8_t> &machine_image(bool raw) {
  static const std::vector<uint8_t> file = save_image(false), raw_image = save_image(true);
  return raw ? raw_image : file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_machine_init();
  if (size == 0) return 0;
  std::vector<uint8_t> image;
  u32 bios = kBios, entry = kEntry;
  if ((data[0] & 3) == 0) {
    image.assign(data + 1, data + size);
    BootStateHeader h{};
    if (boot_state_parse_header(image.data(), image.size(), &h)) {
      bios = h.bios_checksum;
      entry = h.entry_pc;
    }
  } else {
    image = machine_image((data[0] & 3) == 2);
    if (image.empty() || size < 5) return 0;
    u32 offset = 0;
    std::memcpy(&offset, data + 1, 4);
    const size_t at = offset % image.size(), n = size - 5;
    if (image.size() < at + n) image.resize(at + n);
    std::memcpy(image.data() + at, data + 5, n);
    if (data[0] & 4) image.resize(at + n);
  }
  PsxError reason{};
  if (!boot_state_decode(image.data(), image.size(), bios, entry, &reason)) return 0;
  static CPUState cpu;
  boot_state_apply_buffer(image.data(), image.size(), bios, entry, &cpu, &reason);
  return 0;
}
