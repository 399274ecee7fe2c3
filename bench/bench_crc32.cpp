// CRC-32 over 2 MiB of guest RAM, as the netplay frame digest does every frame:
// cost of one digest over the 16.7 ms frame budget.
#include <cstdint>
#include <vector>

#include "bench_common.h"
#include "util/crc32.h"

int main() {
  std::vector<uint8_t> ram(2 << 20);
  for (size_t i = 0; i < ram.size(); ++i) ram[i] = uint8_t(i * 2654435761u >> 24);
  volatile uint32_t sink = 0;
  const int reps = 200;
  const double t0 = bench::now_seconds();
  for (int i = 0; i < reps; ++i) sink = sink + crc32_compute(ram.data(), ram.size());
  const double per = (bench::now_seconds() - t0) / reps;
  return bench::report("crc32_2mib_digest", per / 0.0167, "digest time over a 16.7 ms frame", "max", 0.1);
}
