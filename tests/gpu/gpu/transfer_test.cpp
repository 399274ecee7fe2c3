// GP0 word intake, fills, copies, CPU-to-VRAM uploads and VRAM-to-CPU reads
// through GPUREAD, with the parameter masking the console documents.
#include "tests/gpu/gpu_fixture.h"

using namespace gputest;

namespace {
struct Gp0 : ::testing::Test {
  void SetUp() override { reset_gpu(); }
};
int filled(int x0, int y0, int w, int h, u16 v) {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) n += px(x, y) == v;
  return n;
}
}  // namespace

TEST_F(Gp0, CommandsExecuteOnTheirLastWord) {
  const u32 quad[12] = {
      cmd(0x3C, 0x808080), xy(0, 0), 0, 0x808080, xy(8, 0), 0x101u << 16, 0x808080, xy(0, 8), 0, 0x808080, xy(8, 8), 0};
  put(64, 0, 0x7FFF);
  for (int i = 0; i < 11; ++i) {
    gp0({quad[i]});
    ASSERT_EQ(px(0, 0), 0) << "after word " << i;
  }
  gp0({quad[11]});
  EXPECT_EQ(px(0, 0), 0x7FFF);
  // A one-word command acts on its own word.
  gp0({0xE1000009u});
  EXPECT_EQ(gpu_read_gpustat() & 15, 9u);
  // Unassigned opcodes take one word and change nothing.
  gp0({0xF5FFFFFFu, 0x03FFFFFFu, 0xE7FFFFFFu, 0xE1000004u});
  EXPECT_EQ(gpu_read_gpustat() & 15, 4u);
  EXPECT_EQ(gpu_get_opcode_count(0xF5), 1u);
}

TEST_F(Gp0, DrawAreaAndOffsetFields) {
  gp0({0xE3000000u | 0x3FFu << 10});  // top 1023 keeps all ten bits
  GpuDrawArea a;
  gpu_get_draw_area(&a);
  EXPECT_EQ(a.top, 1023);
  const struct {
    u32 bits;
    s32 x;
  } cases[] = {{0x7FF, -1}, {0x400, -1024}, {0x3FF, 1023}, {0, 0}};
  for (const auto &c : cases) {
    gp0({0xE5000000u | c.bits});
    gpu_get_draw_area(&a);
    EXPECT_EQ(a.offset_x, c.x) << std::hex << c.bits;
  }
}

TEST_F(Gp0, FillMasksItsParameters) {
  // Colour 40h/80h/FFh: 8 | 16 << 5 | 31 << 10; the mask bits do not apply.
  gp0({0xE6000003u, 0x02FF8040u, xy(0, 0), 16u | 1u << 16});
  EXPECT_EQ(px(0, 0), 0x7E08);
  const struct {
    u32 x, w, h;
    int x0, width, rows;
  } cases[] = {
      {0x3F5, 0x20, 1, 0x3F0, 32, 1},  // x to 3F0h, wraps to 000h-00Fh
      {0, 0x3F1, 2, 0, 1024, 2},       // rounds up to 1024
      {0, 0x400, 2, 0, 0, 0},          // 400h is 0: no fill
      {0x0F, 1, 1, 0, 16, 1},          // x 0Fh and width 1 fill 16 from x 0
      {0, 16, 0x200, 0, 0, 0},         // height 512 masks to 0
  };
  u16 v = 1;
  for (const auto &c : cases) {
    ++v;
    for (int y = 100; y < 104; ++y)
      for (int x = 0; x < 1024; ++x) put(x, y, 0);
    gp0({0x02000000u | (u32)v << 3, c.x | 100u << 16, c.w | c.h << 16});
    EXPECT_EQ(filled(0, 100, 1024, 4, v), c.width * c.rows) << std::hex << c.x << " " << c.w << " " << c.h;
    if (c.width) {
      EXPECT_EQ(px(c.x0, 100), v);
    }
  }
}

