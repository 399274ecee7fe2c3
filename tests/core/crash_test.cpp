// The fatal stop and its reports.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/crash_trace.h"
#include "core/device_services.h"
#include "core/freeze_heartbeat.h"
#include "core/report_file.h"
#include "core_fixture.h"

namespace {
std::string slurp(const char *name) {
  std::ifstream f(name);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

using Crash = CoreMachine;
}  // namespace

TEST_F(Crash, FatalHaltWithoutReasonReportsFatalAndExitsOne) {
  std::remove("psx_last_run_report.json");
  EXPECT_EXIT(psx_fatal_halt(nullptr), ::testing::ExitedWithCode(1), "");
  const std::string r = slurp("psx_last_run_report.json");
  EXPECT_EQ(r.rfind("{\n  \"reason\": \"(fatal)\",\n  \"exit_origin\": \"unknown\",", 0), 0u) << r.substr(0, 200);
  EXPECT_EQ(r.substr(r.size() - 2), "}\n");
}

TEST_F(Crash, ReasonIsEscapedAndControlCharactersDropped) {
  char out[64];
  crash_trace_json_escape(out, sizeof out, "say \"hi\"\nback\\slash", 0);
  EXPECT_STREQ(out, "say \\\"hi\\\"back\\\\slash");
  crash_trace_json_escape(out, sizeof out, "a\tb", 1);
  EXPECT_STREQ(out, "a b");
}

TEST_F(Crash, TruncationNeverSplitsAnEscape) {
  char out[6];
  crash_trace_json_escape(out, sizeof out, "abcd\"e", 0);
  EXPECT_STREQ(out, "abcd");
  crash_trace_json_escape(out, sizeof out, "abc\"", 0);
  EXPECT_STREQ(out, "abc\\\"");
}

TEST_F(Crash, ReportCarriesTheCpuAndMaskedRamPeeks) {
  CPUState c{};
  c.pc = 0x80010000;
  c.gpr[31] = 0x80200040;  // mirror of 0x80000040 in 2 MiB mode
  c.cop0[PSX_COP0_SR] = 0x401;
  debug_server_set_cpu(&c);
  memory_get_ram_ptr()[0x20] = 0xAB;
  static char buf[1 << 20];
  crash_trace_format_report(buf, sizeof buf, "x");
  const std::string r(buf);
  EXPECT_NE(r.find("\"pc\": \"0x80010000\""), std::string::npos);
  EXPECT_NE(r.find("\"iec\": 1, \"im2\": 1"), std::string::npos);
  EXPECT_NE(r.find("\"ra\": {\"addr\": \"0x80200020\", \"len\": 64, \"hex\": \"ab00"), std::string::npos);
  EXPECT_NE(r.find("\"scratchpad\": {\"addr\": \"0x1F800000\", \"len\": 1024"), std::string::npos);
  debug_server_set_cpu(nullptr);
}

// The report names why the overlay autocompile runs degraded, when it does.
TEST_F(Crash, ReportCarriesTheAutocompileState) {
  static char buf[1 << 20];
  crash_trace_format_report(buf, sizeof buf, "x");
  EXPECT_NE(std::string(buf).find("\"autocompile_degraded\": 0,\n  \"autocompile_degraded_reason\": \"\""),
            std::string::npos);
  PsxOverlayHooks overlay{};
  overlay.degraded_reason = [] { return "no \"tcc\" found"; };
  psx_overlay_set_hooks(&overlay);
  crash_trace_format_report(buf, sizeof buf, "x");
  psx_overlay_set_hooks(nullptr);
  EXPECT_NE(std::string(buf).find(
                "\"autocompile_degraded\": 1,\n  \"autocompile_degraded_reason\": \"no \\\"tcc\\\" found\""),
            std::string::npos)
      << buf;
}

TEST_F(Crash, FreezeDumpGoesBesideTheOtherReports) {
  char dir[] = "/tmp/morv_freeze_dump_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  psx_report_set_dir(dir);
  freeze_heartbeat_fatal_dump("dump beside the reports");
  psx_report_set_dir(nullptr);
  int found = 0;
  for (const auto &e : std::filesystem::directory_iterator(dir)) {
    EXPECT_EQ(e.path().filename().string().rfind("psx_freeze_dump_", 0), 0u) << e.path();
    const std::string dump = slurp(e.path().c_str());
    EXPECT_EQ(dump.rfind("{\"backend\":\"", 0), 0u);
    // With no debug writers installed every ring is an empty array.
    EXPECT_NE(dump.find("\"caps\":{\"wtrace_all\":262144,\"wtrace\":65536,\"frames\":3600,\"sio_pc\":65536,"
                        "\"thread\":65536,\"restore\":65536,\"fn_entry\":65536,\"dirty_block\":262144},"
                        "\"heartbeat_ring\":[],\"wtrace_all\":[],\"wtrace\":[],\"frame_history\":[],"
                        "\"sio_pc_trace\":[],\"thread_trace\":[],\"restore_trace\":[],\"fn_entry\":[],"
                        "\"dirty_block\":[],\"main_stack\":[],"),
              std::string::npos)
        << dump;
    ++found;
  }
  EXPECT_EQ(found, 1);
  std::filesystem::remove_all(dir);
}

TEST_F(Crash, SecondFatalHaltWritesNoSecondFreezeDump) {
  // The dump is once per process: a fresh process (the test program run
  // again for this test alone) dumps twice; its exit status counts the files.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  char dir[] = "/tmp/morv_second_dump_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  EXPECT_EXIT(
      {
        psx_report_set_dir(dir);
        freeze_heartbeat_fatal_dump("first");
        freeze_heartbeat_fatal_dump("second");
        int files = 0;
        for (const auto &e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file() ? 1 : 0;
        std::_Exit(files);
      },
      ::testing::ExitedWithCode(1), "");
  std::filesystem::remove_all(dir);
}

TEST_F(Crash, FreezeDumpNameKeepsOnlySafeCharacters) {
  char name[128];
  ASSERT_TRUE(freeze_dump_format_path(name, sizeof name, "../evil name/x", 1700000000, 3));
  EXPECT_STREQ(name, "psx_freeze_dump____evil_name_x_1700000000_3.json");
  EXPECT_FALSE(freeze_dump_format_path(name, 10, "psx-runtime", 1, 1));
  EXPECT_FALSE(freeze_dump_format_path(nullptr, 10, "a", 1, 1));
  EXPECT_FALSE(freeze_dump_format_path(name, sizeof name, nullptr, 1, 1));
}

TEST_F(Crash, SoftExitBySigtermReportsNonZeroAndItsOrigin) {
  std::remove("psx_last_run_report.json");
  EXPECT_EXIT(
      {
        psx_crash_trace_install_handlers();
        raise(SIGTERM);
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "");
  const std::string r = slurp("psx_last_run_report.json");
  EXPECT_NE(r.find("\"reason\": \"atexit\""), std::string::npos);
  EXPECT_NE(r.find("\"exit_origin\": \"signal_sigterm\""), std::string::npos);
}

TEST_F(Crash, SoftExitAfterAnOrderlyQuitIsZero) {
  EXPECT_EXIT(
      {
        psx_crash_trace_install_handlers();
        psx_crash_trace_request_quit();
        raise(SIGINT);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(Crash, SegfaultLeavesAReportWithTheSignal) {
  std::remove("psx_last_run_report.json");
  EXPECT_EXIT(
      {
        psx_crash_trace_install_handlers();
        raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  EXPECT_NE(slurp("psx_last_run_report.json").find("\"reason\": \"signal_11\""), std::string::npos);
}

TEST(FreezePolicy, HardFreezeDumpsOnceAndEscalationIsConsidered) {
  FreezeDumpPolicy p{};
  EXPECT_EQ(freeze_dump_policy_observe(&p, PSX_WEDGE_SLOW, 0), 1);
  freeze_dump_policy_record_result(&p, 1);
  EXPECT_EQ(freeze_dump_policy_observe(&p, PSX_WEDGE_SLOW, 0), 0);
  EXPECT_EQ(freeze_dump_policy_observe(&p, PSX_WEDGE_HARD, 0), 1);
  freeze_dump_policy_record_result(&p, 1);
  for (int i = 0; i < 20; i++) freeze_dump_policy_observe(&p, 0, 0);
  EXPECT_EQ(p.armed, 0u);
  EXPECT_EQ(freeze_dump_policy_observe(&p, PSX_WEDGE_HARD, 0), 0);
  EXPECT_EQ(p.suppressed, 1u);
  EXPECT_EQ(freeze_dump_policy_observe(&p, PSX_WEDGE_FATAL, 0), 0);
  EXPECT_EQ(freeze_dump_policy_observe(nullptr, PSX_WEDGE_HARD, 0), 0);
}
