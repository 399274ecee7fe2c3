// Generated code speed: a CPU-bound guest program (CRC-32 over 1 MiB, heap
// sort) run headless from reset through the recompiled kernel and program.
// Reports emulated cycles per host second over the console's 33.8688 MHz.
#include <cstdio>
#include <string>

#include "bench_common.h"
#include "core/psx_cycles.h"
#include "frontend/psx_main.h"

int main() {
  std::string bios = MORV_SHIPPED_BIOS;
  char arg0[] = "bench_generated_cpu", headless[] = "--headless", bios_flag[] = "--bios";
  char *argv[] = {arg0, headless, bios_flag, bios.data(), nullptr};
  const double t0 = bench::now_seconds();
  const int rc = psx_main(4, argv);
  const double t1 = bench::now_seconds();
  if (rc != 0) {
    std::fprintf(stderr, "bench_generated_cpu: guest run failed (%d)\n", rc);
    return 1;
  }
  const double cycles = double(psx_get_cycle_count());
  const double ratio = cycles / (t1 - t0) / double(PSX_CPU_HZ);
  std::printf("bench_generated_cpu: %.0f emulated cycles in %.3f s\n", cycles, t1 - t0);
  return bench::report("generated_cpu", ratio, "emulated cycles per host second / 33.8688 MHz", "min", 25.0);
}