TEST_F(Gp0, CopySizesAndOverlap) {
  for (int x = 0; x < 4; ++x) put(300 + x, 200, (u16)(0x40 + x));
  // Down by one row with height 3: each row is read after the previous was written.
  gp0({0x80000000u, xy(300, 200), xy(300, 201), 4u | 3u << 16});
  for (int y = 201; y <= 203; ++y) EXPECT_EQ(px(302, y), 0x42) << y;
  // Size 0 means 1024 x 512: a whole-VRAM copy onto itself shifted by one column.
  for (int x = 0; x < 1024; ++x) put(x, 5, (u16)x);
  gp0({0x80000000u, xy(0, 0), xy(1, 0), 0u});
  EXPECT_EQ(px(1, 5), 0);
  EXPECT_EQ(px(0, 5), 1023);  // column 1023 wrapped to 0
  // Height 0x201 is 1 row; 0x208 is 8.
  gp0({0x02000000u, 0u | 400u << 16, 16u | 32u << 16});
  put(0, 400, 0x1111);
  gp0({0x80000000u, xy(0, 400), xy(32, 400), 1u | 0x201u << 16});
  EXPECT_EQ(px(32, 400), 0x1111);
  EXPECT_EQ(px(32, 401), 0);
  // Mask bits apply: set-mask ORs bit 15 in, check-mask protects.
  put(40, 400, 0x8000);
  gp0({0xE6000003u, 0x80000000u, xy(0, 400), xy(40, 400), 2u | 1u << 16});
  EXPECT_EQ(px(40, 400), 0x8000);
  EXPECT_EQ(px(41, 400), 0x8000);
}

TEST_F(Gp0, UploadWordsAndWrap) {
  // 1 x 1: one word, the high half discarded.
  gp0({0xA0000000u, xy(10, 10), 1u | 1u << 16, 0xBEEF1234u, 0xE1000003u});
  EXPECT_EQ(px(10, 10), 0x1234);
  EXPECT_EQ(px(11, 10), 0);
  EXPECT_EQ(gpu_read_gpustat() & 15, 3u);
  // 3 x 1: two words; the fourth half is discarded and the next word is a command.
  gp0({0xA0000000u, xy(10, 11), 3u | 1u << 16, 0x00020001u, 0xFFFF0003u, 0xE1000005u});
  EXPECT_EQ(px(12, 11), 3);
  EXPECT_EQ(px(13, 11), 0);
  EXPECT_EQ(gpu_read_gpustat() & 15, 5u);
  // Width 1000 + 48 wraps columns 1024-1047 to 0-23 on the same row.
  gp0({0xA0000000u, xy(1000, 20), 48u | 1u << 16});
  for (u32 i = 0; i < 24; ++i) gp0({(2 * i + 2) << 16 | (2 * i + 1)});
  EXPECT_EQ(px(1000, 20), 1);
  EXPECT_EQ(px(1023, 20), 24);
  EXPECT_EQ(px(0, 20), 25);
  EXPECT_EQ(px(23, 20), 48);
  EXPECT_EQ(px(0, 21), 0);
  // Width 0x400 in the size word (bits 0-9 zero) is 1024.
  gp0({0xA0000000u, xy(0, 30), 0x400u | 1u << 16});
  for (int i = 0; i < 512; ++i) gp0({0x00070007u});
  EXPECT_EQ(px(1023, 30), 7);
  EXPECT_EQ(gpu_read_gpustat() & (1u << 26), 1u << 26);
}

TEST_F(Gp0, UploadRespectsTheMaskBits) {
  put(50, 50, 0x8001);
  gp0({0xE6000002u, 0xA0000000u, xy(50, 50), 2u | 1u << 16, 0x00220011u});
  EXPECT_EQ(px(50, 50), 0x8001);
  EXPECT_EQ(px(51, 50), 0x0022);
  gp0({0xE6000001u, 0xA0000000u, xy(52, 50), 1u | 1u << 16, 0x00000033u});
  EXPECT_EQ(px(52, 50), 0x8033);
}

