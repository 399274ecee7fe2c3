// Cost of widescreen on the GTE's per-triangle mix: RTPT, NCLIP and AVSZ3
// with the widescreen hooks in place and the 16:9 squash applied, over the
// same mix with no hooks.
#include <cstring>

#include "bench/devices/gte_triangle_mix.h"
#include "bench_common.h"
#include "devices/gte.h"
#include "devices/gte_hooks.h"
#include "devices/gte_ws.h"
#include "gpu/gpu.h"
#include "gpu/gpu_ws.h"
#include "gpu/gpu_ws_hooks.h"
#include "machine/machine.h"

namespace {

constexpr int kTriangles = bench::kGteTriangles;
constexpr int kRounds = 15;  // best round: the machine is shared
u32 g_words[kTriangles][6];
u32 g_sink;

double best_round(CPUState &cpu) {
  double best = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    const double t0 = bench::now_seconds();
    for (int t = 0; t < kTriangles; ++t) {
      bench::gte_mix_triangle(cpu, g_words[t], g_sink);
    }
    const double dt = bench::now_seconds() - t0;
    if (dt < best) best = dt;
  }
  return best;
}

}  // namespace

int main() {
  CPUState cpu;
  bench::gte_mix_camera(cpu);
  bench::gte_mix_triangles(g_words);
  const double plain = best_round(cpu);

  psx_machine_set_frame_count(1);
  gpu_init();
  gpu_ws_install_hooks();
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_SQUASH);
  gpu_ws_set_full_2d(1);
  gte_set_display_aspect(16, 9);
  const double wide = best_round(cpu);
  std::printf("gte widescreen: %.1f ms plain, %.1f ms squashed per %d triangles (checksum %u)\n", plain * 1e3,
              wide * 1e3, kTriangles, g_sink);
  return bench::report("gte_widescreen", wide / plain, "squashed mix time over the plain mix", "max", 1.5);
}
