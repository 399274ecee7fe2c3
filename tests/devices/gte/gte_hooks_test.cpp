// The GTE's hook table: with none registered projections are the plain
// hardware results and nothing is noted; registered hooks see each projected
// vertex, widen X, and hear of screen-FIFO writes.
#include "devices/gte_hooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devices/gte.h"

namespace {

std::vector<u64> g_seen;
int g_projected;

// RTPS of (100, -50, 1000) through an identity rotation, translation
// (10, -20, 1000), H = 1000 and a screen offset of (160, 120): SZ3 = 2000,
// q = H / SZ3 = 1/2, so SX = 160 + 110 / 2 = 215 and SY = 120 - 70 / 2 = 85.
void load_rtps(CPUState *cpu) {
  std::memset(cpu, 0, sizeof *cpu);
  const u32 ctrl[][2] = {{0, 0x1000}, {2, 0x1000},      {4, 0x1000},      {5, 0xA},   {6, 0xFFFFFFEC},
                         {7, 0x3E8},  {24, 0x00A00000}, {25, 0x00780000}, {26, 0x3E8}};
  for (const auto &c : ctrl) gte_write_ctrl(cpu, c[0], c[1]);
  gte_write_data(cpu, 0, 0xFFCE0064);
  gte_write_data(cpu, 1, 0x3E8);
}

const GteHooks kHooks{
    .ws_note_project = [](int n) { g_projected += n; },
    .ws_precise_nclip_enabled = [] { return 1; },
    .ws_project_x = [](s64 x, u16) { return x + (s64(10) << 16); },  // ten pixels to the right
    .note_projection =
        [](s64 mx, s64 my, u16 sz3, u32 sxy) {
          g_seen.insert(g_seen.end(), {u64(mx >> 16), u64(my >> 16), sz3, sxy});
        },
    .note_nclip =
        [](s32 mac0, u32, u32, u32, int precise) {
          g_seen.insert(g_seen.end(), {u64(mac0), u64(precise)});
        },
    .timeline_invalidate = [] { g_seen.push_back(99); },
    .store_word =
        [](u32 a, u32 r) {
          g_seen.insert(g_seen.end(), {a, r});
        },
    .sxy_written =
        [](u32 r, u32 v) {
          g_seen.insert(g_seen.end(), {r, v});
        },
};

struct GteHooksTest : ::testing::Test {
  CPUState cpu;
  void SetUp() override {
    g_seen.clear();
    g_projected = 0;
  }
  void TearDown() override {
    gte_replay_side_effects_end();
    gte_set_hooks(nullptr);
  }
};

}  // namespace

TEST_F(GteHooksTest, WithoutHooksProjectionIsThePlainResult) {
  gte_set_hooks(nullptr);
  load_rtps(&cpu);
  gte_execute(&cpu, 0x0180001);
  EXPECT_EQ(gte_read_data(&cpu, 14), 0x005500D7u);
  EXPECT_EQ(gte_hook_ws_project_x(s64(-12345) << 16, 7), s64(-12345) << 16);
  EXPECT_EQ(gte_hook_ws_precise_nclip_enabled(), 0);
  EXPECT_EQ(gte_hook_replay_sandbox_active(), 0);
  gte_precision_store_word(0x1000, 14);
  gte_canonicalize_cpu_state(&cpu);
  gte_write_data(&cpu, 15, 0x00100020);
  EXPECT_TRUE(g_seen.empty());
}

TEST_F(GteHooksTest, HooksWidenAndNoteEachProjectedVertex) {
  gte_set_hooks(&kHooks);
  load_rtps(&cpu);
  gte_execute(&cpu, 0x0180001);
  EXPECT_EQ(gte_read_data(&cpu, 14), 0x005500E1u);  // SX 215 + 10
  EXPECT_EQ(g_seen, (std::vector<u64>{225, 85, 2000, 0x005500E1u}));
  EXPECT_EQ(g_projected, 1);
  load_rtps(&cpu);
  gte_execute(&cpu, 0x0280030);  // RTPT: three vertices
  EXPECT_EQ(g_projected, 4);
}

TEST_F(GteHooksTest, NothingIsNotedInsideAReplaySandbox) {
  gte_set_hooks(&kHooks);
  EXPECT_EQ(gte_replay_side_effects_begin(), 1);
  EXPECT_EQ(gte_replay_side_effects_begin(), 0);  // already inside
  EXPECT_EQ(gte_hook_replay_sandbox_active(), 1);
  load_rtps(&cpu);
  gte_execute(&cpu, 0x0180001);
  EXPECT_EQ(gte_read_data(&cpu, 14), 0x005500E1u);  // the results are the same
  gte_write_data(&cpu, 12, 0x00050006);
  EXPECT_EQ(g_projected, 0);
  EXPECT_EQ(g_seen, (std::vector<u64>{225, 85, 2000, 0x005500E1u}));  // the projection record still runs
  // One end leaves it.
  gte_replay_side_effects_end();
  EXPECT_EQ(gte_hook_replay_sandbox_active(), 0);
  load_rtps(&cpu);
  gte_execute(&cpu, 0x0180001);
  EXPECT_EQ(g_projected, 1);
}

// NCLIP of (0,0), (10,0), (0,10): twice the signed area, 100; the widescreen
// switch's answer is passed along.
TEST_F(GteHooksTest, NclipPassesItsAreaAndThePreciseSwitch) {
  gte_set_hooks(&kHooks);
  std::memset(&cpu, 0, sizeof cpu);
  gte_write_data(&cpu, 12, 0);
  gte_write_data(&cpu, 13, 10);
  gte_write_data(&cpu, 14, 10u << 16);
  g_seen.clear();
  gte_execute(&cpu, 0x1400006);
  EXPECT_EQ(g_seen, (std::vector<u64>{100, 1}));
}

TEST_F(GteHooksTest, ScreenFifoWritesAndStoresReachTheTracker) {
  gte_set_hooks(&kHooks);
  std::memset(&cpu, 0, sizeof cpu);
  gte_write_data(&cpu, 13, 0x00010002);
  gte_write_data(&cpu, 15, 0x00030004);  // SXYP pushes: both 14 and 15 change
  gte_precision_store_word(0x801FFF00u, 14);
  gte_canonicalize_cpu_state(&cpu);
  EXPECT_EQ(g_seen, (std::vector<u64>{13, 0x00010002, 14, 0x00030004, 15, 0x00030004, 0x801FFF00u, 14, 99}));
}
