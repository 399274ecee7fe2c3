// psxrun_conformance: runs one outside hardware test program through a
// runner executable in each mode and compares what it reported with the
// checked-in table (tools/runner/conformance_verdict.h).
//
//   psxrun_conformance --runner EXE --bios ROM --table FILE --bin-dir DIR
//                      --program NAME --work DIR [--frames N] [--time-limit SECONDS]
//
// The program is DIR/NAME.ps-exe, run once on the kernel's generated code
// and once on the interpreter alone; each run ends at the test exit port, at
// the probes' "=== Done ===" line, at a halt, after N frames (default 3000,
// 50 emulated seconds: a program still running then is endless) or at the
// host time limit (default 600 seconds). The verdict reads the TTY lines and
// the exit alone, so the runs write no digests or pictures.
// Exit status 0 when both runs give the table's outcome, 1 otherwise (each
// difference called a regression or an improvement), 2 on bad arguments or a
// bad table, 77 (skipped) when the program's file is absent.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/runner/conformance_verdict.h"
#include "tools/runner/runner_check.h"
#include "tools/runner/runner_spawn.h"

namespace {
namespace fs = std::filesystem;

constexpr int kSkipped = 77;

struct Args {
  std::string runner, bios, table, bin_dir, program, work, frames = "3000", time_limit = "600";
};

int usage(const std::string &why) {
  std::fprintf(stderr,
               "psxrun_conformance: %s\nusage: psxrun_conformance --runner EXE --bios ROM --table FILE --bin-dir DIR "
               "--program NAME --work DIR [--frames N] [--time-limit SECONDS]\n",
               why.c_str());
  return 2;
}

bool parse_args(int argc, char **argv, Args &a, std::string &error) {
  const std::map<std::string, std::string *> opts = {
      {"--runner", &a.runner},   {"--bios", &a.bios}, {"--table", &a.table},          {"--bin-dir", &a.bin_dir},
      {"--program", &a.program}, {"--work", &a.work}, {"--frames", &a.frames}, {"--time-limit", &a.time_limit}};
  for (int i = 1; i < argc; i++) {
    const auto it = opts.find(argv[i]);
    if (it == opts.end() || i + 1 >= argc) {
      error = it == opts.end() ? std::string("unknown argument ") + argv[i] : std::string(argv[i]) + " needs a value";
      return false;
    }
    *it->second = argv[++i];
  }
  for (const std::string *s : {&a.runner, &a.bios, &a.table, &a.bin_dir, &a.program, &a.work})
    if (s->empty()) {
      error = "--runner, --bios, --table, --bin-dir, --program and --work are required";
      return false;
    }
  return true;
}

bool read_file(const fs::path &p, std::string &out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  Args a;
  std::string error, text;
  if (!parse_args(argc, argv, a, error)) return usage(error);
  if (!read_file(a.table, text)) return usage(a.table + ": cannot be read");
  std::map<std::string, runner::TableEntry> table;
  if (!runner::parse_table(text, a.table, table, error)) return usage(error);
  const auto entry = table.find(a.program);
  if (entry == table.end()) return usage(a.program + " is not in " + a.table);
  const fs::path exe = fs::path(a.bin_dir) / (a.program + ".ps-exe");
  std::error_code ec;
  if (!fs::is_regular_file(exe, ec)) {
    std::printf("%s: no %s, skipped\n", a.program.c_str(), exe.c_str());
    return kSkipped;
  }

  std::vector<std::string> failures;
  for (const std::string mode : {"default", "interp"}) {
    const fs::path out = fs::path(a.work) / mode;
    fs::remove_all(out, ec);
    fs::create_directories(out, ec);
    if (ec) return usage(out.string() + ": " + ec.message());
    std::vector<std::string> cmd = {a.runner,        "--bios", a.bios, "--exe", exe.string(), "--boot",
                                    "embedded",      "--out",  out.string(), "--frames",     a.frames,
                                    "--time-limit",  a.time_limit, "--stop-on-tty", "=== Done ===",
                                    "--outputs",     "none"};
    if (mode == std::string("interp")) cmd.push_back("--interp");
    runner::ChildEnd end;
    if (!runner::spawn_and_wait(cmd, out / "output.txt", end, error)) return usage(error);
    const runner::RunOutput run = runner::load_run_output(out);
    const auto exit = run.result.find("exit");
    const runner::Outcome got = runner::judge_run(run.tty, exit == run.result.end() ? "" : exit->second);
    std::string line;
    for (const std::string &s : cmd) line += (line.empty() ? "" : " ") + s;
    std::printf("---- %s: %s\n---- exit status %d; %s\n", mode.c_str(), line.c_str(), end.status,
                runner::describe(got).c_str());
    for (const std::string &l : run.tty)
      if (l.find("Error ") != std::string::npos || l.rfind("FAIL", 0) == 0) std::printf("  %s\n", l.c_str());
    const std::string diff = runner::compare_outcome(a.program, entry->second.outcome, got);
    if (!diff.empty()) failures.push_back(mode + ": " + diff);
  }
  if (!entry->second.note.empty()) std::printf("note: %s\n", entry->second.note.c_str());
  if (failures.empty()) return 0;
  for (const std::string &f : failures) std::printf("%s\n", f.c_str());
  return 1;
}
