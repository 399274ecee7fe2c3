// Runs the runner executable for 600 frames and reports emulated time over
// host time from its result file (the run alone, start-up excluded), then the
// same with a display picture every 60 frames: the per-frame hook costs
// nothing beyond the pictures asked for.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench_common.h"
#include "runner/runner_bench_args.h"

namespace {

// The commands go through a shell, so each path is wrapped in single quotes. A quote inside closes
// the string, adds an escaped one and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string &s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// ok stays false until the exit status, the result file and the host time have all passed.
// emulated and host come from the result file, while process is timed around the whole shell
// command.
struct Run {
  bool ok = false;
  double emulated = 0, host = 0, process = 0;
};

// A null dump_every leaves the picture option out. The log is named after the run's folder but
// lies next to it, so the shell can open it before that folder exists; only the parent has to be
// there, and main creates it.
Run run_frames(const std::string &runner, const std::string &bios, const std::string &exe, const std::string &out,
               const char *dump_every) {
  std::string cmd = quote(runner) + " --bios " + quote(bios) + " --exe " + quote(exe) + " --out " + quote(out) +
                    " --frames 600 --time-limit 600";
  if (dump_every) cmd += std::string(" --dump-every ") + dump_every;
  const std::string log = out + ".log";
  cmd += " > " + quote(log) + " 2>&1";
  Run r;
  const double t0 = bench::now_seconds();
  const int st = std::system(cmd.c_str());
  r.process = bench::now_seconds() - t0;
  // std::system gives a wait status, not an exit code, so it is taken apart here; a child ended by
  // a signal is reported as -1.
  if (st == -1 || !WIFEXITED(st) || WEXITSTATUS(st) != 0) {
    std::fprintf(stderr, "bench_runner_frames: %s ended with status %d (output in %s)\n", runner.c_str(),
                 WIFEXITED(st) ? WEXITSTATUS(st) : -1, log.c_str());
    return r;
  }
  // Each line splits at its first space: "frames 600" gives kv["frames"] = "600". A missing file
  // leaves the map empty, and the lookups below then yield empty strings, which fail the check.
  std::map<std::string, std::string> kv;
  std::ifstream in(out + "/result.txt");
  for (std::string line; std::getline(in, line);)
    if (const size_t sp = line.find(' '); sp != std::string::npos) kv[line.substr(0, sp)] = line.substr(sp + 1);
  if (kv["exit"] != "frames" || kv["frames"] != "600") {
    std::fprintf(stderr, "bench_runner_frames: run stopped with exit '%s' after %s frames\n", kv["exit"].c_str(),
                 kv["frames"].c_str());
    return r;
  }
  r.emulated = std::atof(kv["emulated_seconds"].c_str());
  r.host = std::atof(kv["host_seconds"].c_str());
  // atof returns 0 for missing or unreadable text, so this test also keeps main from dividing by
  // zero.
  r.ok = r.host > 0;
  return r;
}

}  // namespace

int main(int argc, char **argv) {
  bench::RunnerArgs args;
  if (!bench::parse_runner_args(argc, argv, args)) return 2;
  const std::string &runner = args.runner, &bios = args.bios, &exe = args.exe, &out = args.out;
  std::error_code ec;
  std::filesystem::create_directories(out, ec); /* the runs' logs go beside their folders */
  if (ec) {
    std::fprintf(stderr, "bench_runner_frames: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  const Run plain = run_frames(runner, bios, exe, out + "/plain", nullptr);
  const Run dumps = run_frames(runner, bios, exe, out + "/dumps", "60");
  if (!plain.ok || !dumps.ok) return 1;
  std::printf("600 frames: %.3f s emulated, run %.3f s, process %.3f s; with 10 pictures: run %.3f s\n",
              plain.emulated, plain.host, plain.process, dumps.host);
  // 600 frames are about 10 s of emulated time at some 60 frames a second, so a ratio of 10 leaves
  // the run about 1 s of host time.
  bench::report("runner_600_frames", plain.emulated / plain.host, "emulated time over host time, runner run", "min",
                10.0);
  bench::report("runner_600_frames_dumps", dumps.emulated / dumps.host,
                "emulated time over host time, a picture every 60 frames", "min", 10.0);
  return 0;
}
