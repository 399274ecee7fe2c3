// An OpenGL 3.3 core context in a hidden SDL window for the OpenGL backend,
// and the GPU switched between the software and OpenGL backends.
#pragma once

#include <string>

#include "gpu/gpu_render.h"

namespace gltest {

// The context (made once per process); null text when it is up, else why not.
const char *context_problem();
// A powered-on GPU on the software backend (false) or the OpenGL backend at
// `scale` (true) with the whole of VRAM as drawing area and no offset.
void reset_gpu(bool opengl, int scale = 1);

}  // namespace gltest

#define GL_TEST_NEEDS_CONTEXT()                                          \
  do {                                                                   \
    if (const char *why = gltest::context_problem()) GTEST_SKIP() << why; \
  } while (0)
