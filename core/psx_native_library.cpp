// The dynamic-loader wrappers and the architecture tag of the cache paths of
// natively compiled code (native BIOS modules).
#include <dlfcn.h>

#include <cstdio>

#include "core/psx_bios_module.h"

extern "C" {

void *psx_overlay_posix_library_open(const char *path, PsxError *err) {
  void *h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!h && err) {
    const char *why = dlerror();
    psx_error_set(err, "%s", why ? why : "unknown dlopen error");
  }
  return h;
}

void *psx_overlay_posix_library_symbol(void *handle, const char *name) {
  return handle ? dlsym(handle, name) : nullptr;
}

void psx_overlay_posix_library_close(void *handle) {
  if (handle) dlclose(handle);
}

const char *psx_native_arch_abi(void) {
  return "linux-x64";
}

}  // extern "C"
