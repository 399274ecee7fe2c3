// Idle-loop skip: the host CPU time of a guest waiting for 1200 VBlanks with
// the skip, over the time of running the same wait instruction by instruction.
// Each run is a child process of this one (one machine per process). The
// figure is the CPU time of the child's run (start-up of the machine, the
// guest, shutdown), not of loading the program, which is the same for both;
// CPU seconds, unlike wall time, do not grow with other work on the machine.
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_common.h"
#include "core/psx_idle_skip.h"
#include "core/psx_idle_skip_diag.h"
#include "frontend/psx_main.h"

extern char **environ;

namespace {
constexpr int kRounds = 3;

struct Times {
  double run = -1, process = -1;
};

double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* One child run with PSX_IDLE_SKIP set to `skip`: the CPU seconds of its run,
   written by the child to the pipe named in BENCH_IDLE_FD, and of the whole
   process. The poll-loop skip, which would take the wait first, is off. */
Times timed_child(char **argv, const char *skip) {
  Times t;
  int fds[2];
  if (pipe(fds) != 0) return t;
  setenv("BENCH_IDLE_CHILD", "1", 1);
  setenv("BENCH_IDLE_FD", std::to_string(fds[1]).c_str(), 1);
  setenv("PSX_IDLE_SKIP", skip, 1);
  setenv("PSX_POLL_SKIP", "0", 1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid;
  const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  char text[64] = {};
  if (spawned == 0) {
    size_t got = 0;
    ssize_t n;
    while (got + 1 < sizeof text && (n = read(fds[0], text + got, sizeof text - 1 - got)) > 0) got += (size_t)n;
  }
  close(fds[0]);
  if (spawned != 0) return t;
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return t;
  t.run = std::atof(text);
  t.process = bench::cpu_seconds(ru);
  return t;
}

int run_child(int argc, char **argv) {
  std::vector<char *> args(argv, argv + argc);
  const double t0 = process_cpu_seconds();
  const int rc = psx_main((int)args.size(), args.data());
  const double secs = process_cpu_seconds() - t0;
  std::printf("bench idle_skip child: %llu skips, %llu cycles skipped\n", (unsigned long long)g_idle_skip_diag.count,
              (unsigned long long)g_idle_skip_diag.cycles);
  if (const char *fd = std::getenv("BENCH_IDLE_FD")) {
    const std::string line = std::to_string(secs) + "\n";
    if (write(std::atoi(fd), line.data(), line.size()) != (ssize_t)line.size()) return 1;
  }
  return rc;
}
}  // namespace

int main(int argc, char **argv) {
  if (std::getenv("BENCH_IDLE_CHILD")) return run_child(argc, argv);
  /* Other work on the machine only adds time: the fastest of a few
     alternating runs of each kind is the figure. */
  Times stepped{1e9, 1e9}, skipped{1e9, 1e9};
  for (int round = 0; round < kRounds; round++) {
    const Times a = timed_child(argv, "0"), b = timed_child(argv, "1");
    if (a.run <= 0 || b.run <= 0) {
      std::fprintf(stderr, "bench idle_skip: a run failed\n");
      return 1;
    }
    stepped = {std::min(stepped.run, a.run), std::min(stepped.process, a.process)};
    skipped = {std::min(skipped.run, b.run), std::min(skipped.process, b.process)};
  }
  std::printf("bench idle_skip: run %.3f CPU s instruction by instruction, %.3f CPU s with the skip; whole process "
              "%.3f and %.3f (fastest of %d)\n",
              stepped.run, skipped.run, stepped.process, skipped.process, kRounds);
  return bench::report("core_idle_skip", skipped.run / stepped.run, "host CPU time of the run with the skip / without",
                       "max", 0.10);
}
