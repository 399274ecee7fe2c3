// The autocompile tier with real child processes: a fake compiler script
// records the argument vector, environment, working directory, niceness,
// process group and standard input it was started with; result lines,
// malformed and over-long output, back-off, the degraded reason and the
// SIGTERM-then-SIGKILL shut-down.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "overlays/overlay_autocompile.h"
#include "tests/config/temp_files.h"

namespace fs = std::filesystem;

namespace {

// Runs the autocompile tier against real shell children and checks what they receive, how their
// results are judged and how they are stopped. A test configures a command, requests a run and
// polls until the tier is no longer busy, then reads the outcome from the status JSON through
// status and field. The tier's state is shared by the whole process, so resets separate the tests.
// A failed run starts a waiting time that refuses further requests until it is lifted or reset.
std::string status() {
  char buf[8192];
  autocompile_status_json(buf, sizeof buf);
  return buf;
}

// Returns the raw text of one value. The 3 skips the two quotation marks and the colon around the
// name: for "runs":1 the value starts 4 + 3 = 7 characters on. A string keeps its quotation marks
// and runs to the next one, so it must not hold an escaped quotation mark. A name that is not
// found gives a marker that shows up in the failed comparison.
std::string field(const std::string &json, const std::string &name) {
  const size_t at = json.find("\"" + name + "\":");
  if (at == std::string::npos) return "<none>";
  size_t from = at + name.size() + 3;
  size_t to = json[from] == '"' ? json.find('"', from + 1) + 1 : json.find_first_of(",}", from);
  return json.substr(from, to - from);
}

/* Polls like the frame loop until the run has been completed. */
void finish_run() {
  while (autocompile_busy()) {
    autocompile_poll_main();
    // The second check skips the pause when the poll has just completed the run.
    if (autocompile_busy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

class Autocompile : public ::testing::Test {
 protected:
  TempDir dir;
  void SetUp() override { autocompile_reset(); }
  void TearDown() override { autocompile_reset(); }
  /* One run of a shell line; the status afterwards. */
  std::string run_line(const std::string &line) {
    // The reset also drops the waiting time left by a failed line before; without it the request
    // below would be refused.
    autocompile_reset();
    autocompile_configure(line.c_str(), dir.path().c_str());
    EXPECT_EQ(autocompile_request(), 1);
    finish_run();
    return status();
  }
};

// The prefix is matched with its exact case and single spaces, and the three counts are required
// in this order. After them, further name=digits pairs may follow a space or a tab, and a trailing
// space is accepted. Units, empty values, negative numbers and a count beyond 32 bits make the
// whole line invalid.
TEST(AutocompileResultLine, Table) {
  struct Case {
    const char *line;
    int ok;
    unsigned a, f, s;
  } cases[] = {
      {"PSX_SHARD_RESULT ok=3 failed=0 skipped=1", 1, 3, 0, 1},
      {"PSX_SHARD_RESULT ok=3 failed=0 skipped=1 elapsed_ms=120", 1, 3, 0, 1},
      {"PSX_SHARD_RESULT ok=3 failed=0 skipped=1\tx_2=7 y=0", 1, 3, 0, 1},
      {"PSX_SHARD_RESULT ok=3 failed=0 skipped=1 ", 1, 3, 0, 1},
      {"PSX_SHARD_RESULT ok=3 failed=0 skipped=1 elapsed=12ms", 0, 0, 0, 0},
      {"PSX_SHARD_RESULT ok=3 failed=0 skipped=1 elapsed=", 0, 0, 0, 0},
      {"PSX_SHARD_RESULT ok=3 failed=0 skipped=1x", 0, 0, 0, 0},
      {"PSX_SHARD_RESULT ok=3 failed=0", 0, 0, 0, 0},
      {"PSX_SHARD_RESULT ok=-1 failed=0 skipped=0", 0, 0, 0, 0},
      {"PSX_SHARD_RESULT  ok=1 failed=0 skipped=0", 0, 0, 0, 0},
      {"psx_shard_result ok=1 failed=0 skipped=0", 0, 0, 0, 0},
      {"PSX_SHARD_RESULT ok=99999999999 failed=0 skipped=0", 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    unsigned a = 0, f = 0, s = 0;
    EXPECT_EQ(autocompile_parse_result_line(c.line, &a, &f, &s), c.ok) << c.line;
    if (c.ok) {
      // The three counts are packed into one number, so 3, 0 and 1 compare as 30001. This stays
      // unambiguous while the last two are below 100.
      EXPECT_EQ(a * 10000 + f * 100 + s, c.a * 10000 + c.f * 100 + c.s) << c.line;
    }
  }
}

TEST(AutocompileBackoff, DoublesFromOneSecondUpToFiveMinutes) {
  // The wait is 1000 ms doubled n - 1 times: the ninth failure gives 256000, and the tenth would
  // give 512000 but is held at 300000.
  const unsigned long long expect[] = {1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000, 256000, 300000, 300000};
  for (unsigned n = 1; n <= 11; n++) EXPECT_EQ(autocompile_backoff_ms(n), expect[n - 1]) << n;
  // Thirty doublings of 1000 no longer fit in 32 bits, and the limit must still hold.
  EXPECT_EQ(autocompile_backoff_ms(31), 300000ull);
}

TEST(AutocompileJson, EscapesEveryControlCharacter) {
  char out[64];
  json_escape_into(out, sizeof out, "a\"b\\c\nd\te\rf\x01g\x1f\xc3\xa9");
  // The carriage return is dropped, other control characters become escapes, and bytes above ASCII
  // are escaped one by one, so the two bytes of one UTF-8 character give two escapes.
  EXPECT_STREQ(out, "a\\\"b\\\\c\\nd\\tef\\u0001g\\u001f\\u00c3\\u00a9");
  json_escape_into(out, 12, "abcdefghijklmnop");
  // Of the 12 bytes only 4 take text. The 8 left over have room for a six-character escape and the
  // terminator, so no escape is cut in half.
  EXPECT_STREQ(out, "abcd");
}

TEST_F(Autocompile, ChildGetsItsVectorEnvironmentNicenessGroupAndNullInput) {
  const fs::path rec = dir / "rec";
  // Each fact goes to a file of its own whose name starts with $REC, which the script inherits
  // from this process. Fields 5 and 19 of /proc/$$/stat are the process group and the niceness;
  // cutting at spaces works because the script's name has none.
  const fs::path script = dir.write("fake-compiler.sh",
                                    "#!/bin/sh\n"
                                    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$REC.argv\"\n"
                                    "env > \"$REC.env\"\n"
                                    "pwd > \"$REC.cwd\"\n"
                                    "cut -d' ' -f5,19 /proc/$$/stat > \"$REC.stat\"\n"
                                    "echo $$ > \"$REC.pid\"\n"
                                    "readlink /proc/$$/fd/0 > \"$REC.stdin\"\n"
                                    "echo progress on stderr >&2\n"
                                    "echo 'PSX_SHARD_RESULT ok=3 failed=0 skipped=1'\n");
  fs::permissions(script, fs::perms(0755));
  setenv("REC", rec.c_str(), 1);
  setenv("PSX_OVERLAY_FLAVOR", "7", 1); /* the child's own value wins */
  const fs::path work = dir / "work";
  fs::create_directories(work);
  autocompile_set_cache_paths("/cache/root", "/store/caps.json");
  // The argument with a space must arrive as one word, so the vector cannot be passed through a
  // shell unquoted. The recorded list shows it on one line.
  const char *argv[] = {script.c_str(), "--captures", "a b", "--cps"};
  testing::internal::CaptureStdout();
  autocompile_configure_argv(argv, 4, work.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "morvathen: overlay autocompile interpreter: " + script.string() + "\n");
  EXPECT_EQ(autocompile_configured(), 1);
  ASSERT_EQ(autocompile_request(), 1);
  EXPECT_EQ(autocompile_request(), 0); /* one run at a time */
  finish_run();
  unsetenv("PSX_OVERLAY_FLAVOR");
  unsetenv("REC");
  EXPECT_EQ(read_file(rec.string() + ".argv"), "--captures\na b\n--cps\n");
  const std::string env = read_file(rec.string() + ".env");
  for (const char *v : {"PSX_OVERLAY_CACHE_DIR=/cache/root\n", "PSX_OVERLAY_CAPTURES=/store/caps.json\n",
                        "PSX_OVERLAY_LIVE_AUTOCOMPILE=1\n", "PSX_OVERLAY_FLAVOR=0\n"})
    EXPECT_NE(env.find(v), std::string::npos) << v;
  // The inherited entry must be replaced and not merely joined by a second one, since a child
  // could read either.
  EXPECT_EQ(env.find("PSX_OVERLAY_FLAVOR=7"), std::string::npos);
  // The canonical form matches the directory the child reports even if the temporary path contains
  // a symbolic link.
  EXPECT_EQ(read_file(rec.string() + ".cwd"), fs::canonical(work).string() + "\n");
  const std::string pid = read_file(rec.string() + ".pid");
  /* Group leader, 10 nicer than this process (19 at most): */
  const int nicer = std::min(getpriority(PRIO_PROCESS, 0) + 10, 19);
  // The group equals the script's own process id, which makes it the group leader. The substr
  // drops the line feed after the id: with id 1234 and a parent at niceness 0, the text is "1234
  // 10".
  EXPECT_EQ(read_file(rec.string() + ".stat"), pid.substr(0, pid.size() - 1) + " " + std::to_string(nicer) + "\n");
  EXPECT_EQ(read_file(rec.string() + ".stdin"), "/dev/null\n");
  const std::string s = status();
  EXPECT_EQ(field(s, "state"), "\"idle\"");
  EXPECT_EQ(field(s, "runs"), "1");
  EXPECT_EQ(field(s, "fails"), "0");
  EXPECT_EQ(field(s, "rescans"), "1");
  EXPECT_EQ(field(s, "last_exit"), "0");
  EXPECT_EQ(field(s, "shard_ok"), "3");
  EXPECT_EQ(field(s, "shard_skipped"), "1");
  EXPECT_EQ(field(s, "shard_result_seen"), "1");
  EXPECT_EQ(field(s, "retry_ms"), "0");
  // Standard error and standard output end up in one tail, in the order written.
  EXPECT_EQ(field(s, "output_tail"), "\"progress on stderr\\nPSX_SHARD_RESULT ok=3 failed=0 skipped=1\\n\"");
}

// A run counts as good only with exit code 0, a valid result line without failed shards, no
// over-long line and a line feed at the end of the output. A clean result line does not make up
// for any of the others. Death by a signal is reported as 128 plus its number, so signal 9 gives
// 137.
TEST_F(Autocompile, RunOutcomesTable) {
  const std::string long_line(1100, 'x');
  struct Case {
    const char *what;
    std::string line;
    const char *fails, *exit_code, *fail_total;
  } cases[] = {
      {"a clean result line", "echo 'PSX_SHARD_RESULT ok=1 failed=0 skipped=0'", "0", "0", "0"},
      {"failed shards", "echo 'PSX_SHARD_RESULT ok=1 failed=2 skipped=0'", "1", "0", "2"},
      {"a malformed result line", "echo 'PSX_SHARD_RESULT ok=1 failed=0 skipped=zero'", "1", "0", "0"},
      {"no result line", "echo done", "1", "0", "0"},
      {"an over-long line beside a clean result",
       "echo " + long_line + "; echo 'PSX_SHARD_RESULT ok=1 failed=0 skipped=0'", "1", "0", "0"},
      {"a last line without line feed", "echo 'PSX_SHARD_RESULT ok=1 failed=0 skipped=0'; printf tail", "1", "0", "0"},
      {"a non-zero exit", "echo 'PSX_SHARD_RESULT ok=1 failed=0 skipped=0'; exit 3", "1", "3", "0"},
      {"a command that cannot run", "exec /nonexistent/compiler", "1", "127", "0"},
      {"killed by a signal", "kill -9 $$", "1", "137", "0"},
  };
  for (const Case &c : cases) {
    const std::string s = run_line(c.line);
    EXPECT_EQ(field(s, "fails"), c.fails) << c.what << " " << s;
    EXPECT_EQ(field(s, "last_exit"), c.exit_code) << c.what;
    EXPECT_EQ(field(s, "shard_fail_total"), c.fail_total) << c.what;
    // The rescan happens after failed runs too.
    EXPECT_EQ(field(s, "rescans"), "1") << c.what;
    /* A failure backs off: the next request is refused at once. */
    if (std::string(c.fails) == "1") {
      EXPECT_NE(field(s, "retry_ms"), "0") << c.what;
      EXPECT_EQ(autocompile_request(), 0) << c.what;
    } else {
      EXPECT_EQ(field(s, "retry_ms"), "0") << c.what;
    }
  }
}

TEST_F(Autocompile, WorkingDirectoryThatCannotBeEnteredExitsWith126) {
  // The command itself would exit with 0, so 126 can only come from the directory.
  autocompile_configure("true", (dir / "missing").c_str());
  ASSERT_EQ(autocompile_request(), 1);
  finish_run();
  EXPECT_EQ(field(status(), "last_exit"), "126");
}

TEST_F(Autocompile, ThreeFailuresInARowDegradeOnceAndASuccessClearsIt) {
  setenv("MORV_TEST_RESULT", "failed=1", 1);
  // The child's shell expands the variable at each run. The test can thus turn failure into
  // success without configuring again, and the count of failures in a row is left alone.
  autocompile_configure("echo \"PSX_SHARD_RESULT ok=0 $MORV_TEST_RESULT skipped=0\"", dir.path().c_str());
  std::string printed;
  for (int i = 0; i < 4; i++) {
    testing::internal::CaptureStdout();
    // Only the first request is accepted at once. In later rounds the previous failure still
    // imposes its wait, which autocompile_retry_now lifts.
    EXPECT_EQ(autocompile_request(), i == 0 ? 1 : 0) << i; /* backing off */
    autocompile_retry_now();
    if (i > 0) {
      ASSERT_EQ(autocompile_request(), 1);
    }
    finish_run();
    printed += testing::internal::GetCapturedStdout();
    // Rounds count from 0, so the third failure is i == 2.
    EXPECT_EQ(autocompile_degraded_reason() != nullptr, i >= 2) << i;
  }
  EXPECT_NE(printed.find("morvathen: WARNING: overlay autocompile has failed 3 consecutive runs (last exit 0).\n"),
            std::string::npos)
      << printed;
  EXPECT_EQ(printed.find("has failed 4 consecutive"), std::string::npos);
  EXPECT_NE(printed.find("  Last compiler output:\nPSX_SHARD_RESULT ok=0 failed=1 skipped=0\n"), std::string::npos);
  // The reason still says 3 after the fourth failure, because it is set when the tier degrades and
  // not updated. The exit code is 0, since the failure lies in the reported shard count.
  EXPECT_NE(std::string(autocompile_degraded_reason()).find("overlay autocompile failed 3 consecutive runs (last exit 0)"),
            std::string::npos);
  EXPECT_EQ(field(status(), "degraded"), "1");
  EXPECT_EQ(field(status(), "consecutive_fails"), "4");
  setenv("MORV_TEST_RESULT", "failed=0", 1);
  autocompile_retry_now();
  ASSERT_EQ(autocompile_request(), 1);
  finish_run();
  unsetenv("MORV_TEST_RESULT");
  EXPECT_EQ(autocompile_degraded_reason(), nullptr);
  EXPECT_EQ(field(status(), "degraded"), "0");
  EXPECT_EQ(field(status(), "consecutive_fails"), "0");
}

TEST_F(Autocompile, OverLongCommandIsRefused) {
  // One character over the limit. The command is refused whole, not shortened, and the tier stays
  // unconfigured.
  const std::string cmd(8192, 'x');
  testing::internal::CaptureStderr();
  autocompile_configure(cmd.c_str(), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "morvathen: overlay autocompile command is 8192 chars, over the 8191-char limit; autocompile DISABLED."),
            std::string::npos);
  EXPECT_EQ(autocompile_configured(), 0);
  EXPECT_EQ(autocompile_request(), 0);
}

TEST_F(Autocompile, MissingInterpreterDegrades) {
  testing::internal::CaptureStdout();
  // The interpreter is the first word with its quotes removed, so a path with a space stays in one
  // piece. The check is made while configuring, and the tier is degraded before any run.
  autocompile_configure("'/nonexistent dir/python3' compile.py", nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "morvathen: overlay autocompile interpreter '/nonexistent dir/python3' is missing or not executable — every "
            "compile run will fail.\n");
  EXPECT_STREQ(autocompile_degraded_reason(),
               "overlay autocompile interpreter \"/nonexistent dir/python3\" is missing or not executable; every compile "
               "run will fail and overlay execution will stay in the interpreter.");
}

TEST_F(Autocompile, ShutdownSendsSigtermThenSigkillAfterThreeSeconds) {
  struct Case {
    const char *line, *exit_code;
  } cases[] = {
      {"echo ready; sleep 60", "143"},               /* ends at SIGTERM */
      {"trap '' TERM; echo ready; sleep 60", "137"}, /* ignores it: killed with its group */
  };
  for (const Case &c : cases) {
    autocompile_reset();
    autocompile_configure(c.line, nullptr);
    ASSERT_EQ(autocompile_request(), 1);
    // Seeing the word proves that the trap, set before it, is in force; a signal sent sooner could
    // end the shell by default. The loop does not poll, so the output tail has to fill without
    // autocompile_poll_main.
    while (field(status(), "output_tail").find("ready") == std::string::npos)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    autocompile_shutdown();
    // SIGTERM is 15 and gives 143, SIGKILL is 9 and gives 137. The sleep inherits the ignored
    // SIGTERM, so the second case needs SIGKILL.
    EXPECT_EQ(field(status(), "last_exit"), c.exit_code) << c.line;
    EXPECT_EQ(field(status(), "state"), "\"idle\"");
    // A run ended by shutdown asks for no rescan, and the state is idle as soon as the call
    // returns.
    EXPECT_EQ(field(status(), "rescans"), "0");
  }
}

// The provider exists before any configuration, and its function pointers answer for the same
// tier: after the reset they report no command, a refused request and no run.
TEST(CodeProvider, IsTheGccTierFromTheStart) {
  const CodeProvider *p = code_provider_active();
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->name, "gcc");
  autocompile_reset();
  EXPECT_EQ(p->configured(), 0);
  EXPECT_EQ(p->request(), 0);
  EXPECT_EQ(p->busy(), 0);
}

}  // namespace
