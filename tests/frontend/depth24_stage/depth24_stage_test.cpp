// The staging of a 320-pixel 24-bit display: the columns past the movie's
// uploaded width, or the trailing margin at the right edge, are black, and
// the first two frames of a movie the MDEC just started decoding are black.
#include "frontend/depth24_stage.h"

#include <vector>

#include "core/psx_cyc_inline.h"
#include "devices/mdec.h"
#include "frontend/video_state.h"
#include "tests/gpu/gpu_fixture.h"

using namespace gputest;

namespace {

constexpr u32 kBlack = 0xFF000000u, kGrey = 0xFF555555u;  // VRAM filled with 0x5555: every byte 0x55
constexpr int kW = 320, kH = 4;

struct Depth24Stage : ::testing::Test {
  void SetUp() override {
    reset_gpu();
    for (int y = 0; y < 512; y++)
      for (int x = 0; x < 1024; x++) put(x, y, 0x5555);
    gpu_write_gp1(0x08000011u);  // 320 x 240, 24-bit
    psx_cycle_count = 0;
    mdec_init();
    depth24_stage_reset();
  }
  void TearDown() override { g_video.depth24_trailing_margin = 8; }

  // A CPU upload of `halfwords` per row at (0, 0), one row.
  static void upload(int halfwords) {
    gp0({0xA0000000u, xy(0, 0), 1u << 16 | u32(halfwords)});
    for (int i = 0; i < halfwords; i += 2) gp0({0x55555555u});
  }
  // The first column of the staged rows that is black to the right edge
  // (kW when none), or -1 when a row differs from the first.
  static int black_from(const std::vector<u32> &px) {
    int from = kW;
    while (from > 0 && px[size_t(from - 1)] == kBlack) from--;
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++)
        if (px[size_t(y) * kW + x] != (x < from ? kGrey : kBlack)) return -1;
    return from;
  }
  static int stage() {
    GpuDisplayInfo info;
    gpu_get_display_info(&info);
    depth24_stage_track(info.depth24);
    std::vector<u32> px(size_t(kW) * kH, 0);
    depth24_stage_scanout(&info, px.data(), kW, kH);
    return black_from(px);
  }
};

TEST_F(Depth24Stage, TheRightEdgeIsBlankedPastTheUploadOrByTheMargin) {
  struct Case {
    int margin, halfwords, black_from;
  } cases[] = {
      {8, 480, 312},                   // the upload covers all 320 pixels: the margin's 8 columns
      {8, 300, 200},                   // 600 bytes uploaded hold 200 pixels
      {8, 470, 312},                   // 313 pixels uploaded: the margin reaches further
      {0, 300, kW},                    // no margin, nothing blanked
      {64, 480, 256}, {320, 480, kW},  // a margin as wide as the picture blanks nothing
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "margin " << c.margin << ", upload " << c.halfwords);
    gpu_write_gp1(0x08000001u);  // leaving 24-bit forgets the upload span
    gpu_write_gp1(0x08000011u);
    upload(c.halfwords);
    g_video.depth24_trailing_margin = c.margin;
    EXPECT_EQ(stage(), c.black_from);
  }
}

TEST_F(Depth24Stage, TheFirstTwoFramesOfAMovieAreBlack) {
  upload(480);
  EXPECT_EQ(stage(), 312);  // no movie yet
  psx_cycle_count = 10'000'000;
  mdec_write(0x1F801824, 0x80000000u);
  mdec_write(0x1F801820, 0x30000006u);  // one colour macroblock
  for (u32 w : {0xFE000000u, 0xFE000428u, 0xFE000464u, 0xFE0007CEu, 0xFE000000u, 0xFE000464u})
    mdec_write(0x1F801820, w);
  EXPECT_EQ(stage(), 0);
  EXPECT_EQ(stage(), 0);
  EXPECT_EQ(stage(), 312);
  EXPECT_EQ(stage(), 312);  // the same movie goes on

  depth24_stage_reset();  // a state loaded in the movie shows it at once
  depth24_stage_after_load();
  EXPECT_EQ(stage(), 312);
}

}  // namespace
