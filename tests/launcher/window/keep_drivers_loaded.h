// Windows opened and closed in the test process load and unload the GL and
// Vulkan drivers each time; kept loaded, the drivers' own allocations stay
// named for the leak checker's suppressions instead of standing in an
// unloaded module.
#pragma once

#include <dlfcn.h>

[[maybe_unused]] static const bool kDriversKeptLoaded = [] {
  for (const char *lib : {"libGL.so.1", "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                          "libvulkan.so.1", "/usr/lib/x86_64-linux-gnu/libvulkan_lvp.so"})
    dlopen(lib, RTLD_NOW | RTLD_NODELETE);
  return true;
}();
