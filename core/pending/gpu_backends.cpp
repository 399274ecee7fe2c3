// Weak stand-ins for the OpenGL and Vulkan backend tables until their
// renderers exist: none, so the software table stays active.
#include "gpu/gpu_render.h"

#define WEAK extern "C" __attribute__((weak))

WEAK GpuRenderBackend *gl_backend_get(void) {
  return nullptr;
}
WEAK GpuRenderBackend *vk_backend_get(void) {
  return nullptr;
}
