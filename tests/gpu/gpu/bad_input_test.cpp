// Malformed, truncated and hostile GP0/GP1 streams never write outside VRAM
// and never stop the GPU; run under the sanitizer build to catch overruns.
#include <cstdint>
#include <vector>

#include "tests/gpu/gpu_fixture.h"

using namespace gputest;

namespace {
struct BadInput : ::testing::TestWithParam<int> {
  void SetUp() override { reset_gpu(GetParam()); }
  void TearDown() override { sw_renderer_set_scale(1); }
};
uint32_t lcg(uint32_t &s) {
  s = s * 1664525u + 1013904223u;
  return s;
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(Scales, BadInput, ::testing::Values(1, 2));

TEST_P(BadInput, RandomWordStreamsStayInsideVram) {
  uint32_t s = 0xC0FFEE;
  for (int i = 0; i < 120000; ++i) {
    const uint32_t r = lcg(s);
    if ((r & 0xFFF) == 7) {
      gpu_write_gp1(lcg(s));
    } else if ((r & 0x3F) == 1) {
      // A command word with random fields, then random parameters.
      gp0({(0x20u + (lcg(s) % 0x60u)) << 24 | (lcg(s) & 0xFFFFFF)});
    } else {
      gp0({lcg(s)});
    }
    if ((r & 0xFFFF) == 3) gpu_read_gpuread();
  }
  gpu_write_gp1(0x01000000u);
  gp0({0xE1000001u});
  EXPECT_EQ(gpu_read_gpustat() & 15, 1u);
}

TEST_P(BadInput, ExtremeCoordinatesClipOrDrop) {
  gp0({0xE5000000u | 0x3FFu | 0x3FFu << 11});  // offset (1023, 1023)
  const u32 far[] = {xy(1023, 1023), xy(-1024, -1024), xy(1023, -1024), xy(-1024, 1023), xy(0, 0)};
  for (u32 a : far)
    for (u32 b : far) {
      gp0({cmd(0x20, 0xFFFFFF), a, b, xy(5, 1000)});
      gp0({cmd(0x3E), a, 0, 0, b, 0x1FFu << 16, 0, xy(-7, 3), 0xFFFF, 0, a, 0xFFFF});
      gp0({cmd(0x52), a, 0xFFFFFF, b});
      gp0({cmd(0x64, 0x808080), a, 0xFFFFFFFF, 0xFFFFFFFF});
      gp0({cmd(0x7E), b, 0xFFFFFFFF});
      gp0({cmd(0x80), a, b, 0xFFFFFFFF});
      gp0({cmd(0x02, 0xFFFFFF), a, 0xFFFFFFFF});
    }
  gp0({0xE5000000u, 0xE2FFFFFFu});
  gp0({cmd(0x2C), xy(-1024, -1024), 0xFFFFFFFF, xy(1023, -1024), 0xFFFFFFFF, xy(-1024, -1024), 0xFFFFFFFF,
       xy(1023, -1024), 0xFFFFFFFF});
  EXPECT_EQ(gpu_read_gpustat() & (1u << 26), 1u << 26);  // still ready for commands

  // On a clean GPU the console's limits: a polygon wider than 1023 or taller
  // than 511 pixels is dropped whole, one at the limit is drawn; what lies
  // outside the draw area is clipped, never wrapped.
  reset_gpu(GetParam());
  const u16 white = 0x7FFF;
  gp0({cmd(0x20, 0xFFFFFF), xy(-512, 300), xy(512, 300), xy(0, 310)});  // 1024 wide
  EXPECT_EQ(px(0, 305), 0);
  gp0({cmd(0x20, 0xFFFFFF), xy(-512, 300), xy(511, 300), xy(0, 310)});  // 1023 wide
  EXPECT_EQ(px(0, 305), white);
  gp0({cmd(0x20, 0xFFFFFF), xy(600, -256), xy(600, 256), xy(610, 0)});  // 512 tall
  EXPECT_EQ(px(602, 0), 0);
  gp0({cmd(0x20, 0xFFFFFF), xy(600, -256), xy(600, 255), xy(610, 0)});  // 511 tall
  EXPECT_EQ(px(602, 0), white);
  EXPECT_EQ(px(602, 511), 0);  // the part above row 0 is not wrapped to the bottom
  gp0({0xE3000000u | 100u | 100u << 10, 0xE4000000u | 200u | 200u << 10});
  gp0({cmd(0x20, 0xFFFFFF), xy(50, 50), xy(250, 50), xy(50, 250)});
  EXPECT_EQ(px(120, 120), white);
  EXPECT_EQ(px(90, 120), 0);
  EXPECT_EQ(px(120, 90), 0);
  EXPECT_EQ(px(201, 60), 0);
}

TEST_P(BadInput, TruncatedTransfersRecover) {
  // An upload of 1024 x 512 abandoned after a few words, a download never read.
  gp0({0xA0000000u, xy(1000, 500), 0, 1, 2, 3});
  gpu_write_gp1(0x01000000u);
  gp0({0xC0000000u, xy(1023, 511), 0});
  for (int i = 0; i < 10; ++i) gpu_read_gpuread();
  gpu_write_gp1(0x00000000u);
  EXPECT_EQ(gpu_read_gpustat() & (1u << 27), 0u);
  gp0({0xE3000000u, 0xE4000000u | 0x3FFu | 0x1FFu << 10, cmd(0x68, 0xFF), xy(1, 1)});
  EXPECT_EQ(px(1, 1), 31);
}

TEST_P(BadInput, EndlessPolylineIsResetByGp1) {
  gp0({cmd(0x58), xy(0, 0)});
  for (int i = 0; i < 5000; ++i) gp0({i & 1 ? xy(i % 1024, i % 512) : 0x00FFFFFFu});
  gpu_write_gp1(0x01000000u);
  gp0({0xE1000002u});
  EXPECT_EQ(gpu_read_gpustat() & 15, 2u);
}
