// Frame times while the autocompile tier runs compile children: every
// "frame" does a fixed amount of work and then the per-frame poll (and a new
// request once a run is completed), as the host does after presenting. The
// main thread must never wait on the child: the slowest frame is compared
// with the median.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_common.h"
#include "overlays/overlay_autocompile.h"

namespace {

/* A few milliseconds of integer work: a light frame of the 16.7 ms budget. */
uint64_t frame_work(uint64_t seed) {
  uint64_t h = seed;
  for (int i = 0; i < 3200000; i++) h = (h ^ (uint64_t)i) * 0x100000001b3ull;
  return h;
}

}  // namespace

int main() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench_autocompile_frames";
  std::filesystem::create_directories(dir);
  {
    std::ofstream src(dir / "unit.c");
    for (int i = 0; i < 40; i++)
      src << "int f" << i << "(int x){int s=0;for(int k=0;k<x;k++)s+=k*" << i << "^(s>>3);return s;}\n";
  }
  /* A real compile with chatty output, then the result line. */
  const std::string cmd = "cc -O1 -c unit.c -o unit.o && seq 1 20000 && echo 'PSX_SHARD_RESULT ok=1 failed=0 skipped=0'";
  autocompile_configure(cmd.c_str(), dir.c_str());
  /* The same frames without compile runs first: the machine's own spread. */
  uint64_t sink = 0;
  int runs = 0;
  const auto frames_of = [&](bool compile) {
    std::vector<double> frames;
    for (int f = 0; f < 500; f++) {
      const double t0 = bench::now_seconds();
      sink += frame_work(sink + (uint64_t)f);
      if (compile) {
        autocompile_poll_main();
        if (!autocompile_busy() && autocompile_request()) runs++;
      }
      frames.push_back(bench::now_seconds() - t0);
    }
    std::sort(frames.begin(), frames.end());
    return frames;
  };
  const std::vector<double> quiet = frames_of(false);
  const std::vector<double> sorted = frames_of(true);
  autocompile_shutdown();
  std::filesystem::remove_all(dir);
  const double median = sorted[sorted.size() / 2], worst = sorted.back();
  std::printf("bench_autocompile_frames: %d compile runs, median frame %.3f ms, worst %.3f ms; without compiles "
              "worst/median %.3f (sink %llu)\n",
              runs, median * 1e3, worst * 1e3, quiet.back() / quiet[quiet.size() / 2], (unsigned long long)(sink & 1));
  return bench::report("autocompile_frames", worst / median, "worst frame over median during compile runs", "max", 1.5);
}
