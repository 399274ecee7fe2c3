// psxrun_test: runs one guest test program through a runner executable, once
// per mode its folder asks for, and checks every run against the folder's
// expectations (tools/runner/runner_expect.h). Exit status 0 when all agree,
// 1 on a mismatch (each one described), 2 on bad arguments or a bad folder.
//
//   psxrun_test --runner EXE --bios ROM --test DIR --work DIR [--exe FILE]
//               [--elf FILE] [--expect FILE] [-- runner arguments...]
// --expect reads the expectations from FILE instead of DIR/expect.txt.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/runner/elf_symbols.h"
#include "tools/runner/runner_check.h"
#include "tools/runner/runner_expect.h"
#include "tools/runner/runner_spawn.h"

namespace {
namespace fs = std::filesystem;
using runner::Expectations;

// `exe`, `elf` and `expect` may stay empty; the other strings are required. `extra` holds what
// follows "--", unparsed.
struct Args {
  std::string runner, bios, test, work, exe, elf, expect;
  std::vector<std::string> extra;
};

int usage(const std::string &why) {
  std::fprintf(stderr,
               "psxrun_test: %s\nusage: psxrun_test --runner EXE --bios ROM --test DIR --work DIR [--exe FILE] "
               "[--elf FILE] [--expect FILE] [-- runner arguments...]\n",
               why.c_str());
  return 2;
}

// A repeated option keeps its last value.
bool parse_args(int argc, char **argv, Args &a, std::string &error) {
  const std::map<std::string, std::string *> opts = {{"--runner", &a.runner}, {"--bios", &a.bios}, {"--test", &a.test},
                                                     {"--work", &a.work},     {"--exe", &a.exe},   {"--elf", &a.elf},
                                                     {"--expect", &a.expect}};
  for (int i = 1; i < argc; i++) {
    const std::string s = argv[i];
    if (s == "--") {
      a.extra.assign(argv + i + 1, argv + argc);
      break;
    }
    const auto it = opts.find(s);
    // The word after an option is taken as its value whatever it looks like: "--exe --elf" sets
    // exe to "--elf".
    if (it == opts.end() || i + 1 >= argc) {
      error = it == opts.end() ? "unknown argument " + s : s + " needs a value";
      return false;
    }
    *it->second = argv[++i];
  }
  if (a.runner.empty() || a.bios.empty() || a.test.empty() || a.work.empty()) {
    error = "--runner, --bios, --test and --work are required";
    return false;
  }
  return true;
}

// Builds the command for one mode. Modes other than hle, fiber and interp add no switch of their
// own, so they run with the runner's defaults plus what the folder and the caller ask for.
std::vector<std::string> runner_argv(const Args &a, const Expectations &e, const std::string &mode,
                                     const fs::path &out) {
  std::vector<std::string> v = {a.runner, "--bios", a.bios, "--out", out.string()};
  // The boot kind goes along only with a program; without --exe neither switch is passed.
  if (!a.exe.empty()) {
    v.insert(v.end(), {"--exe", a.exe, "--boot", e.boot});
  }
  // Zero frames means no --frames switch, leaving the limit to the runner.
  if (e.frames) v.insert(v.end(), {"--frames", std::to_string(e.frames)});
  // A zero interval leaves periodic dumps off.
  if (const uint64_t k = runner::dump_interval_for(e.picture_frames))
    v.insert(v.end(), {"--dump-every", std::to_string(k)});
  v.insert(v.end(), {"--time-limit", std::to_string(int(e.time_limit))});
  // Pictures are requested only when the folder lists some to compare; digests are always written.
  v.insert(v.end(), {"--outputs", e.pictures.empty() ? "digests" : "digests,pictures"});
  if (mode == "hle" || mode == "fiber") v.insert(v.end(), {"--scheduler", mode});
  if (mode == "interp") v.push_back("--interp");
  // The caller's arguments go last, after every switch derived from the folder.
  v.insert(v.end(), a.extra.begin(), a.extra.end());
  return v;
}

}  // namespace

