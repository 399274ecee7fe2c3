// Entry-point loading of the OpenGL backend.
#include "gpu/renderers/gpu_gl_loader.h"

#include <cstdio>

GlFunctions gl;

bool gl_load_functions(void *(*lookup)(void *user, const char *name), void *user) {
  if (!lookup) return false;
  // Filled locally and copied to `gl` only after the last lookup succeeded. The macro returns from
  // the function at the first missing name, so a failed load leaves the shared table as it was.
  GlFunctions f{};
#define MORV_GL_LOAD(type, name)                                          \
  f.name = reinterpret_cast<type>(lookup(user, "gl" #name));              \
  if (!f.name) {                                                          \
    std::printf("morvathen: GL entry point gl%s missing\n", #name);       \
    return false;                                                         \
  }
  MORV_GL_FUNCTIONS(MORV_GL_LOAD)
#undef MORV_GL_LOAD
  gl = f;
  return true;
}
