// GTE throughput on the per-triangle mix of a 3D scene: three vertex writes
// pairs, RTPT, NCLIP, AVSZ3 and the reads of MAC0 and OTZ, through the same
// entry points generated code calls.
#include <cstring>

#include "bench_common.h"
#include "bench/devices/gte_triangle_mix.h"
#include "devices/gte.h"

int main() {
  CPUState cpu;
  bench::gte_mix_camera(cpu);
  constexpr int kTriangles = bench::kGteTriangles;
  constexpr int kRounds = 20;  // best round: the machine is shared, so single rounds are noisy
  // The vertex words sit in memory, as a game's LWC2 loads find them.
  static u32 words[kTriangles][6];
  bench::gte_mix_triangles(words);
  u32 sink = 0;
  double best = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    const double t0 = bench::now_seconds();
    for (int t = 0; t < kTriangles; ++t) {
      bench::gte_mix_triangle(cpu, words[t], sink);
    }
    const double dt = bench::now_seconds() - t0;
    if (dt < best) best = dt;
  }
  // The console runs this mix in 23 + 8 + 5 cycles per triangle at 33.8688 MHz.
  const double console_per_second = 33868800.0 / (23 + 8 + 5);
  const double host_per_second = kTriangles / best;
  std::printf("gte: %.1f M triangles/s (checksum %u)\n", host_per_second / 1e6, sink);
  return bench::report("gte_rtpt_nclip_avsz3", host_per_second / console_per_second,
                       "triangles per second over the console's rate", "min", 10.0);
}
