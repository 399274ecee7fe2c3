// The run report and the freeze dump carry what the run recorded: each field
// is checked after the module that owns its data recorded something.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/crash_trace.h"
#include "core/dirty_ram_dispatch.h"
#include "core/dirty_ram_xprobe.h"
#include "core/dispatch_tails.h"
#include "core/freeze_heartbeat.h"
#include "core/interpreter.h"
#include "core/psx_debug_hooks.h"
#include "core/psx_generated.h"
#include "core/psx_netplay_hooks.h"
#include "core/psx_overlay_hooks.h"
#include "core/psx_report_hooks.h"
#include "core_fixture.h"
#include "tests/core/machine/run_options_scope.h"

namespace {

// Fixture for the tests below: a booted core machine whose dispatch tails and segment-miss sums
// start empty. The tests feed the recorders or install hooks, then search the report text for
// exact fragments, so key order, spacing and number format all count.
struct Report : CoreMachine {
  ScopedRunOptions run;
  void SetUp() override {
    CoreMachine::SetUp();
    psx_dispatch_tails_reset();
    psx_segment_miss_reset();
  }
  void TearDown() override {
    // A null pointer detaches what a test installed; otherwise the next test's report would still
    // go through these hooks.
    psx_overlay_set_hooks(nullptr);
    psx_netplay_set_hooks(nullptr);
    psx_report_set_hooks(nullptr);
    // The unsupported-instruction test writes these two fields directly, so they are put back by
    // hand here; SetUp does not clear them.
    g_dirty_dispatch_diag.last_unsupported = PsxDirtyUnsupported{};
    g_dirty_dispatch_diag.unsupported_midblock = 0;
    CoreMachine::TearDown();
  }
  // Formats a fresh report at each call. The 1 MiB buffer is static to keep it off the stack and
  // is overwritten every time, but the returned string is a copy, so a report taken earlier stays
  // valid for comparison.
  std::string report() {
    static char buf[1 << 20];
    crash_trace_format_report(buf, sizeof buf, "x");
    return buf;
  }
};

TEST_F(Report, DispatchTailHoldsTheLastDispatchesOldestFirst) {
  EXPECT_NE(report().find("  \"dispatch_tail\": {\"total\": 0, \"count\": 0, \"addrs\": []},\n"), std::string::npos);
  // Addresses step by 4, so each one tells its index: index 44 is 0x00010000 + 176 = 0x000100B0.
  for (u32 i = 0; i < 300; i++) debug_server_trace_dispatch(0x00010000u + 4 * i);
  const std::string r = report();
  // 300 dispatched, the ring keeps 256: the oldest kept is the 45th (index 44).
  EXPECT_NE(r.find("  \"dispatch_tail\": {\"total\": 300, \"count\": 256, \"addrs\": [\"0x000100B0\", \"0x000100B4\","),
            std::string::npos);
  // The newest entry, index 299: 299 * 4 = 1196 = 0x4AC. The bracket right after it proves that
  // nothing follows.
  EXPECT_NE(r.find("\"0x000104AC\"]},\n"), std::string::npos);
}

TEST_F(Report, SurvivedUnknownDispatchesAreListed) {
  // With fail-fast off, an unknown dispatch returns to the caller. The option has to be applied
  // before the first dispatch below.
  run.options.fail_fast_unknown_dispatch = 0;
  run.apply();
  psx_traps_reset();
  psx_machine_set_frame_count(7);
  cpu.gpr[31] = 0x80012344;
  cpu.gpr[4] = 0x11;
  cpu.gpr[5] = 0x22;
  psx_unknown_dispatch(&cpu, 0x80004000, 0x4000);  // no code, no trampoline: recorded, the run goes on
  EXPECT_EQ(cpu.pc, 0u);
  psx_unknown_dispatch(&cpu, 0x80004010, 0x4010);
  // The entry's ra, a0 and a1 are gpr 31, 4 and 5 as set above, and its frame is the count of 7.
  // The fragment ends inside the second entry, which is checked only up to its address.
  EXPECT_NE(
      report().find("  \"unknown_dispatch_tail\": {\"total\": 2, \"count\": 2, \"entries\": [{\"seq\": 0, "
                    "\"addr\": \"0x80004000\", \"phys\": \"0x00004000\", \"ra\": \"0x80012344\", \"a0\": "
                    "\"0x00000011\", \"a1\": \"0x00000022\", \"frame\": 7}, {\"seq\": 1, \"addr\": \"0x80004010\""),
      std::string::npos)
      << report();
  psx_machine_set_frame_count(0);
}

TEST_F(Report, SegmentMissesAreSummedLargestFirst) {
  // Three misses with the same pc and home fold into one row with count 3, so the total is 4 but
  // only 2 are unique. The last argument, 0 or 1, comes out as kind "game" or "bios".
  for (int i = 0; i < 3; i++) psx_segment_miss_record_kind(0x00012340, 0x80012340, 0, 0, 0, 0);
  psx_segment_miss_record_kind(0x9FC00100, 0xBFC00100, 0, 0, 0, 1);
  EXPECT_NE(report().find("  \"segment_misses\": {\"total\": 4, \"unique\": 2, \"top\": [{\"pc\": \"0x00012340\", "
                          "\"home\": \"0x80012340\", \"count\": 3, \"kind\": \"game\"}, {\"pc\": \"0x9FC00100\", "
                          "\"home\": \"0xBFC00100\", \"count\": 1, \"kind\": \"bios\"}]},\n"),
            std::string::npos)
      << report();
}

TEST_F(Report, InterpreterUnsupportedInstructionIsNamed) {
  EXPECT_NE(report().find("\"interp_unsupported\": {\"midblock_count\": 0, \"pc\": \"0x00000000\", \"insn\": "
                          "\"0x00000000\", \"reason\": \"(none)\""),
            std::string::npos);
  g_dirty_dispatch_diag.unsupported_midblock = 2;
  // The instruction's pc agrees with the block: entry 0x80030000 plus 5 instructions of 4 bytes is
  // 0x80030014. The quotes inside the reason check that the report escapes them.
  g_dirty_dispatch_diag.last_unsupported =
      PsxDirtyUnsupported{0x80030000, 0x80010008, 0x801FFE00, 5, 0x80030014, 0x4A000000, "cop2 \"x\""};
  EXPECT_NE(report().find("  \"interp_unsupported\": {\"midblock_count\": 2, \"pc\": \"0x80030014\", \"insn\": "
                          "\"0x4A000000\", \"reason\": \"cop2 \\\"x\\\"\", \"block_entry\": \"0x80030000\", "
                          "\"entry_ra\": \"0x80010008\", \"entry_sp\": \"0x801FFE00\", \"insns_into_block\": 5},\n"),
            std::string::npos)
      << report();
}

TEST_F(Report, OverlayLoaderStateAndNetplayResimulation) {
  PsxOverlayHooks overlay{};
  overlay.loader_status = [](PsxOverlayLoaderStatus *s) {
    *s = PsxOverlayLoaderStatus{0x80165000, 1, 1, 3, 4, 5, 0xDEADBEEF, 1, 6, 7, 8, 9, 10, 11};
  };
  psx_overlay_set_hooks(&overlay);
  // The loader fills fourteen values, and resimulating and loads_allowed are not among them. Here
  // load_freeze is 1, and loads_allowed reads 0 although nothing is resimulating.
  EXPECT_NE(report().find("  \"overlay_loader\": {\"inprogress\": \"0x80165000\", \"load_freeze\": 1, "
                          "\"resimulating\": 0, \"loads_allowed\": 0, \"active\": 1, \"valid_count\": 3, "
                          "\"registered\": 4, \"regions_checked\": 5, \"last_crc\": \"0xDEADBEEF\", "
                          "\"last_file_found\": 1, \"loads\": 6, \"invalidations\": 7, \"revalidations\": 8, "
                          "\"stale_blocked\": 9, \"disp_native\": 10, \"disp_interp\": 11},\n"),
            std::string::npos)
      << report();
  // Without a status callback load_freeze reads 0, which leaves the netplay hook as the one thing
  // holding loads back. Once that is removed too, loads_allowed turns 1.
  overlay.loader_status = nullptr;
  psx_overlay_set_hooks(&overlay);
  PsxNetplayHooks net{};
  net.is_resimulating = [] { return 1; };
  psx_netplay_set_hooks(&net);
  EXPECT_NE(report().find("\"load_freeze\": 0, \"resimulating\": 1, \"loads_allowed\": 0,"), std::string::npos);
  psx_netplay_set_hooks(nullptr);
  EXPECT_NE(report().find("\"load_freeze\": 0, \"resimulating\": 0, \"loads_allowed\": 1,"), std::string::npos);
}

// Returns the length without the terminator, as snprintf counts it; the section hooks below pass
// it on as their result, where 0 means no section.
size_t write_text(char *buf, size_t cap, const char *text) {
  return (size_t)std::snprintf(buf, cap, "%s", text);
}

TEST_F(Report, OptionalSectionsAppearWhenTheirWritersHaveSomething) {
  const std::string before = report();
  for (const char *key : {"\"stack_profile\"", "\"ce_profile\"", "\"dispatch_80046264\""})
    EXPECT_EQ(before.find(key), std::string::npos) << key;
  PsxReportHooks hooks{};
  // This hook writes its whole line, with indent, key and trailing comma, whereas the
  // stack_profile hook gives only the value and the report adds the key around it.
  hooks.hot_sites = [](char *b, size_t c) {
    return write_text(b, c, "  \"dispatch_80046264\": {\"max_per_frame\": 2},\n");
  };
  hooks.stack_profile = [](char *b, size_t c) { return write_text(b, c, "{\"depth\": 3}"); };
  hooks.ce_profile = [](char *, size_t) { return size_t(0); };  // nothing to say: left out
  psx_report_set_hooks(&hooks);
  const std::string r = report();
  EXPECT_NE(r.find("  \"recent_fn\": {\"total\": 0, \"count\": 0, \"addrs\": []},\n"
                   "  \"dispatch_80046264\": {\"max_per_frame\": 2},\n"
                   "  \"stack_profile\": {\"depth\": 3},\n"
                   "  \"xprobe\": {"),
            std::string::npos)
      << r;
  EXPECT_EQ(r.find("\"ce_profile\""), std::string::npos);
}

// The mixed-depth probe's report is the "xprobe" value, as the probe writes it.
TEST_F(Report, CrossProbeSectionIsTheProbesReport) {
  dirty_ram_xprobe_reset();
  // The watch has to be set before the call is noted. The 0x44 put in gpr 4 is what the probe
  // shows as "ds".
  dirty_ram_xprobe_watch_set("0x80046264");
  psx_machine_set_frame_count(3);
  cpu.gpr[4] = 0x44;
  dirty_ram_xprobe_call_note(&cpu, 0x80046264u, 0x80012344u, 0);
  static char probe[1 << 16];
  // Taken before the report with nothing recorded in between, so the report must contain this text
  // unchanged.
  ASSERT_GT(dirty_ram_xprobe_json(probe, sizeof probe), 0);
  EXPECT_NE(std::string(probe).find("\"tgt\":\"0x80046264\",\"ds\":\"0x00000044\""), std::string::npos) << probe;
  const std::string r = report();
  EXPECT_NE(r.find("  \"xprobe\": " + std::string(probe) + ",\n  \"dispatch_tail\": "), std::string::npos) << r;
  dirty_ram_xprobe_reset();
}

// Returns the first dump found in the working directory, in no particular order, or an empty
// string if there is none. The caller therefore removes old dumps first.
std::string freeze_dump_text() {
  for (const auto &e : std::filesystem::directory_iterator("."))
    if (e.path().filename().string().rfind("psx_freeze_dump_", 0) == 0) {
      std::ifstream f(e.path());
      std::stringstream s;
      s << f.rdbuf();
      return s.str();
    }
  return "";
}

TEST_F(Report, FreezeDumpCarriesTheDirtyRamCounters) {
  for (const auto &e : std::filesystem::directory_iterator("."))
    if (e.path().filename().string().rfind("psx_freeze_dump_", 0) == 0) std::filesystem::remove(e.path());
  // The fatal dump is written once per process: in a child.
  EXPECT_EXIT(
      {
        g_dirty_dispatch_diag.blocks_run = 12;
        g_interp.insns_run = 345;
        g_dirty_dispatch_diag.pump_max_gap_insns = 67;
        g_dirty_dispatch_diag.pump_count = 8;
        freeze_heartbeat_fatal_dump("counters");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // The child set the counters in its own memory, so the file it left in the shared working
  // directory is the only way they reach this process.
  EXPECT_NE(freeze_dump_text().find("\"dirty_ram_blocks\":12,\"dirty_ram_insns\":345,\"dirty_pump_max_gap_insns\":67,"
                                    "\"dirty_pump_count\":8,"),
            std::string::npos)
      << freeze_dump_text();
}

}  // namespace
