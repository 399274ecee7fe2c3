// The GPUSTAT poll hack, a run option the GPU takes at its init: the
// thousandth read without a VBlank acts as one.
#include "core/interrupts.h"
#include "tests/core/machine/run_options_scope.h"
#include "tests/gpu/gpu_fixture.h"

namespace {
struct PollHack : ::testing::Test {
  ScopedRunOptions run;
  void reset_gpu_with_pollhack(int on) {
    run.options.pollhack_vblank = on;
    run.apply();
    gputest::reset_gpu();
    interrupts_write_i_stat(0);
  }
};
}  // namespace

TEST_F(PollHack, ThousandReadsWithoutVblankRaiseOne) {
  reset_gpu_with_pollhack(1);
  const u32 lcf = gpu_read_gpustat() >> 31;  // read 1
  for (int i = 2; i < 1000; ++i) gpu_read_gpustat();
  EXPECT_EQ(interrupts_get_i_stat() & 1u, 0u);
  EXPECT_EQ(gpu_read_gpustat() >> 31, lcf ^ 1u);  // read 1000: bit 31 flips
  EXPECT_EQ(interrupts_get_i_stat() & 1u, 1u);
  EXPECT_EQ(g_pollhack_vblank_count, 1u);
  // A VBlank restarts the count.
  gpu_vblank_tick();
  for (int i = 0; i < 998; ++i) gpu_read_gpustat();
  EXPECT_EQ(g_pollhack_vblank_count, 1u);
}

TEST_F(PollHack, AnInitWithTheOptionOffRaisesNothing) {
  reset_gpu_with_pollhack(1);
  for (int i = 0; i < 1000; ++i) gpu_read_gpustat();
  ASSERT_EQ(g_pollhack_vblank_count, 1u);
  reset_gpu_with_pollhack(0);
  EXPECT_EQ(g_pollhack_vblank_count, 0u);
  for (int i = 0; i < 2000; ++i) gpu_read_gpustat();
  EXPECT_EQ(interrupts_get_i_stat() & 1u, 0u);
  EXPECT_EQ(g_pollhack_vblank_count, 0u);
}
