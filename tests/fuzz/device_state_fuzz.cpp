// State sections: every registered section's validate-and-apply, the way a
// device reads its blob back. The first byte picks the section, the rest is
// the blob.
#include <cstddef>
#include <cstdint>

#include "core/state_device.h"
#include "tests/fuzz/fuzz_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzz_machine_init();
  if (size == 0) return 0;
  const PsxStateSection *s = psx_state_section_at(data[0] % psx_state_section_count());
  PsxError why{};
  psx_state_device_validate(s, data + 1, size - 1, &why);
  psx_state_device_read(s, data + 1, size - 1);
  return 0;
}
