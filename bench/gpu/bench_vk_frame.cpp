// The frame of gpu_frame_scene.h drawn by the Vulkan backend and by the
// software backend, at internal scales 1 and 4. A frame ends when the CPU
// copy holds its pixels (the read-back a presenter would wait for). Reports
// draw calls and pipeline binds per frame and the frame's cost over the
// 16.7 ms budget; needs the system's Vulkan loader with a device (Mesa
// lavapipe without a graphics card), else it says so and reports nothing.
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_common.h"
#include "gpu/gpu.h"
#include "gpu/gpu_frame_scene.h"
#include "gpu/gpu_render.h"
#include "gpu/renderers/gpu_sw_renderer.h"
#include "gpu/renderers/gpu_vk_renderer.h"

namespace {

void *s_gipa = nullptr;

void *lookup(void *) {
  return s_gipa;
}

struct Frame {
  double ms;
  double draw_calls, binds;
};

Frame run(bool vulkan, int scale, const std::vector<uint32_t> &frame, int reps) {
  vk_renderer_shutdown();
  gr_set_backend(vulkan ? 2 : 0);
  sw_renderer_set_scale(vulkan ? 1 : scale);
  if (vulkan) {
    gr_set_scale(scale);
    const VkHostContext host{nullptr, lookup, nullptr, nullptr, nullptr};
    if (!vk_renderer_init_context(&host)) return Frame{-1, 0, 0};
  }
  gpu_init();
  bench_frame::load_texture();
  vk_renderer_restage_vram_after_savestate();
  double best = 1e9;
  vk_renderer_reset_counters();
  for (int r = 0; r < reps; ++r) {
    const double t0 = bench::now_seconds();
    for (uint32_t word : frame) gpu_write_gp0(word);
    gr_sync_cpu();
    best = std::min(best, (bench::now_seconds() - t0) * 1000.0);
  }
  VkRendererCounters c{};
  vk_renderer_counters(&c);
  return Frame{best, (double)c.draw_calls / reps, (double)c.pipeline_binds / reps};
}

}  // namespace

int main(int argc, char **argv) {
  const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  void *lib = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
  s_gipa = lib ? dlsym(lib, "vkGetInstanceProcAddr") : nullptr;
  if (!s_gipa) {
    std::printf("bench_vk_frame: no Vulkan loader; nothing measured\n");
    return 0;
  }
  gr_register_backend(2, vk_backend_get());
  const std::vector<uint32_t> frame = bench_frame::build_frame();
  const double budget = 1000.0 / 60.0;
  const Frame vk1 = run(true, 1, frame, reps), vk4 = run(true, 4, frame, reps);
  const Frame sw1 = run(false, 1, frame, reps), sw4 = run(false, 4, frame, reps);
  vk_renderer_shutdown();
  if (vk1.ms < 0 || vk4.ms < 0) {
    std::printf("bench_vk_frame: the Vulkan backend did not start; nothing measured\n");
    return 0;
  }
  std::printf("vulkan frame: %.3f ms at 1x, %.3f ms at 4x; software %.3f ms at 1x, %.3f ms at 4x\n", vk1.ms, vk4.ms,
              sw1.ms, sw4.ms);
  std::printf("vulkan per frame: %.1f draw calls, %.1f pipeline binds (2,000 triangles)\n", vk1.draw_calls, vk1.binds);
  bench::report("gpu_vk_draw_calls", vk1.draw_calls / 20.0, "draw calls per frame / 20", "max", 1.0);
  bench::report("gpu_vk_pipeline_binds", vk1.binds / 20.0, "pipeline binds per frame / 20", "max", 1.0);
  bench::report("gpu_vk_frame_1x", vk1.ms / budget, "frame cost / 16.7 ms budget", "max", 1.0);
  bench::report("gpu_vk_frame_4x", vk4.ms / budget, "frame cost / 16.7 ms budget", "max", 1.0);
  return 0;
}
