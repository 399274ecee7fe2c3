// Interpreter speed: the execution-core benchmark's CPU-bound guest program
// (CRC-32 over 1 MiB of RAM, then a sort) run through the interpreter alone.
// Reports emulated cycles per host second over the console's 33.8688 MHz.
#include <cstdlib>
#include <vector>

#include "bench_common.h"
#include "core/interp_cache.h"
#include "core/interpreter.h"
#include "core/psx_cycles.h"
#include "frontend/psx_main.h"

int main(int argc, char **argv) {
  setenv("PSX_FORCE_INTERP", "1", 1);
  std::vector<char *> args(argv, argv + argc);
  const double t0 = bench::now_seconds();
  const int rc = psx_main((int)args.size(), args.data());
  const double secs = bench::now_seconds() - t0;
  if (rc != 0) return rc;
  const double ratio = (double)psx_get_cycle_count() / secs / (double)PSX_CPU_HZ;
  std::printf("bench core_guest_cpu_interp: %llu cycles, %llu instructions interpreted (%llu decodes) in %.3f s\n",
              (unsigned long long)psx_get_cycle_count(), (unsigned long long)g_interp.insns_run,
              (unsigned long long)g_interp_cache.decodes, secs);
  return bench::report("core_guest_cpu_interp", ratio, "emulated cycles per host second / 33.8688 MHz", "min", 5.0);
}
