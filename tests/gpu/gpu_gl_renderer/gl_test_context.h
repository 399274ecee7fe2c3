// An OpenGL 3.3 core context in a hidden SDL window for the OpenGL backend,
// and the GPU switched between the software and OpenGL backends.
#pragma once

#include <string>
#include <vector>

#include "gpu/gpu_render.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "tests/display_required.h"

namespace gltest {

// The context (made once per process); null text when it is up, else why not.
const char *context_problem();
// A powered-on GPU on the software backend (false) or the OpenGL backend at
// `scale` (true) with the whole of VRAM as drawing area and no offset.
void reset_gpu(bool opengl, int scale = 1);

// The host record reset_gpu hands to gl_renderer_init_context.
GlHostContext host_context();

// The hidden window's size; presents fit into at most this much.
inline constexpr int kWindowW = 800, kWindowH = 600;

// The window size presents see (at most kWindowW x kWindowH).
void set_present_size(int w, int h);
// Plain presents into 640 x 480: a 4:3 box, no post gamma, no scanlines.
void plain_present_640x480();
// What the last swap showed, read from the window before the swap.
struct Swapped {
  int w = 0, h = 0, count = 0;
  std::vector<u8> rgba;      // bottom row first
  std::vector<u32> centres;  // the centre pixel of every swap
  // The pixel at (x, y) from the top-left as 0xFFRRGGBB.
  u32 at(int x, int y) const;
};
Swapped &swapped();
// From the next reset_gpu(true): paced presents on a clock that moves only
// when read or slept on.
void use_fake_clock(bool on);

}  // namespace gltest

// Without a context the test fails (see display_required.h).
#define GL_TEST_NEEDS_CONTEXT() MORV_NEEDS_DISPLAY(gltest::context_problem())
