// Compares one headless run's outputs with what its test folder expects and
// describes every mismatch in a readable line.
#ifndef MORV_TOOLS_RUNNER_RUNNER_CHECK_H
#define MORV_TOOLS_RUNNER_RUNNER_CHECK_H

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/runner/runner_expect.h"

namespace runner {

struct RunOutput {
  int status = -1;  // exit status; -1 when ended by a signal
  int signal = 0;
  std::string output;                         // standard output and error
  std::map<std::string, std::string> result;  // result.txt
  std::vector<std::string> tty;               // tty.txt
  bool has_crash_note = false, has_report = false;
  std::string crash_note, report;
};

// Reads result.txt, tty.txt and the reports of an output folder (what is
// missing stays empty).
RunOutput load_run_output(const std::filesystem::path &dir);
// The TTY lines that report a result: "PASS ..." and "FAIL ...".
std::vector<std::string> verdict_lines(const std::vector<std::string> &tty);
// A readable difference of two line lists (empty when equal): the first
// differing line with its neighbours.
std::vector<std::string> line_diff(const std::vector<std::string> &want, const std::vector<std::string> &got);
// Empty when both pictures have the same size and pixels; otherwise what differs.
std::string compare_pictures(const std::filesystem::path &want, const std::filesystem::path &got);
// Every mismatch of the run against `e` (symbols already resolved). A
// produced picture that differs from its reference is copied beside the
// reference as <name>.actual.png.
std::vector<std::string> check_run(const Expectations &e, const RunOutput &run, const std::filesystem::path &test_dir,
                                   const std::filesystem::path &out_dir);

}  // namespace runner

#endif
