// A fatal signal while the process exits: from an exit handler that runs
// while the rings live, and from a static destructor that runs after they
// are freed; a second fault inside the handler and a handler that cannot
// finish; and the freeze dump of a crash, ring by ring. Each case runs in a
// child process that must end with the signal.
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
#include "core/dirty_ram_dispatch_diag.h"
#include "core/fntrace.h"
#include "core/freeze_heartbeat.h"
#include "core/psx_debug_hooks.h"
#include "core/report_file.h"
#include "debug/debug_frame_record.h"
#include "debug/debug_traces.h"
#include "debug/debug_write_trace.h"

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

// A crash with every recorder holding something: the freeze dump lists
// each field in order, and each ring the records put in it.
TEST_F(FatalExit, ACrashWritesEveryRingIntoTheFreezeDump) {
  const Outcome o = run_child(dir, [] {
    const DebugWriteRange watched{0x1000u, 0x1100u};
    if (!debug_wtrace_set_ranges(&watched, 1, true) || !debug_wtrace_all_arm(true)) _exit(94);
    debug_write_trace_store(0x80001010u, 0x11u, 0x22u, 4);  // watched and in the all-writes ring
    debug_write_trace_store(0x80002000u, 0u, 0x33u, 2);     // the all-writes ring alone
    g_dirty_dispatch_diag.block_seq = 5;
    g_dirty_dispatch_diag.block_last = PsxDirtyBlockRecord{4, 0x80030000u, 0x80031234u, 7, 8, 0, 0, 0x801FFF00u, 0, 0, 0, 2};
    auto *entries = static_cast<PsxFnTraceRecord *>(std::calloc(PSX_FNTRACE_RING, sizeof(PsxFnTraceRecord)));
    if (!entries) _exit(95);
    g_fntrace.ring = entries;  // the trace's own ring, as its first record allocates it
    g_fntrace.seq = 2;
    entries[0] = PsxFnTraceRecord{1, 0x80040000u, 0x80040100u, 1, 2, 0, 0, 0, 0x801FFE00u};
    entries[1] = PsxFnTraceRecord{2, 0x80050000u, 0x80050100u, 3, 4, 0, 0, 0, 0x801FFD00u};
    freeze_heartbeat_set_present_guard([](u32 *slow_count, u32 *vsync_disabled) {
      *slow_count = 3;
      *vsync_disabled = 1;
    });
    raise(SIGSEGV);
  });
  expect_ended_by(o, SIGSEGV);
  const std::string dump = freeze_dump_in(dir);
  ASSERT_FALSE(dump.empty()) << o.stderr_text;
  // Every field, in the order the dump writes them.
  const char *keys[] = {"backend", "wall_clock_epoch", "frame_count", "psx_cycle_count", "current_func",
                        "last_store_pc", "total_checks", "dispatch_count", "in_exception", "exception_entries",
                        "exception_reentry_blocks", "sio_stat", "sio_ctrl", "sio_card_active", "i_stat", "i_mask",
                        "mc_max_state", "tx_writes", "dirty_ram_blocks", "dirty_ram_insns",
                        "dirty_pump_max_gap_insns", "dirty_pump_count", "tcp_send_stall_ms", "tcp_clients_dropped",
                        "bail_first", "bail_resolved", "bail_flattened", "bail_anomaly", "present_slow_count",
                        "present_vsync_disabled", "wedge_kind", "wedge_kind_name", "caps", "heartbeat_ring",
                        "wtrace_all", "wtrace", "frame_history", "sio_pc_trace", "thread_trace", "restore_trace",
                        "fn_entry", "dirty_block", "main_stack", "cpu", "scratchpad", "ram_peeks"};
  size_t at = 0;
  for (const char *key : keys) {
    const size_t found = dump.find(std::string("\"") + key + "\":", at);
    ASSERT_NE(found, std::string::npos) << key << " after " << at << "\n" << dump.substr(0, 2000);
    at = found;
  }
  EXPECT_NE(dump.find("\"present_slow_count\":3,\"present_vsync_disabled\":1,"), std::string::npos);
  EXPECT_NE(dump.find("\"wedge_kind\":4,\"wedge_kind_name\":\"fatal\""), std::string::npos);
  EXPECT_NE(dump.find("\"wtrace_all\":[{\"seq\":0,\"addr\":\"0x00001010\",\"new\":\"0x00000022\",\"w\":4,"),
            std::string::npos)
      << dump.substr(0, 4000);
  EXPECT_NE(dump.find("{\"seq\":1,\"addr\":\"0x00002000\",\"new\":\"0x00000033\",\"w\":2,"), std::string::npos);
  EXPECT_NE(dump.find("\"wtrace\":[{\"seq\":0,\"addr\":\"0x00001010\",\"old\":\"0x00000011\",\"new\":\"0x00000022\","
                      "\"w\":4,"),
            std::string::npos);
  EXPECT_EQ(dump.find("\"addr\":\"0x00002000\",\"old\""), std::string::npos);  // outside the watched range
  EXPECT_NE(dump.find("\"frame_history\":[{\"frame\":0,"), std::string::npos);
  EXPECT_NE(dump.find("\"fn_entry\":[{\"seq\":0,\"target\":\"0x80040000\",\"ra\":\"0x80040100\",\"a0\":\"0x00000001\","
                      "\"a1\":\"0x00000002\",\"sp\":\"0x801FFE00\",\"frame\":1},{\"seq\":1,\"target\":\"0x80050000\","),
            std::string::npos);
  EXPECT_NE(dump.find("\"dirty_block\":[{\"seq\":4,\"target\":\"0x80030000\",\"ra\":\"0x80031234\",\"a0\":\"0x00000007\","
                      "\"a1\":\"0x00000008\",\"sp\":\"0x801FFF00\",\"frame\":2}],"),
            std::string::npos);
  // Nothing in the system keeps these.
  EXPECT_NE(dump.find("\"sio_pc_trace\":[],\"thread_trace\":[],\"restore_trace\":[],"), std::string::npos);
}

}  // namespace
