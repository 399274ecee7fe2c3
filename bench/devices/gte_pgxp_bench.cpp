// Cost of precise geometry on the GTE's per-triangle mix: RTPT, NCLIP, AVSZ3
// and the three SWC2 stores of the screen positions into a packet, with
// tracking and the geometry-correction cache on, over the same mix with them
// off. Also states the RAM shadow store's size.
#include <cstring>

#include "bench_common.h"
#include "bench/devices/gte_triangle_mix.h"
#include "devices/gte.h"
#include "devices/gte_hooks.h"
#include "devices/gte_precision.h"
#include "devices/pgxp.h"

namespace {

constexpr int kTriangles = bench::kGteTriangles;
constexpr int kRounds = 15;  // best round: the machine is shared
constexpr u32 kPackets = 0x80100000u;
u32 g_words[kTriangles][6];
u32 g_sink;

double best_round(CPUState &cpu) {
  double best = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    const double t0 = bench::now_seconds();
    for (int t = 0; t < kTriangles; ++t) {
      bench::gte_mix_triangle(cpu, g_words[t], g_sink);
      const u32 packet = kPackets + u32(t % 4096) * 32;
      for (u32 r = 12; r < 15; ++r) {
        g_sink += gte_read_data(&cpu, r);
        gte_precision_store_word(packet + 8 * (r - 12), r);
      }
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
  gte_precision_install_hooks();
  const double off = best_round(cpu);
  gte_geometry_correction_set(1);
  pgxp_set_enabled(1);
  const double on = best_round(cpu);
  PgxpStats st{};
  pgxp_get_stats(&st);
  std::printf("gte pgxp: %.1f ms off, %.1f ms on per %d triangles (%llu shadows stored, checksum %u)\n", off * 1e3,
              on * 1e3, kTriangles, (unsigned long long)st.swc2_stores, g_sink);
  std::printf("pgxp RAM shadow store: %.1f MiB (one 20-byte shadow per word of 8 MiB)\n",
              double(pgxp_ram_shadow_bytes()) / (1 << 20));
  return bench::report("gte_pgxp", on / off, "mix time with precise geometry over the mix without", "max", 1.5);
}
