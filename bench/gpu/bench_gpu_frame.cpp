// A frame of the software backend (the scene of gpu_frame_scene.h). Reports
// the frame's cost over the 16.7 ms budget at internal scales 1 and 4.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench_common.h"
#include "gpu/gpu_frame_scene.h"
#include "gpu/gpu.h"
#include "gpu/gpu_render.h"
#include "gpu/renderers/gpu_sw_renderer.h"

namespace {

using bench_frame::build_frame;
using bench_frame::load_texture;

double frame_ms(int scale, const std::vector<uint32_t> &frame, int reps) {
  gr_set_backend(0);
  sw_renderer_set_scale(scale);
  gpu_init();
  load_texture();
  double best = 1e9;
  for (int r = 0; r < reps; ++r) {
    const double t0 = bench::now_seconds();
    for (uint32_t word : frame) gpu_write_gp0(word);
    best = std::min(best, (bench::now_seconds() - t0) * 1000.0);
  }
  return best;
}

}  // namespace

// Optional arguments: frames drawn at 1x and at 4x (shorter runs for profiling).
int main(int argc, char **argv) {
  const int reps1 = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  const int reps4 = argc > 2 ? std::max(1, std::atoi(argv[2])) : 16;
  const std::vector<uint32_t> frame = build_frame();
  const double budget = 1000.0 / 60.0;
  const double one = frame_ms(1, frame, reps1);
  const double four = frame_ms(4, frame, reps4);
  std::printf("software frame: %.3f ms at 1x, %.3f ms at 4x (vector spans %s)\n", one, four,
              sw_renderer_vector_spans() ? "on" : "off");
  bench::report("gpu_sw_frame_1x", one / budget, "frame cost / 16.7 ms budget", "max", 0.15);
  bench::report("gpu_sw_frame_4x", four / budget, "frame cost / 16.7 ms budget", "max", 0.9);
  return 0;
}
