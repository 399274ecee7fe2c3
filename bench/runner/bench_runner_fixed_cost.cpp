// The fixed cost of one headless run: the runner's whole process (start-up,
// boot, the exit outputs) on the smallest guest program, in processor seconds
// from wait4, the median of several runs. Reported with every exit output
// (the runner's default) and with none beside the text files (what the
// conformance driver asks for).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_common.h"
#include "runner/runner_bench_args.h"

extern char **environ;

namespace {

constexpr int kRuns = 9;
constexpr double kTargetSeconds = 0.03;

/* Processor seconds of one run; negative when it did not end with status 0. */
double run_once(std::vector<std::string> args) {
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return bench::cpu_seconds(ru);
}

double median_run(const std::vector<std::string> &args) {
  std::vector<double> t;
  for (int i = 0; i < kRuns; i++) {
    const double s = run_once(args);
    if (s < 0) return -1;
    t.push_back(s);
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
  bench::RunnerArgs args;
  if (!bench::parse_runner_args(argc, argv, args)) return 2;
  const std::string &runner = args.runner, &bios = args.bios, &exe = args.exe, &out = args.out;
  const std::vector<std::string> base = {runner, "--bios", bios, "--exe", exe, "--out", out};
  std::vector<std::string> bare = base;
  bare.insert(bare.end(), {"--outputs", "none"});
  const double all = median_run(base), none = median_run(bare);
  if (all < 0 || none < 0) {
    std::fprintf(stderr, "bench_runner_fixed_cost: %s did not end with status 0\n", runner.c_str());
    return 1;
  }
  std::printf("one run: %.4f s of processor time with every exit output, %.4f s with the text outputs alone\n", all,
              none);
  bench::report("runner_fixed_cost", all / kTargetSeconds, "processor seconds of a whole run over 0.03 s", "max", 1.0);
  bench::report("runner_fixed_cost_text_only", none / kTargetSeconds,
                "processor seconds of a whole run, --outputs none, over 0.03 s", "max", 1.0);
  return 0;
}
