// The software backend's vertex path asks for the precise position of every
// vertex word it reads from a packet in RAM: words the GTE stored keep their
// sub-pixel position, words the game wrote itself stay integers.
#include <gtest/gtest.h>

#include "core/memory.h"
#include "devices/gte_hooks.h"
#include "devices/gte_precision.h"
#include "devices/pgxp.h"
#include "gpu/gpu_services.h"
#include "tests/gpu/gpu_fixture.h"

namespace {

constexpr u32 kPacket = 0x80040000u;
constexpr s32 kOne = 65536;

struct PgxpGpu : ::testing::Test {
  void SetUp() override {
    memory_reset();
    gputest::reset_gpu();
    gte_precision_install_hooks();
    gte_geometry_correction_set(1);  // turns tracking on through the GPU
  }
  void TearDown() override {
    gte_geometry_correction_set(0);
    gte_set_hooks(nullptr);
    gpu_set_service_hooks(nullptr);
  }
  // A vertex the GTE projected to (x, y) + fraction, stored by SWC2.
  static u32 projected(u32 address, s32 x, s32 y, s32 fraction) {
    const u32 word = u32(y) << 16 | u32(x);
    pgxp_gte_push_sxy(x * kOne + fraction, y * kOne + fraction, 300, word);
    psx_write_word(address, word);
    gte_precision_store_word(address, 14);
    return word;
  }
  // The packet fed to GP0 word by word from its guest address, as the DMA does.
  static void draw(const u32 *words, int n) {
    for (int i = 0; i < n; ++i) {
      gpu_set_gp0_source(kPacket + 4u * u32(i));
      gpu_write_gp0(words[i]);
    }
  }
};

}  // namespace

TEST_F(PgxpGpu, GteStoredVerticesAreDrawnFromTheirShadows) {
  ASSERT_EQ(pgxp_enabled(), 1);
  const u32 cmd = gputest::cmd(0x20, 0x0000FF);
  const u32 words[4] = {cmd, projected(kPacket + 4, 20, 20, kOne / 4), projected(kPacket + 8, 60, 20, kOne / 4),
                        gputest::xy(20, 60)};  // the last one the game built itself
  psx_write_word(kPacket, cmd);
  psx_write_word(kPacket + 12, words[3]);
  PgxpStats before{};
  pgxp_get_stats(&before);
  draw(words, 4);
  PgxpStats after{};
  pgxp_get_stats(&after);
  EXPECT_EQ(after.lookups - before.lookups, 3u);
  EXPECT_EQ(after.dataflow_hit - before.dataflow_hit, 2u);
  EXPECT_EQ(after.native - before.native, 1u);
  EXPECT_EQ(gputest::px(30, 25), gputest::c15(31, 0, 0));  // drawn
}
