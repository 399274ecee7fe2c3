// BIOS profiles: the TOML description of one BIOS image.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "config/bios_config.h"
#include "tests/fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::filesystem::path path = fuzz_write("bios.toml", data, size);
  try {
    (void)MorvathenV4::load_bios_config(path);
  } catch (const std::exception &) {
    // A refused file: the message is the reader's to give.
  }
  fuzz_expect_unchanged(path, data, size);
  return 0;
}
