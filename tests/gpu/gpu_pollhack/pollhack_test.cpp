// The GPUSTAT poll hack, switched on through its environment variable: the
// thousandth read without a VBlank acts as one.
#include "core/interrupts.h"
#include "tests/gpu/gpu_fixture.h"

TEST(PollHack, ThousandReadsWithoutVblankRaiseOne) {
  gputest::reset_gpu();
  interrupts_write_i_stat(0);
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
