// Execution-core speed: a CPU-bound guest program (CRC-32 over 1 MiB of RAM,
// then a sort) booted headless from reset through generated code. Reports
// emulated cycles per host second over the console's 33.8688 MHz.
#include <vector>

#include "bench_common.h"
#include "core/psx_cycles.h"
#include "frontend/psx_main.h"

int main(int argc, char **argv) {
  std::vector<char *> args(argv, argv + argc);
  const double t0 = bench::now_seconds();
  const int rc = psx_main((int)args.size(), args.data());
  const double secs = bench::now_seconds() - t0;
  if (rc != 0) return rc;
  const double ratio = (double)psx_get_cycle_count() / secs / (double)PSX_CPU_HZ;
  std::printf("bench core_guest_cpu: %llu cycles in %.3f s\n", (unsigned long long)psx_get_cycle_count(), secs);
  return bench::report("core_guest_cpu", ratio, "emulated cycles per host second / 33.8688 MHz", "min", 25.0);
}
