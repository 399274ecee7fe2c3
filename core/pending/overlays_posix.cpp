// Weak stand-ins for the native overlay loader's services that native BIOS
// modules use, until overlays/ provides them: the dynamic-loader wrappers, the
// architecture tag of cache paths, no overlay runtime table and no
// autocompile toolchain.
#include <dlfcn.h>

#include <cstdio>

#include "core/psx_bios_module.h"

#define WEAK extern "C" __attribute__((weak))

WEAK const OverlayRuntimeCallbacks *overlay_loader_callbacks(void) {
  return nullptr;
}
WEAK const char *overlay_loader_arch_abi(void) {
  return "linux-x64";
}
WEAK int autocompile_toolchain_available(void) {
  return 0;
}
WEAK void *psx_overlay_posix_library_open(const char *path, char *err, size_t err_size) {
  void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!h && err && err_size) {
    const char *why = dlerror();
    std::snprintf(err, err_size, "%s", why ? why : "unknown dlopen error");
  }
  return h;
}
WEAK void *psx_overlay_posix_library_symbol(void *handle, const char *name) {
  return handle ? dlsym(handle, name) : nullptr;
}
WEAK void psx_overlay_posix_library_close(void *handle) {
  if (handle) dlclose(handle);
}
