// "bios.cfg" and "disc.cfg" beside the executable: the remembered path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "util/exe_dir.h"
#include "media/disc_run.h"
#include "tests/fuzz/fuzz_scratch.h"

// Feeds the same bytes to both sidecar names, and for each the remembered path must be free of
// newlines and must not end in a carriage return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string argv0 = (fuzz_scratch() / "morvathen").string();
  for (const char *name : {"bios.cfg", "disc.cfg"}) {
    const std::filesystem::path path = fuzz_write(name, data, size);
    const std::filesystem::path cached = read_cached_path(argv0.c_str(), name);
    const std::string line = cached.string();
    // An empty path is accepted; the emptiness test comes first because back() on an empty string
    // is undefined.
    if (line.find('\n') != std::string::npos || (!line.empty() && line.back() == '\r')) std::abort();
    (void)normalize_disc_path_for_launch(cached);
    fuzz_expect_unchanged(path, data, size);
  }
  return 0;
}