// Symbols are resolved once, before any run, so all modes are checked against the same texts.
// Mismatches gather in `failures` until every mode has run, while setup errors return 2 at once.
int main(int argc, char **argv) {
  Args a;
  std::string error;
  if (!parse_args(argc, argv, a, error)) return usage(error);
  Expectations e;
  if (!runner::load_test_folder(a.test, a.expect, e, error)) return usage(error);
  /* Crash notes, report values and output texts name code by symbol. */
  std::vector<std::string *> texts;
  // These pointers reach into `e` so that resolving rewrites the expectations in place. The
  // containers must not grow or shrink while `texts` is in use.
  for (std::string &c : e.crashes) texts.push_back(&c);
  for (auto &r : e.reports) texts.push_back(&r.second);
  for (std::string &o : e.outputs) texts.push_back(&o);
  // A "{" in any text marks a symbol reference. Without one the ELF file is never opened and --elf
  // may be left out.
  const bool symbolic = [&] {
    for (const std::string *t : texts)
      if (t->find('{') != std::string::npos) return true;
    return false;
  }();
  if (symbolic) {
    std::map<std::string, uint32_t> syms;
    if (a.elf.empty()) return usage("the expectations name symbols: --elf is required");
    if (!runner::read_elf_symbols(a.elf, syms, error)) return usage(error);
    for (std::string *t : texts)
      if (!runner::resolve_symbols(*t, syms, error)) return usage(a.elf + ": " + error);
  }

  // Set in this process before the first run and replacing inherited values, so the settings stay
  // the same for all modes.
  for (const auto &[name, value] : e.env) setenv(name.c_str(), value.c_str(), 1);
  std::vector<std::string> failures;
  std::vector<std::string> reference;
  std::string reference_mode;
  for (const std::string &mode : e.modes) {
    const fs::path out = fs::path(a.work) / mode;
    std::error_code ec;
    // Clears what an earlier invocation left, because load_run_output can't tell an old result.txt
    // or picture from one this run produced.
    fs::remove_all(out, ec);
    fs::create_directories(out, ec);
    if (ec) return usage(out.string() + ": " + ec.message());
    const fs::path log = out / "output.txt";
    const std::vector<std::string> cmd = runner_argv(a, e, mode, out);
    runner::ChildEnd end;
    if (!runner::spawn_and_wait(cmd, log, end, error)) return usage(error);
    runner::RunOutput run = runner::load_run_output(out);
    // load_run_output reads only files, so the exit status, signal and captured output have to be
    // filled in here before check_run sees them.
    run.status = end.status;
    run.signal = end.signal;
    std::ifstream in(log, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    run.output = text.str();
    std::string line;
    for (const std::string &s : cmd) line += (line.empty() ? "" : " ") + s;
    std::printf("---- %s: %s\n---- exit %d\n%s", mode.c_str(), line.c_str(), run.status, run.output.c_str());
    for (const std::string &f : runner::check_run(e, run, a.test, out)) failures.push_back(mode + ": " + f);
    const std::vector<std::string> verdicts = runner::verdict_lines(run.tty);
    // The first mode supplies the reference, and later modes must report the same PASS and FAIL
    // lines in the same order. This catches a mode that differs even where the folder names no
    // such line.
    if (reference_mode.empty()) {
      reference = verdicts;
      reference_mode = mode;
    } else {
      for (const std::string &d : runner::line_diff(reference, verdicts))
        failures.push_back(mode + ": PASS/FAIL lines differ from " + reference_mode + ": " + d);
    }
  }
  if (failures.empty()) return 0;
  std::printf("guest test %s failed:\n", fs::path(a.test).filename().c_str());
  for (const std::string &f : failures) std::printf("  %s\n", f.c_str());
  return 1;
}
