// A fatal signal while the process exits: from an exit handler that runs
// while the rings live, and from a static destructor that runs after they
// are freed; a second fault inside the handler and a handler that cannot
// finish. Each case runs in a child process that must end with the signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/crash_trace.h"
#include "core/psx_debug_hooks.h"
#include "core/report_file.h"
#include "debug/debug_frame_record.h"
#include "debug/debug_traces.h"

namespace {

volatile bool g_abort_in_destructor;

/* Constructed before the runtime libraries' statics (the test's objects link
   first), so destroyed after them: its abort comes once the rings are freed. */
struct AbortAfterTheRings {
  ~AbortAfterTheRings() {
    if (g_abort_in_destructor) raise(SIGABRT);
  }
} g_abort_after_the_rings;

CPUState g_cpu;

void abort_now() {
  raise(SIGABRT);
}

std::string slurp(const std::string &path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct Outcome {
  int status = 0;
  bool ended = false;
  double seconds = 0;
  std::string stderr_text;
};

/* Runs body in a child with the handlers, the debug hooks and a recorded
   frame history; the child's standard error goes to a file in dir. */
Outcome run_child(const std::string &dir, void (*body)()) {
  const std::string err = dir + "/stderr.txt";
  timespec t0{}, t1{};
  clock_gettime(CLOCK_MONOTONIC, &t0);
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen(err.c_str(), "w", stderr)) _exit(90);
    psx_report_set_dir(dir.c_str());
    psx_crash_trace_install_handlers();
    static PsxDebugHooks hooks{};
    debug_traces_fill_hooks(&hooks);
    psx_debug_set_hooks(&hooks);
    debug_server_set_cpu(&g_cpu);
    if (!debug_frame_record_start()) _exit(91);
    for (int i = 0; i < 3; i++) {
      g_cpu.pc = 0x80010000u + 4u * (u32)i;
      debug_frame_record();
    }
    body();
    _exit(92);
  }
  Outcome o;
  for (int i = 0; i < 3000 && !o.ended; i++) {  // 30 s: generous for a loaded machine
    const pid_t got = waitpid(pid, &o.status, WNOHANG);
    if (got == pid)
      o.ended = true;
    else
      usleep(10000);
  }
  if (!o.ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &o.status, 0);
  }
  clock_gettime(CLOCK_MONOTONIC, &t1);
  o.seconds = double(t1.tv_sec - t0.tv_sec) + double(t1.tv_nsec - t0.tv_nsec) / 1e9;
  o.stderr_text = slurp(err);
  return o;
}

std::string freeze_dump_in(const std::string &dir) {
  for (const auto &e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().rfind("psx_freeze_dump_", 0) == 0) return slurp(e.path());
  return "";
}

struct FatalExit : ::testing::Test {
  std::string dir;
  void SetUp() override {
    char tmpl[] = "/tmp/morv_fatal_exit_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

void expect_ended_by(const Outcome &o, int sig) {
  ASSERT_TRUE(o.ended) << "the child still ran after 30 s";
  ASSERT_TRUE(WIFSIGNALED(o.status)) << "status " << o.status << "\n" << o.stderr_text;
  EXPECT_EQ(WTERMSIG(o.status), sig) << o.stderr_text;
  EXPECT_EQ(o.stderr_text.find("Sanitizer"), std::string::npos) << o.stderr_text;
}

// An exit handler registered after the handlers runs while the rings live:
// the reports are written, the frame history in the freeze dump, and the
// abort ends the process.
TEST_F(FatalExit, AnAbortFromAnExitHandlerWritesTheReportsAndEnds) {
  const Outcome o = run_child(dir, [] {
    std::atexit(abort_now);
    std::exit(0);
  });
  expect_ended_by(o, SIGABRT);
  EXPECT_LT(o.seconds, 10.0);
  EXPECT_NE(slurp(dir + "/psx_last_run_report.json").find("\"reason\": \"signal_6\""), std::string::npos);
  const std::string dump = freeze_dump_in(dir);
  EXPECT_NE(dump.find("\"frame_history\":[{\"frame\":0,"), std::string::npos) << dump.substr(0, 400);
  EXPECT_NE(dump.find("{\"frame\":2,"), std::string::npos);
}

// A static destructor destroyed after the rings: the abort ends the process
// at once and nothing reads the freed rings (no sanitizer report, no dump).
TEST_F(FatalExit, AnAbortAfterTheRingsAreFreedEndsAtOnce) {
  const Outcome o = run_child(dir, [] {
    g_abort_in_destructor = true;
    std::exit(0);
  });
  expect_ended_by(o, SIGABRT);
  EXPECT_LT(o.seconds, 10.0);
  EXPECT_EQ(freeze_dump_in(dir), "");
  EXPECT_NE(slurp(dir + "/psx_last_run_report.json").find("\"reason\": \"atexit\""), std::string::npos);
}

// The CPU record the reports read faults: the second fault ends the process.
TEST_F(FatalExit, ASecondFaultInsideTheHandlerEndsTheProcess) {
  const Outcome o = run_child(dir, [] {
    void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) _exit(93);
    debug_server_set_cpu(static_cast<CPUState *>(page));
    raise(SIGABRT);
  });
  expect_ended_by(o, SIGSEGV);
  EXPECT_LT(o.seconds, 10.0);
}

// A ring writer that never returns (a lock the interrupted code holds): the
// handler gives up after its time and the process ends with the signal.
TEST_F(FatalExit, AHandlerThatCannotFinishStillEnds) {
  const Outcome o = run_child(dir, [] {
    static PsxDebugHooks stuck{};
    debug_traces_fill_hooks(&stuck);
    stuck.freeze_dump = [](u32, FILE *, unsigned) {
      for (;;) pause();
    };
    psx_debug_set_hooks(&stuck);
    raise(SIGABRT);
  });
  expect_ended_by(o, SIGABRT);
  EXPECT_NE(slurp(dir + "/psx_last_run_report.json").find("\"reason\": \"signal_6\""), std::string::npos);
}

}  // namespace
