// bench_debug_server
//  1. Server off: the frame's debug calls (the frame boundary, the input
//     override, and the polls the core makes) against a 59.94 Hz frame,
//     <= 0.001.
//  2. Server started and idle: the same, <= 0.005.
//  3. Resident memory a started server adds with nothing armed, <= 64 MiB.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_common.h"
#include "debug/debug_server.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 59.94;
/* A generous count of the core's polls in one frame: every 16,384 interrupt
   checks and every 1,024 SIO accesses. */
constexpr int kPollsPerFrame = 64;

double frame_cost(int frames) {
  const double t0 = bench::now_seconds();
  for (int f = 1; f <= frames; f++) {
    for (int p = 0; p < kPollsPerFrame; p++) debug_server_poll();
    (void)debug_server_get_input_override();
    debug_server_record_frame((uint64_t)f);
  }
  return (bench::now_seconds() - t0) / frames;
}

}  // namespace

int main() {
  const std::string dir = (std::filesystem::temp_directory_path() / "morv_bench_debug").string();
  setenv("XDG_STATE_HOME", dir.c_str(), 1);
  constexpr int kFrames = 200000;
  const double off = frame_cost(kFrames);
  char what[160];
  std::snprintf(what, sizeof what, "of a frame, server off, %.1f ns a frame", off * 1e9);
  bench::report("debug_server_off", off / kFrameSeconds, what, "max", 0.001);

  const double before = bench::resident_mib();
  if (!debug_server_init(20000 + (int)(getpid() % 20000), 0)) {
    std::fprintf(stderr, "bench: the debug server did not start\n");
    return 1;
  }
  const double on = frame_cost(kFrames);
  std::snprintf(what, sizeof what, "of a frame, server on and idle, %.1f ns a frame", on * 1e9);
  bench::report("debug_server_idle", on / kFrameSeconds, what, "max", 0.005);
  const double added = bench::resident_mib() - before;
  std::snprintf(what, sizeof what, "MiB resident added by a started server, nothing armed");
  bench::report("debug_server_resident", added, what, "max", 64.0);
  debug_server_shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
