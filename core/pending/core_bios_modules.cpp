// Weak stand-ins for native BIOS modules until the core builds them: no
// toolchain is found, so no module is known, cached or built.
#include <cstdio>

#include "media/bios_resolve_hooks.h"

#define WEAK extern "C" __attribute__((weak))

WEAK int psx_bios_module_supported(const char *) {
  return 0;
}
WEAK const char *psx_bios_module_known_id(u32, u32) {
  return nullptr;
}
WEAK int psx_bios_module_is_cached(const char *, const char *) {
  return 0;
}
WEAK const PsxBiosBackend *psx_bios_module_acquire(const char *, const char *, int, char *error, u32 capacity) {
  if (error && capacity) std::snprintf(error, capacity, "native BIOS modules are not available in this build");
  return nullptr;
}