TEST_F(Gp0, UploadAtScaleReachesTheScaledSurface) {
  reset_gpu(2);
  gp0({0xA0000000u, xy(5, 5), 2u | 1u << 16, 0x00220011u});
  int w = 0;
  const u16 *hr = sw_scaled_surface(&w, nullptr);
  ASSERT_NE(hr, nullptr);
  EXPECT_EQ(hr[(size_t)11 * w + 11], 0x0011);
  EXPECT_EQ(hr[(size_t)10 * w + 12], 0x0022);
  sw_renderer_set_scale(1);
}

TEST_F(Gp0, DownloadThroughGpuread) {
  put(7, 3, 0x1111);
  put(8, 3, 0x2222);
  put(9, 3, 0x3333);
  gp0({0xC0000000u, xy(7, 3), 3u | 1u << 16});
  EXPECT_NE(gpu_read_gpustat() & (1u << 27), 0u);
  EXPECT_EQ(gpu_read_gpuread(), 0x22221111u);
  EXPECT_EQ(gpu_read_gpuread(), 0x00003333u);  // third pixel low, nothing above
  EXPECT_EQ(gpu_read_gpustat() & (1u << 27), 0u);
  EXPECT_EQ(gpu_read_gpuread(), 0x00003333u);  // the latch repeats
  // Reads wrap at the right edge of VRAM.
  put(1023, 9, 0xAAAA);
  put(0, 9, 0xBBBB);
  gp0({0xC0000000u, xy(1023, 9), 2u | 1u << 16});
  EXPECT_EQ(gpu_read_gpuread(), 0xBBBBAAAAu);
  int x, y, w, h, w0, w1, reads;
  ASSERT_EQ(gpu_get_c0_history(gpu_get_c0_count() - 1, &x, &y, &w, &h, nullptr, nullptr, nullptr, &w0, &w1, &reads), 1);
  EXPECT_EQ(x, 1023);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ((u32)w0, 0xBBBBAAAAu);
  EXPECT_EQ(
      gpu_get_c0_history(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
      0);
}

TEST_F(Gp0, CommandBufferResetAbandonsAPacket) {
  gp0({cmd(0x28, rgb5(31, 0, 0)), xy(0, 0), xy(4, 0)});  // quad missing two vertices
  gpu_write_gp1(0x01000000u);
  gp0({0xE1000006u});
  EXPECT_EQ(gpu_read_gpustat() & 15, 6u);
  EXPECT_EQ(px(0, 0), 0);
}

TEST_F(Gp0, LinkedListNodesAdvanceTheRank) {
  EXPECT_EQ(gpu_get_gp0_ot_rank(), 0xFFFF);
  gpu_set_gp0_linked_list_node(0x1000, 0);
  EXPECT_EQ(gpu_get_gp0_ot_rank(), 0);
  gpu_set_gp0_linked_list_node(0x1004, 3);
  EXPECT_EQ(gpu_get_gp0_ot_rank(), 0);
  gpu_set_gp0_ot_rank(0xFFFF);
}

TEST_F(Gp0, TextureCorrectionNeedsAPacketAddress) {
  u64 calls0, no_source0, calls, no_source, disabled0, disabled;
  gpu_texture_correction_stats(&calls0, nullptr, &disabled0, &no_source0, nullptr);
  gpu_texture_correction_set(1);
  gp0({cmd(0x24, 0x808080), xy(0, 0), 0, xy(8, 0), 0x100u << 16, xy(0, 8), 0});
  gpu_texture_correction_set(0);
  gp0({cmd(0x24, 0x808080), xy(0, 0), 0, xy(8, 0), 0x100u << 16, xy(0, 8), 0});
  gpu_texture_correction_stats(&calls, nullptr, &disabled, &no_source, nullptr);
  EXPECT_EQ(calls - calls0, 2u);
  EXPECT_EQ(no_source - no_source0, 1u);  // CPU stores carry no source address
  EXPECT_EQ(disabled - disabled0, 1u);
}
