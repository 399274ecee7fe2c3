// The frame of gpu_frame_scene.h drawn by the OpenGL backend and by the
// software backend, at internal scales 1 and 4. A frame ends when the CPU
// copy holds its pixels (the read-back a presenter would wait for), or, for
// the OpenGL backend's own present path, when its 320 x 240 display area
// has been drawn into a 640 x 480 window and the card has finished. Reports
// draw calls and texture uploads per frame and the frame's cost over the
// 16.7 ms budget; needs an X display with OpenGL 3.3 core (Mesa llvmpipe
// under Xvfb), else it says so and reports nothing.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_common.h"
#include "gpu/gpu.h"
#include "gpu/gpu_frame_scene.h"
#include "gpu/gpu_render.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "gpu/renderers/gpu_sw_renderer.h"

namespace {

void *lookup(void *, const char *name) {
  return SDL_GL_GetProcAddress(name);
}

void window_size(void *, int *w, int *h) {
  *w = 640;
  *h = 480;
}

// Presents wait for the card instead of showing the hidden window.
void finish(void *) {
  static const auto gl_finish = (void (*)(void))SDL_GL_GetProcAddress("glFinish");
  gl_finish();
}

struct Frame {
  double ms;
  double draw_calls, uploads;
};

Frame run(bool opengl, int scale, const std::vector<uint32_t> &frame, int reps, bool present = false) {
  gl_renderer_shutdown();
  gr_set_backend(opengl ? 1 : 0);
  sw_renderer_set_scale(opengl ? 1 : scale);
  if (opengl) {
    gr_set_scale(scale);
    GlHostContext host{};
    host.get_proc_address = lookup;
    host.drawable_size = window_size;
    host.swap = finish;
    if (!gl_renderer_init_context(&host)) return Frame{-1, 0, 0};
  }
  gpu_init();
  bench_frame::load_texture();
  gl_renderer_restage_vram_after_savestate();
  double best = 1e9;
  gl_renderer_reset_counters();
  for (int r = 0; r < reps; ++r) {
    const double t0 = bench::now_seconds();
    for (uint32_t word : frame) gpu_write_gp0(word);
    if (present) {
      gl_renderer_invalidate_present();
      gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
    } else {
      gr_sync_cpu();
    }
    best = std::min(best, (bench::now_seconds() - t0) * 1000.0);
  }
  GlRendererCounters c{};
  gl_renderer_counters(&c);
  return Frame{best, (double)c.draw_calls / reps, (double)c.texture_uploads / reps};
}

}  // namespace

int main(int argc, char **argv) {
  const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  if (!std::getenv("DISPLAY") || SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::printf("bench_gl_frame: no X display; nothing measured\n");
    return 0;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_Window *window = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!context) {
    std::printf("bench_gl_frame: no OpenGL 3.3 core context (%s); nothing measured\n", SDL_GetError());
    SDL_Quit();
    return 0;
  }
  gr_register_backend(1, gl_backend_get());
  const std::vector<uint32_t> frame = bench_frame::build_frame();
  const double budget = 1000.0 / 60.0;
  const Frame gl1 = run(true, 1, frame, reps), gl4 = run(true, 4, frame, reps);
  const Frame gp1 = run(true, 1, frame, reps, true), gp4 = run(true, 4, frame, reps, true);
  const Frame sw1 = run(false, 1, frame, reps), sw4 = run(false, 4, frame, reps);
  gl_renderer_shutdown();
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  if (gl1.ms < 0 || gl4.ms < 0) {
    std::printf("bench_gl_frame: the OpenGL backend did not start; nothing measured\n");
    return 0;
  }
  std::printf("opengl frame: %.3f ms at 1x, %.3f ms at 4x; software %.3f ms at 1x, %.3f ms at 4x\n", gl1.ms, gl4.ms,
              sw1.ms, sw4.ms);
  std::printf("opengl frame presented without read-back: %.3f ms at 1x, %.3f ms at 4x\n", gp1.ms, gp4.ms);
  std::printf("opengl per frame: %.1f draw calls, %.1f texture uploads (2,000 triangles)\n", gl1.draw_calls,
              gl1.uploads);
  bench::report("gpu_gl_draw_calls", gl1.draw_calls / 20.0, "draw calls per frame / 20", "max", 1.0);
  bench::report("gpu_gl_frame_1x", gl1.ms / budget, "frame cost / 16.7 ms budget", "max", 1.0);
  bench::report("gpu_gl_frame_4x", gl4.ms / budget, "frame cost / 16.7 ms budget", "max", 1.0);
  bench::report("gpu_gl_present_1x", gp1.ms / budget, "presented frame cost / 16.7 ms budget", "max", 1.0);
  bench::report("gpu_gl_present_4x", gp4.ms / budget, "presented frame cost / 16.7 ms budget", "max", 1.0);
  return 0;
}
