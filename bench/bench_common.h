// Shared benchmark helpers: time, resident memory and the one report line
// "bench <name>: <ratio> (<what>) target <cmp> <target> met|MISSED load <1 min>".
#pragma once
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>
#include <unistd.h>

namespace bench {

inline double now_seconds() {
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

// User plus system seconds of a finished child (its rusage from wait4).
inline double cpu_seconds(const rusage &ru) {
  return (double)ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + (double)ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
}

// Resident memory of this process in MiB, 0 when it cannot be read.
inline double resident_mib() {
  long pages = 0, resident = 0;
  if (FILE *f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return (double)resident * (double)sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// The machine's load average over the last minute, -1 when it cannot be read:
// printed beside every figure, as a busy machine skews it.
inline double load_average() {
  double load[1];
  return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

// kind: "min" when the ratio must be at least target, "max" when at most.
inline int report(const char *name, double ratio, const char *what, const char *kind, double target) {
  const bool ok = kind[1] == 'i' ? ratio >= target : ratio <= target;
  std::printf("bench %s: %.3f (%s) target %s %.3f %s load %.2f\n", name, ratio, what, kind[1] == 'i' ? ">=" : "<=",
              target, ok ? "met" : "MISSED", load_average());
  return 0;
}

}  // namespace bench
