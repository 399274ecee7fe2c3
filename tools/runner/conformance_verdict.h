// What an outside hardware test program reported, read from its TTY lines
// and how its run ended, and the checked-in table of what each program is
// expected to report.
//
// The programs report in one of three ways:
//   "Synthesis: SUCCESS|FAILURE Tests: N | Passing: P | Failing: F | Skipped: S"
//       (terminal colour sequences in it ignored; no Skipped part: none)
//   "success: all tests passed (T test cases, A assertions)" or
//   "error: some tests failed (F out of T test cases, ...)": counts of test
//       cases
//   "SUMMARY name=X passed=P failed=F info=I"
// A run with none of them is "halted" after a fatal halt, "endless" when the
// frame count or the time limit passed, "unsupported" when it stopped at a
// call the runtime does not provide, "info_only" when it printed the probes'
// end line (its findings without a summary), "no_verdict" when it ended
// otherwise.
//
// Table file: one program a line, "#" starts a comment line:
//   NAME VERDICT PASSED FAILED SKIPPED [NOTE...]
// VERDICT: all_passed, some_failed, info_only, no_verdict, unsupported,
// endless, halted.
#ifndef MORV_TOOLS_RUNNER_CONFORMANCE_VERDICT_H
#define MORV_TOOLS_RUNNER_CONFORMANCE_VERDICT_H

#include <map>
#include <string>
#include <vector>

namespace runner {

enum class Verdict { AllPassed, SomeFailed, InfoOnly, NoVerdict, Unsupported, Endless, Halted };

struct Outcome {
  Verdict verdict = Verdict::NoVerdict;
  int passed = 0, failed = 0, skipped = 0;
  bool operator==(const Outcome &) const = default;
};

struct TableEntry {
  Outcome outcome;
  std::string note;
};

const char *verdict_name(Verdict v);
bool verdict_from_name(const std::string &name, Verdict &out);
// "some_failed 4 11 0"
std::string describe(const Outcome &o);

// The outcome of one run: its TTY lines and result.txt's exit value.
Outcome judge_run(const std::vector<std::string> &tty, const std::string &exit);

// Parses table text; false with "<file>:<line>: <what>" in `error`.
bool parse_table(const std::string &text, const std::string &file, std::map<std::string, TableEntry> &out,
                 std::string &error);

// Empty when `got` is what the table holds; otherwise a sentence saying
// whether it is a regression or an improvement (which needs the table
// updated) and what changed.
std::string compare_outcome(const std::string &program, const Outcome &want, const Outcome &got);

}  // namespace runner

#endif
