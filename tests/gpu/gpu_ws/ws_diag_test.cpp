// Widescreen diagnostics: the census ring and its CSV dump, the debug gate's
// per-frame match counts, and the decision record at 16:9.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "gpu/gpu_ws_debug.h"
#include "gpu/gpu_ws_hooks.h"
#include "tests/gpu/gpu_ws/ws_fixture.h"
#include "tests/config/temp_files.h"

using namespace wstest;

namespace {

// Checks what the diagnostics report after drawing commands and backdrop decisions. Census records
// go into a ring that is read by dumping a range of frames to CSV. Match counts and source
// addresses gather during a frame and can be read only after psx_ws_dbg_gate_frame_snapshot closes
// it, so tests take a snapshot first to drop what came before. The counters are shared by the
// whole process.
struct Diag : Widescreen {
  void TearDown() override {
    // The base teardown resets neither the gate nor the hooks, so both are cleared here before it
    // runs.
    gpu_ws_set_debug_gate(0, 0, 0, 0);
    gpu_ws_set_hooks(nullptr);
    Widescreen::TearDown();
  }
};

// The count includes the CSV header; a file that cannot be opened gives 0.
int lines_of(const std::filesystem::path &p) {
  std::ifstream in(p);
  int n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

}  // namespace

// Runs first in this program: nothing has been drawn yet.
TEST_F(Diag, ADumpBeforeAnyDrawingWritesNothing) {
  TempDir t;
  EXPECT_EQ(gpu_ws_census_dump(0, 0xFFFFFFFFu, (t.path() / "census.csv").c_str()), 0u);
  EXPECT_FALSE(std::filesystem::exists(t.path() / "census.csv"));
}

TEST_F(Diag, TheDumpHoldsOnlyTheNewestRecordsOfTheAskedFrames) {
  TempDir t;
  // A 16 x 16 rectangle at (16, 20): the low half of the second word is x and the high half is y.
  const u32 cmd[4] = {0x60000000u, 0x00140010u, 0x00100010u, 0};
  // The sequence number is not reset between tests, so only differences from this start are
  // compared.
  const u64 seq0 = gpu_ws_census_seq();
  ws_census_append(0x80100000u, cmd, 3);
  EXPECT_EQ(gpu_ws_census_seq(), seq0);  // widescreen off: nothing recorded
  squash_16_9_widened();
  for (u32 i = 0; i < 3000000; ++i) {
    // 1000 records per frame, for frames 0 to 2999.
    if (i % 1000 == 0) at_frame(i / 1000);
    ws_census_append(0x80100000u + 4 * (i % 64), cmd, 3);
  }
  // The sequence counts every append, including records the ring has since overwritten.
  EXPECT_EQ(gpu_ws_census_seq() - seq0, 3000000u);
  const std::filesystem::path csv = t.path() / "census.csv";
  // The ring keeps the newest 0x200000 records: frames 902 (partly) to 2999.
  EXPECT_EQ(gpu_ws_census_dump(10, 12, csv.c_str()), 0u);
  // Both frame limits are inclusive: three frames of 1000 records, and one more line for the
  // header.
  EXPECT_EQ(gpu_ws_census_dump(1000, 1002, csv.c_str()), 3000u);
  EXPECT_EQ(lines_of(csv), 3001);
  std::ifstream in(csv);
  std::string header, first;
  std::getline(in, header);
  std::getline(in, first);
  EXPECT_EQ(header, "frame,src_addr,cam_x,cam_y,x,y,xmin,xmax,base_x,opcode,tagged");
  EXPECT_EQ(first.rfind("1000,0x80100", 0), 0u) << first;
  EXPECT_NE(first.find(",16,20,16,16,0,0x60,0"), std::string::npos) << first;
  // A file that cannot be created returns 0xFFFFFFFF, distinct from the 0 of an empty range, even
  // though frames 0 and 1 are no longer in the ring.
  EXPECT_EQ(gpu_ws_census_dump(0, 1, (t.path() / "no" / "such" / "dir.csv").c_str()), 0xFFFFFFFFu);
}

TEST_F(Diag, GateModesCountTheirMatchesPerFrame) {
  // Drawn first because mode 2 below compares its CLUT argument with that of the latest primitive.
  gputest::gp0({gputest::cmd(0x64, 0x808080), gputest::xy(10, 10), 0x7FC00000u, 0x00080008u});  // CLUT 0x7FC0
  EXPECT_EQ(psx_ws_prim_in_backdrop(), 0);  // the gate is off: the normal decision
  struct Case {
    int mode;
    u16 clut;
    int match;
  } cases[] = {{7, 0, 1}, {6, 0, 1}, {8, 0, 0}, {2, 0x7FC0, 1}, {2, 0x7FC1, 0}, {4, 0, 0}};
  for (const Case &c : cases) {
    gpu_ws_set_debug_gate(c.mode, 0, 0, c.clut);
    EXPECT_EQ(psx_ws_prim_in_backdrop(), c.match) << c.mode;
  }
  gpu_ws_set_debug_gate(7, 0, 0, 0);
  // Drops the matches counted by the loop above, so the next snapshot reports just the three
  // decisions that follow.
  psx_ws_dbg_gate_frame_snapshot();
  for (int i = 0; i < 3; ++i) psx_ws_prim_in_backdrop();
  EXPECT_EQ(psx_ws_dbg_gate_frame_snapshot(), 0u);  // none tagged
  EXPECT_EQ(g_dbg_match_n, 3u);
  EXPECT_EQ(g_dbg_match_tagged, 0u);
  psx_ws_dbg_gate_frame_snapshot();
  EXPECT_EQ(g_dbg_match_n, 0u);  // restarted at the snapshot
}

TEST_F(Diag, TheBackdropDecisionNotesTheFramesSourceRange) {
  // The first snapshot closes whatever earlier tests left open; the second publishes an empty
  // frame.
  psx_ws_dbg_gate_frame_snapshot();
  psx_ws_dbg_gate_frame_snapshot();  // a frame without packets
  EXPECT_EQ(gpu_ws_debug_gate_source_range(nullptr, nullptr), 0);
  for (u32 src : {0x80100040u, 0x00100010u, 0xA0100080u, 0xFFFFFFFFu}) {  // -1: no packet
    gpu_set_gp0_source(src);
    // A GP0 no-op gives the GPU a command from this source without drawing anything.
    gpu_write_gp0(0x00000000u);
    psx_ws_prim_in_backdrop();
  }
  u32 lo = 0, hi = 0;
  EXPECT_EQ(gpu_ws_debug_gate_source_range(&lo, &hi), 0);  // latched at the present
  psx_ws_dbg_gate_frame_snapshot();
  ASSERT_EQ(gpu_ws_debug_gate_source_range(&lo, &hi), 1);
  // The range is kept as physical addresses, so the three segments compare as 0x100040, 0x100010
  // and 0x100080.
  EXPECT_EQ(lo, 0x00100010u);
  EXPECT_EQ(hi, 0x00100080u);
  psx_ws_dbg_gate_frame_snapshot();
  EXPECT_EQ(gpu_ws_debug_gate_source_range(&lo, &hi), 0);  // the next frame starts empty
}

TEST_F(Diag, TheRecordAt16By9Squash) {
  squash_16_9_widened();
  GpuWsDebug d{};
  gpu_ws_get_debug(&d);
  EXPECT_EQ(d.configured, 1);
  EXPECT_EQ(d.active, 1);
  EXPECT_EQ(d.game_mode, 1);
  EXPECT_EQ(d.mode, WS_MODE_SQUASH);
  EXPECT_EQ(d.squash_num, 3);
  EXPECT_EQ(d.squash_den, 4);
  EXPECT_EQ(d.x_margin, 53);  // (4 - 3) x 160 / 3, rounded
  // Squash narrows the projection and adds no columns to the surface, so the extra width stays 0.
  EXPECT_EQ(d.nw_extra, 0);
  EXPECT_EQ(d.ot_rank, -1);
  EXPECT_EQ(d.cur_frame, 5000u);
  // A null record must be accepted.
  gpu_ws_get_debug(nullptr);
}
