// Idle-loop skip: the host CPU time of a guest waiting for 1200 VBlanks with
// the skip, over the time of running the same wait instruction by instruction.
// Each run is a child process of this one (one machine per process); its CPU
// seconds, unlike its wall time, do not grow with other work on the machine.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_common.h"
#include "core/psx_idle_skip.h"
#include "core/psx_idle_skip_diag.h"
#include "frontend/psx_main.h"

extern char **environ;

namespace {
/* CPU seconds of one child run with PSX_IDLE_SKIP set to `skip`, or -1. The
   poll-loop skip, which would take the wait first, is off in both. */
double timed_child(char **argv, const char *skip) {
  setenv("BENCH_IDLE_CHILD", "1", 1);
  setenv("PSX_IDLE_SKIP", skip, 1);
  setenv("PSX_POLL_SKIP", "0", 1);
  pid_t pid;
  if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return bench::cpu_seconds(ru);
}
}  // namespace

int main(int argc, char **argv) {
  if (std::getenv("BENCH_IDLE_CHILD")) {
    std::vector<char *> args(argv, argv + argc);
    const int rc = psx_main((int)args.size(), args.data());
    std::printf("bench idle_skip child: %llu skips, %llu cycles skipped\n", (unsigned long long)g_idle_skip_count,
                (unsigned long long)g_idle_skip_cycles);
    return rc;
  }
  const double stepped = timed_child(argv, "0");
  const double skipped = timed_child(argv, "1");
  if (stepped <= 0 || skipped <= 0) {
    std::fprintf(stderr, "bench idle_skip: a run failed\n");
    return 1;
  }
  std::printf("bench idle_skip: %.3f CPU s instruction by instruction, %.3f CPU s with the skip\n", stepped, skipped);
  return bench::report("core_idle_skip", skipped / stepped, "host CPU time with the skip / without", "max", 0.10);
}
