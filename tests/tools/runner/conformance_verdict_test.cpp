// Reading what an outside test program reported, and the table it is held to.
#include <gtest/gtest.h>

#include "tools/runner/conformance_verdict.h"

namespace {
using runner::Outcome;
using runner::Verdict;

// Each case hands judge_run the TTY lines and the exit word of a run and compares the whole
// Outcome, so a right verdict with a wrong count fails too. The exit word matters where the text
// is silent: no lines with "time_limit" is Endless, while "hello" with "guest_exit" is NoVerdict.
TEST(ConformanceVerdict, ReadsEachWayOfReporting) {
  // The first case wraps its numbers in colour codes, so digits of a code stand right beside a
  // count. After "Passing: " come the escape, "32m" and then "1", and the count wanted is 1, not
  // 32 or 321.
  const std::string esc = "\x1b[";
  const struct {
    std::vector<std::string> tty;
    std::string exit;
    // The three numbers are passed, failed and skipped. Where a report gives failures out of a
    // total, the passes are derived: "2 out of 9" becomes 7 passed and 2 failed. An info count is
    // not carried over, so info=2 still wants 0 in the third place.
    Outcome want;
  } cases[] = {
      {{"Ran 9 test(s)", "Synthesis: " + esc + "0m" + esc + "31mFAILURE" + esc + "0m" + esc + "37m Tests: " + esc +
                             "33m9" + esc + "0m | Passing: " + esc + "32m1" + esc + "0m | Failing: " + esc + "31m8"},
       "guest_exit",
       {Verdict::SomeFailed, 1, 8, 0}},
      {{"Synthesis: SUCCESS Tests: 15 | Passing: 11 | Failing: 0 | Skipped: 4"}, "guest_exit",
       {Verdict::AllPassed, 11, 0, 4}},
      {{"success: all tests passed (123 test cases, 749 assertions)", "All tests passed!"}, "guest_exit",
       {Verdict::AllPassed, 123, 0, 0}},
      {{"error: some tests failed (2 out of 9 test cases, 120 assertions)"}, "guest_exit",
       {Verdict::SomeFailed, 7, 2, 0}},
      {{"RESULT a=1", "SUMMARY name=bank passed=1 failed=0 info=2", "=== Done ==="}, "tty_pattern",
       {Verdict::AllPassed, 1, 0, 0}},
      {{"SUMMARY name=y passed=0 failed=0 info=5"}, "tty_pattern", {Verdict::InfoOnly, 0, 0, 0}},
      {{"SUMMARY name=y passed=3 failed=2 info=0"}, "tty_pattern", {Verdict::SomeFailed, 3, 2, 0}},
      {{"EvaluationError x.c:1: in 'a'"}, "fatal", {Verdict::Halted, 0, 0, 0}},
      {{}, "time_limit", {Verdict::Endless, 0, 0, 0}},
      {{"RESULT x"}, "frames", {Verdict::Endless, 0, 0, 0}},
      {{}, "unsupported", {Verdict::Unsupported, 0, 0, 0}},
      {{"hello"}, "guest_exit", {Verdict::NoVerdict, 0, 0, 0}},
      {{"SPU swr +1 got=0x6688", "=== Done ==="}, "tty_pattern", {Verdict::InfoOnly, 0, 0, 0}},
  };
  for (const auto &c : cases) EXPECT_EQ(runner::judge_run(c.tty, c.exit), c.want) << runner::describe(c.want);
}

TEST(ConformanceVerdict, TableRowsAndTheirErrors) {
  std::map<std::string, runner::TableEntry> t;
  std::string error;
  // The comment and the blank line yield no entry, which leaves two. Whatever follows the third
  // count is the note, with its spaces.
  ASSERT_TRUE(runner::parse_table("# comment\n\ndma some_failed 4 11 0 the list terminators\ncpu all_passed 11 0 4\n",
                                  "t.txt", t, error))
      << error;
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t["dma"].outcome, (Outcome{Verdict::SomeFailed, 4, 11, 0}));
  EXPECT_EQ(t["dma"].note, "the list terminators");
  EXPECT_EQ(t["cpu"].outcome, (Outcome{Verdict::AllPassed, 11, 0, 4}));
  // Line numbers in the messages count from 1.
  const struct {
    const char *text, *says;
  } bad[] = {
      {"dma some_failed 4 11\n", "t.txt:1: expected NAME VERDICT"},
      {"a all_passed 1 0 0\nb passed 1 0 0\n", "t.txt:2: unknown verdict passed"},
      {"a all_passed 1 0 0\na all_passed 1 0 0\n", "t.txt:2: a is listed twice"},
      {"a all_passed -1 0 0\n", "t.txt:1: negative count"},
  };
  for (const auto &b : bad) {
    // A fresh table for each text, so "listed twice" can come only from that text's own rows.
    std::map<std::string, runner::TableEntry> u;
    EXPECT_FALSE(runner::parse_table(b.text, "t.txt", u, error)) << b.text;
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
  }
}

TEST(ConformanceVerdict, ChangesAreRegressionsOrImprovements) {
  // More failures are a regression even when the passes stay at 4, as 4 and 12 show; halting or
  // never ending is one too.
  const Outcome table{Verdict::SomeFailed, 4, 11, 0};
  EXPECT_EQ(runner::compare_outcome("dma", table, table), "");
  const struct {
    Outcome got;
    const char *kind;
  } cases[] = {
      {{Verdict::SomeFailed, 3, 12, 0}, "regression: "},
      {{Verdict::SomeFailed, 4, 12, 0}, "regression: "},
      {{Verdict::Halted, 0, 0, 0}, "regression: "},
      {{Verdict::Endless, 0, 0, 0}, "regression: "},
      {{Verdict::SomeFailed, 5, 10, 0}, "improvement: "},
      {{Verdict::AllPassed, 15, 0, 0}, "improvement: "},
  };
  for (const auto &c : cases) {
    const std::string s = runner::compare_outcome("dma", table, c.got);
    // rfind with position 0 matches at the start alone, so this checks that the message begins
    // with the kind.
    EXPECT_EQ(s.rfind(c.kind, 0), 0u) << s;
    EXPECT_NE(s.find("\"some_failed 4 11 0\""), std::string::npos) << s;
  }
}

}  // namespace
