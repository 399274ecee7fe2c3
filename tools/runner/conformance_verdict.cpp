/*
 * Reduces a test program's terminal output to an Outcome and compares it with a stored table.
 * judge_run strips colours from each line and offers it to three summary parsers, falling back on
 * the exit reason when none accepts a line. parse_table reads expected outcomes using the verdict
 * names that describe prints, and compare_outcome words the difference. The kNames table ties
 * names and ranks together for all of them.
 */
#include "tools/runner/conformance_verdict.h"

#include <cctype>
#include <cstdio>
#include <sstream>

namespace runner {

namespace {

struct Name {
  Verdict v;
  const char *text;
  int rank;  // higher is better
};
// A new verdict needs a row here, or it prints as "?", cannot be read from a table and ranks 0.
// The three verdicts with rank 1 count as equally bad.
constexpr Name kNames[] = {
    {Verdict::AllPassed, "all_passed", 5}, {Verdict::InfoOnly, "info_only", 4}, {Verdict::SomeFailed, "some_failed", 3},
    {Verdict::NoVerdict, "no_verdict", 2}, {Verdict::Unsupported, "unsupported", 1},
    {Verdict::Endless, "endless", 1},      {Verdict::Halted, "halted", 1},
};

int rank(Verdict v) {
  for (const Name &n : kNames)
    if (n.v == v) return n.rank;
  return 0;
}

// Searching backwards from position 0 can match only at the start, so the rest of the line is not
// scanned.
bool starts_with(const std::string &s, const char *prefix) {
  return s.rfind(prefix, 0) == 0;
}

/* The number after `key` in `line`, or -1. */
int number_after(const std::string &line, const char *key) {
  const size_t at = line.find(key);
  if (at == std::string::npos) return -1;
  int v = -1;
  return std::sscanf(line.c_str() + at + std::string(key).size(), "%d", &v) == 1 ? v : -1;
}

/* The line without its terminal colour sequences (ESC [ ... letter). */
std::string plain(const std::string &line) {
  std::string out;
  for (size_t i = 0; i < line.size(); i++) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      // The loop stops on the final letter and the outer i++ steps over it, so ESC[32mOK becomes
      // OK. An unfinished sequence swallows the rest of the line.
      i += 2;
      while (i < line.size() && !std::isalpha((unsigned char)line[i])) i++;
      continue;
    }
    out.push_back(line[i]);
  }
  return out;
}

// Passing and failing counts are required, but a missing skipped count becomes 0. Like the other
// two parsers, it leaves o alone when it returns false.
bool synthesis(const std::string &line, Outcome &o) {
  if (!starts_with(line, "Synthesis: ")) return false;
  const int p = number_after(line, "Passing: "), f = number_after(line, "Failing: ");
  const int s = number_after(line, "Skipped: ");
  if (p < 0 || f < 0) return false;
  o = Outcome{f ? Verdict::SomeFailed : Verdict::AllPassed, p, f, s < 0 ? 0 : s};
  return true;
}

bool test_cases(const std::string &line, Outcome &o) {
  int t = 0, f = 0;
  // sscanf reports only conversions, so text after the number is not verified and "test case" and
  // "test cases" both match.
  if (std::sscanf(line.c_str(), "success: all tests passed (%d test case", &t) == 1) {
    o = Outcome{Verdict::AllPassed, t, 0, 0};
    return true;
  }
  if (!starts_with(line, "error: ")) return false;
  const char *rest = line.c_str() + 7;
  if (std::sscanf(rest, "some tests failed (%d out of %d test case", &f, &t) == 2 ||
      std::sscanf(rest, "%d out of %d test case", &f, &t) == 2) {
    // The line gives failures and the total: "error: 2 out of 10 test cases" yields 8 passed and 2
    // failed.
    o = Outcome{Verdict::SomeFailed, t - f, f, 0};
    return true;
  }
  return false;
}

bool summary(const std::string &line, Outcome &o) {
  if (!starts_with(line, "SUMMARY ")) return false;
  const int p = number_after(line, " passed="), f = number_after(line, " failed=");
  if (p < 0 || f < 0) return false;
  // A summary with no failures and no passes is information only, not a success.
  o = Outcome{f ? Verdict::SomeFailed : p ? Verdict::AllPassed : Verdict::InfoOnly, p, f, 0};
  return true;
}

}  // namespace

const char *verdict_name(Verdict v) {
  for (const Name &n : kNames)
    if (n.v == v) return n.text;
  return "?";
}

bool verdict_from_name(const std::string &name, Verdict &out) {
  for (const Name &n : kNames)
    if (name == n.text) {
      out = n.v;
      return true;
    }
  return false;
}

std::string describe(const Outcome &o) {
  return std::string(verdict_name(o.verdict)) + " " + std::to_string(o.passed) + " " + std::to_string(o.failed) +
         " " + std::to_string(o.skipped);
}

Outcome judge_run(const std::vector<std::string> &tty, const std::string &exit) {
  Outcome o;
  for (const std::string &raw : tty) {
    const std::string line = plain(raw);
    // The first summary line wins; later output and the exit reason are then ignored.
    if (synthesis(line, o) || test_cases(line, o) || summary(line, o)) return o;
  }
  o.verdict = exit == "fatal"         ? Verdict::Halted
              : exit == "time_limit" || exit == "frames" ? Verdict::Endless
              : exit == "unsupported" ? Verdict::Unsupported
              : exit == "tty_pattern" ? Verdict::InfoOnly
                                      : Verdict::NoVerdict;
  return o;
}

// Stops at the first bad line with file and line number in error; rows already read stay in out.
bool parse_table(const std::string &text, const std::string &file, std::map<std::string, TableEntry> &out,
                 std::string &error) {
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); n++) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, verdict;
    TableEntry e;
    auto fail = [&](const std::string &what) {
      error = file + ":" + std::to_string(n) + ": " + what;
      return false;
    };
    if (!(fields >> name >> verdict >> e.outcome.passed >> e.outcome.failed >> e.outcome.skipped))
      return fail("expected NAME VERDICT PASSED FAILED SKIPPED");
    if (!verdict_from_name(verdict, e.outcome.verdict)) return fail("unknown verdict " + verdict);
    if (e.outcome.passed < 0 || e.outcome.failed < 0 || e.outcome.skipped < 0) return fail("negative count");
    // The rest of the row is a free-text note, which may be empty.
    std::getline(fields >> std::ws, e.note);
    // emplace refuses an existing key, so a name already in out from an earlier call is a
    // duplicate too.
    if (!out.emplace(name, e).second) return fail(name + " is listed twice");
  }
  return true;
}

std::string compare_outcome(const std::string &program, const Outcome &want, const Outcome &got) {
  if (want == got) return "";
  // Rank decides first and counts only break a tie. Going from 8 passed and 2 failed to 9 and 3
  // with the same verdict is a regression, because failures rose.
  const bool worse = rank(got.verdict) < rank(want.verdict) ||
                     (rank(got.verdict) == rank(want.verdict) && (got.passed < want.passed || got.failed > want.failed));
  const std::string change = program + ": table says \"" + describe(want) + "\", the run gave \"" + describe(got) + "\"";
  return worse ? "regression: " + change : "improvement: " + change + " (update the table)";
}

}  // namespace runner
