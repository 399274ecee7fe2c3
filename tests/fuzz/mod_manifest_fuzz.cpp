// Mod package "manifest.toml": the reader's rules over every format version;
// the file it was given is left as it was.
#include <cstddef>
#include <cstdint>
#include <string>

#include "mods/mod_packages.h"
#include "tests/fuzz/fuzz_scratch.h"
#include "util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::filesystem::path path = fuzz_write("manifest.toml", data, size);
  try {
    MorvathenV4::ModPackageManager::read_manifest(path);
  } catch (const MorvathenV4::Error &) {
    // a refused manifest: only the file must stay as it was
  }
  fuzz_expect_unchanged(path, data, size);
  return 0;
}
