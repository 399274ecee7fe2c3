#include "tests/gpu/gpu_gl_renderer/gl_test_context.h"

#include <GL/glcorearb.h>
#include <SDL.h>

#include <cstdlib>

#include "config/host_options.h"
#include "gpu/gpu.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "gpu/renderers/gpu_sw_renderer.h"
#include "tests/gpu/gpu_fixture.h"

namespace gltest {
namespace {

// Lives to the end of the process with the driver loaded, so that leak
// checking can tell the driver's allocations by their module; nothing is
// drawn at exit, when the driver may already be gone.
struct Context {
  SDL_Window *window = nullptr;
  SDL_GLContext gl = nullptr;
  std::string problem;
  Context() {
    if (!std::getenv("DISPLAY")) {
      problem = "no X display (DISPLAY is unset)";
      return;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      problem = std::string("SDL_Init: ") + SDL_GetError();
      return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    window = SDL_CreateWindow("gl test", 0, 0, kWindowW, kWindowH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    gl = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!gl) problem = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
  }
};

Context &context() {
  static Context c;
  return c;
}

void *lookup(void *, const char *name) {
  return SDL_GL_GetProcAddress(name);
}

// The presents' window: its size as the test sets it, and a swap that
// keeps the drawn picture instead of showing it.
int s_present_w = kWindowW, s_present_h = kWindowH;
Swapped s_swapped;

void drawable_size(void *, int *w, int *h) {
  *w = s_present_w;
  *h = s_present_h;
}

// Milliseconds that pass only when the clock is read (one per reading) or
// slept on: paced presents then fall on the same instants on any machine.
bool s_fake_clock;
unsigned long long s_fake_now = 1000;
unsigned long long fake_ticks(void *) {
  return s_fake_now++;
}
void fake_sleep(void *, unsigned ms) {
  s_fake_now += ms;
}

void swap(void *) {
  Swapped &p = s_swapped;
  p.w = s_present_w;
  p.h = s_present_h;
  p.rgba.assign((size_t)p.w * p.h * 4, 0);
  const auto bind = (PFNGLBINDFRAMEBUFFERPROC)SDL_GL_GetProcAddress("glBindFramebuffer");
  const auto read = (PFNGLREADPIXELSPROC)SDL_GL_GetProcAddress("glReadPixels");
  bind(GL_FRAMEBUFFER, 0);
  read(0, 0, p.w, p.h, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
  ++p.count;
  p.centres.push_back(p.at(p.w / 2, p.h / 2));
}

}  // namespace

const char *context_problem() {
  Context &c = context();
  return c.problem.empty() ? nullptr : c.problem.c_str();
}

GlHostContext host_context() {
  GlHostContext host{};
  host.get_proc_address = lookup;
  host.drawable_size = drawable_size;
  host.swap = swap;
  if (s_fake_clock) {
    host.ticks = fake_ticks;
    host.ticks_per_second = 1000;
    host.sleep_ms = fake_sleep;
  }
  return host;
}

void reset_gpu(bool opengl, int scale) {
  gl_renderer_shutdown();
  psx_host_options_set(nullptr);  // the switches as the environment says now
  gr_register_backend(1, gl_backend_get());
  gr_set_backend(opengl ? 1 : 0);
  sw_renderer_set_scale(1);
  if (opengl) {
    gr_set_scale(scale);
    const GlHostContext host = host_context();
    ASSERT_EQ(gl_renderer_init_context(&host), 1);
  } else {
    sw_renderer_set_scale(scale);
  }
  gpu_init();
  gputest::gp0({0xE3000000u, 0xE4000000u | 0x3FFu | 0x1FFu << 10, 0xE5000000u});
}

void use_fake_clock(bool on) {
  s_fake_clock = on;
}

void set_present_size(int w, int h) {
  s_present_w = w;
  s_present_h = h;
}

void plain_present_640x480() {
  set_present_size(640, 480);
  gl_renderer_set_display_aspect(4, 3);
  gl_renderer_set_post_gamma(1.0f);
  gl_renderer_set_scanlines(0, 0.5f);
}

Swapped &swapped() {
  return s_swapped;
}

u32 Swapped::at(int x, int y) const {
  const u8 *p = rgba.data() + ((size_t)(h - 1 - y) * w + x) * 4;
  return 0xFF000000u | (u32)p[0] << 16 | (u32)p[1] << 8 | p[2];
}

}  // namespace gltest
