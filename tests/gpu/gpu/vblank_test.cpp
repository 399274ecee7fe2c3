// The VBlank tick: field toggling, per-frame statistics, the interrupt, the
// host callback and its deferral to safe points in netplay.
#include <csetjmp>

#include "core/interrupts.h"
#include "core/psx_netplay_hooks.h"
#include "tests/gpu/gpu_fixture.h"

using namespace gputest;

namespace {
int g_netplay;
int g_calls;
void on_vblank() {
  ++g_calls;
}
std::jmp_buf g_unwind;
// A delivery that a state load leaves without returning.
void jump_out() {
  std::longjmp(g_unwind, 1);
}
int netplay_active() {
  return g_netplay;
}
// A session whose activity these tests switch.
const PsxNetplayHooks kSession = [] {
  PsxNetplayHooks h{};
  h.active = netplay_active;
  return h;
}();
struct Vblank : ::testing::Test {
  void SetUp() override {
    reset_gpu();
    g_netplay = 0;
    g_calls = 0;
    gpu_vblank_clear_deferred_present();
    gpu_set_vblank_callback(on_vblank);
    psx_netplay_set_hooks(&kSession);
  }
  void TearDown() override {
    gpu_set_vblank_callback(nullptr);
    psx_netplay_set_hooks(nullptr);
    g_netplay = 0;
  }
};
}  // namespace

TEST_F(Vblank, FieldAlternatesOnlyWithInterlace) {
  const u32 lcf0 = gpu_read_gpustat() >> 31;
  gpu_vblank_tick();
  EXPECT_NE(gpu_read_gpustat() >> 31, lcf0);
  EXPECT_NE(gpu_read_gpustat() & (1u << 13), 0u);  // interlace off: bit 13 stays set
  gpu_write_gp1(0x08000024u);
  u32 fields = 0;
  for (int i = 0; i < 4; ++i) {
    gpu_vblank_tick();
    fields = fields << 1 | ((gpu_read_gpustat() >> 13) & 1);
  }
  EXPECT_TRUE(fields == 0x5 || fields == 0xA) << fields;
}

TEST_F(Vblank, RaisesTheInterruptAndCallsTheHost) {
  interrupts_write_i_stat(0);
  gpu_vblank_tick();
  EXPECT_EQ(interrupts_get_i_stat() & 1u, 1u);
  EXPECT_EQ(g_calls, 1);
}

TEST_F(Vblank, DrawOffsetStatisticsPerFrame) {
  gpu_vblank_tick();  // ends the frame of the reset's own 0xE5
  gp0({0xE5000000u | 5u << 11, 0xE5000000u | 9u << 11, 0xE5000000u | 7u << 11});
  gpu_vblank_tick();
  EXPECT_EQ(g_doff_cnt_last, 3u);
  EXPECT_EQ(g_doff_min_last, 5);
  EXPECT_EQ(g_doff_max_last, 9);
  gpu_vblank_tick();  // a frame without 0xE5 keeps the previous numbers
  EXPECT_EQ(g_doff_cnt_last, 3u);
  EXPECT_EQ(g_doff_max_last, 9);
}

TEST_F(Vblank, NetplayDefersOnePresent) {
  g_netplay = 1;
  gpu_vblank_tick();
  gpu_vblank_tick();
  EXPECT_EQ(g_calls, 0);
  EXPECT_EQ(gpu_vblank_present_pending(), 1);
  gpu_vblank_flush_present();
  EXPECT_EQ(g_calls, 1);
  gpu_vblank_flush_present();
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(gpu_vblank_arm_deferred_present(), 0);
  gpu_vblank_clear_deferred_present();
  gpu_vblank_flush_present();
  EXPECT_EQ(g_calls, 1);
}

TEST_F(Vblank, RestoreReleasesTheGuardOfAnAbandonedDelivery) {
  g_netplay = 1;
  gpu_set_vblank_callback(jump_out);
  gpu_vblank_tick();
  if (setjmp(g_unwind) == 0) gpu_vblank_flush_present();
  gpu_set_vblank_callback(on_vblank);
  gpu_vblank_tick();
  gpu_vblank_flush_present();
  EXPECT_EQ(g_calls, 0);  // the guard of the abandoned delivery holds every later one
  interrupts_resync_after_restore();
  EXPECT_EQ(gpu_vblank_present_pending(), 0);
  gpu_vblank_tick();
  gpu_vblank_flush_present();
  EXPECT_EQ(g_calls, 1);
}

TEST_F(Vblank, PollHackIsOffWithoutItsSwitch) {
  const u32 lcf = gpu_read_gpustat() >> 31;
  for (int i = 0; i < 2000; ++i) gpu_read_gpustat();
  EXPECT_EQ(gpu_read_gpustat() >> 31, lcf);
  EXPECT_EQ(g_pollhack_vblank_count, 0u);
}
