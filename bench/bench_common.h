// Shared reporting for benchmarks: one line "bench <name>: <ratio> (<what>) target <cmp> <target>".
#pragma once
#include <chrono>
#include <cstdio>

namespace bench {

inline double now_seconds() {
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

// kind: "min" when the ratio must be at least target, "max" when at most.
inline int report(const char *name, double ratio, const char *what, const char *kind, double target) {
  const bool ok = kind[1] == 'i' ? ratio >= target : ratio <= target;
  std::printf("bench %s: %.3f (%s) target %s %.3f %s\n", name, ratio, what, kind[1] == 'i' ? ">=" : "<=", target,
              ok ? "met" : "MISSED");
  return 0;
}

}  // namespace bench
