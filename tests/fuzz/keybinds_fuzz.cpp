// "keybinds.ini": every line the loader can or cannot use; an existing file
// is read, never rewritten.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "input/keybinds.h"
#include "tests/fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::filesystem::path path = fuzz_write("keybinds.ini", data, size);
  psx_keybinds_init(fuzz_scratch().path().c_str());
  for (int player = 0; player <= PSX_KEYBINDS_PLAYERS + 1; ++player)
    for (int control = -1; control <= PSX_KEYBINDS_CONTROLS; ++control) {
      const int code = psx_keybinds_get_button(player, control);
      const int alt = psx_keybinds_get_button_alt(player, control);
      if (code < 0 || code > 517 || alt < 0 || alt > 517) std::abort();
    }
  fuzz_expect_unchanged(path, data, size);
  return 0;
}
