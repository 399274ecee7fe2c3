// Guest code outside the generated units through the runner: the speed
// programs (drawing, CPU, mixed) for 600 frames on the default path, each
// beside its --interp run (five rounds, the fastest of each), then the
// outside conformance programs gte-latency and dma on the default path
// (skipped when their folder is absent). Speeds
// are emulated seconds per CPU second of the runner process (user and
// system time, which a busy machine disturbs less than wall time).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench_common.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 5;

struct Run {
  bool ok = false;
  double emulated = 0, cpu = 0;
  std::string ram_digest;
};

std::map<std::string, std::string> read_result(const fs::path &file) {
  std::map<std::string, std::string> kv;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (const size_t sp = line.find(' '); sp != std::string::npos) kv[line.substr(0, sp)] = line.substr(sp + 1);
  return kv;
}

/* Runs the runner with args, its output into out/run.log; the speed from its
   result file and the CPU time the process took. */
Run run(const std::string &runner, std::vector<std::string> args, const fs::path &out) {
  Run r;
  std::error_code ec;
  fs::create_directories(out, ec);
  args.insert(args.begin(), runner);
  args.push_back("--out");
  args.push_back(out.string());
  const std::string log = (out / "run.log").string();
  std::fflush(stdout); /* the child would write the buffered lines again */
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    if (!std::freopen(log.c_str(), "w", stdout) || !std::freopen(log.c_str(), "a", stderr)) _exit(127);
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(runner.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  if (wait4(pid, &status, 0, &ru) != pid) return r;
  r.cpu = bench::cpu_seconds(ru);
  auto kv = read_result(out / "result.txt");
  r.emulated = std::atof(kv["emulated_seconds"].c_str());
  r.ram_digest = kv["sha256_ram"];
  r.ok = r.cpu > 0 && r.emulated > 0;
  if (!r.ok) std::fprintf(stderr, "bench_outside_code: no result from %s (see %s)\n", runner.c_str(), log.c_str());
  return r;
}

}  // namespace

int main(int argc, char **argv) {
  std::string runner, bios, guest_dir, conformance, out;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i], v = argv[i + 1];
    if (k == "--runner") runner = v;
    else if (k == "--bios") bios = v;
    else if (k == "--guest") guest_dir = v;
    else if (k == "--conformance") conformance = v;
    else if (k == "--out") out = v;
  }
  if (runner.empty() || bios.empty() || guest_dir.empty() || out.empty()) {
    std::fprintf(stderr, "usage: %s --runner FILE --bios FILE --guest DIR --out DIR [--conformance DIR]\n", argv[0]);
    return 2;
  }
  int failed = 0;
  for (const char *name : {"bench_draw", "bench_cpu_loop", "bench_mixed"}) {
    const std::string exe = (fs::path(guest_dir) / (std::string(name) + ".exe")).string();
    const std::vector<std::string> args = {"--bios", bios, "--exe", exe, "--frames", "600", "--time-limit", "600"};
    std::vector<std::string> interp_args = args;
    interp_args.push_back("--interp");
    /* Turn about, the least CPU time of each path: a busy machine only adds. */
    Run d, i;
    for (int round = 0; round < kRounds; round++) {
      const Run rd = run(runner, args, fs::path(out) / name / "default");
      const Run ri = run(runner, interp_args, fs::path(out) / name / "interp");
      if (!rd.ok || !ri.ok) {
        d.ok = false;
        break;
      }
      if (round == 0 || rd.cpu < d.cpu) d = rd;
      if (round == 0 || ri.cpu < i.cpu) i = ri;
    }
    if (!d.ok || !i.ok) {
      failed = 1;
      continue;
    }
    const double sd = d.emulated / d.cpu, si = i.emulated / i.cpu;
    std::printf("%s: 600 frames, %.3f s emulated; default %.3f CPU s (%.2fx), --interp %.3f CPU s (%.2fx)%s\n", name,
                d.emulated, d.cpu, sd, i.cpu, si, d.ram_digest == i.ram_digest ? "" : "; RAM DIFFERS");
    bench::report((std::string("outside_") + name).c_str(), sd, "emulated seconds per CPU second, default path",
                  "min", 3.0);
    bench::report((std::string("outside_") + name + "_vs_interp").c_str(), sd / si,
                  "default path speed over --interp speed", "min", 0.95);
  }
  if (conformance.empty() || !fs::is_directory(conformance)) {
    std::printf("bench_outside_code: no conformance programs at '%s', skipped\n", conformance.c_str());
    return failed;
  }
  /* Stopped by frame count until the runner ends them at their exit port. */
  const std::pair<const char *, const char *> programs[] = {{"gte-latency", "320"}, {"dma", "220"}};
  for (const auto &[name, frames] : programs) {
    const std::string exe = (fs::path(conformance) / "bin" / (std::string(name) + ".ps-exe")).string();
    const Run d = run(runner, {"--bios", bios, "--exe", exe, "--frames", frames, "--time-limit", "600"},
                      fs::path(out) / name);
    if (!d.ok) {
      failed = 1;
      continue;
    }
    std::printf("%s: %.3f s emulated in %.3f CPU s\n", name, d.emulated, d.cpu);
    bench::report((std::string("conformance_") + name).c_str(), d.emulated / d.cpu,
                  "emulated seconds per CPU second, default path", "min", 2.5);
  }
  return failed;
}
