// VRAM dirty rows and the PNG dumps (read back with an independent decoder).
#include <stb/stb_image.h>

#include <cstdio>
#include <string>

#include "gpu/gpu_dump.h"
#include "gpu/gpu_vram_dirty.h"
#include "tests/gpu/gpu_fixture.h"

using namespace gputest;

namespace {
// Exercises the dirty-row mask first through direct marks, then through GP0 drawing, and checks
// the PNG dumps by decoding them again. Tracking outlives a single test, so TearDown switches it
// off; the first test relies on finding it off.
struct Dirty : ::testing::Test {
  void SetUp() override { reset_gpu(); }
  void TearDown() override { gpu_vram_dirty_set_tracking(0); }
};
// The mask holds 64 rows a word: row 510 is bit 62 of word 7.
bool bit(u32 row) {
  return (gpu_vram_dirty_mask()[row / 64] >> (row % 64)) & 1;
}
}  // namespace

TEST_F(Dirty, OffMeansEverythingDirty) {
  EXPECT_EQ(gpu_vram_dirty_row_count(), 512u);
  gpu_vram_dirty_clear();
  EXPECT_EQ(gpu_vram_dirty_row_count(), 512u);
  EXPECT_EQ(gpu_vram_dirty_any(), 1);
}

TEST_F(Dirty, RectanglesMarkTheirRowsWithWrap) {
  gpu_vram_dirty_set_tracking(1);
  gpu_vram_dirty_clear();
  EXPECT_EQ(gpu_vram_dirty_row_count(), 0u);
  // Rows 510 to 513 are taken modulo 512, giving 510, 511, 0 and 1.
  gpu_vram_dirty_mark_rect(0, 510, 4, 4);
  EXPECT_EQ(gpu_vram_dirty_row_count(), 4u);
  for (u32 r : {510u, 511u, 0u, 1u}) EXPECT_TRUE(bit(r)) << r;
  // 600 rows is more than VRAM has, so the count must stop at 512 with no row counted twice.
  gpu_vram_dirty_mark_rect(0, 0, 1, 600);
  EXPECT_EQ(gpu_vram_dirty_row_count(), 512u);
}

TEST_F(Dirty, DrawingAndUploadsMarkRows) {
  gpu_vram_dirty_set_tracking(1);
  gpu_vram_dirty_clear();
  // The triangle's bottom row is not drawn: vertices at 100 and 103 mark rows 100 to 102. The
  // upload adds row 300 and the fill rows 400 and 401, six in all.
  gp0({cmd(0x20, 0xFFFFFF), xy(0, 100), xy(10, 100), xy(0, 103)});
  gp0({0xA0000000u, xy(0, 300), 1u | 1u << 16, 7u});
  gp0({0x02FFFFFFu, xy(0, 400), 16u | 2u << 16});
  EXPECT_EQ(gpu_vram_dirty_row_count(), 3u + 1u + 2u);
  EXPECT_TRUE(bit(102));
  EXPECT_FALSE(bit(103));
  EXPECT_TRUE(bit(300));
  EXPECT_TRUE(bit(401));
}

TEST_F(Dirty, PngDumpsDecodeToTheVramColours) {
  put(3, 2, c15(31, 0, 16));
  const std::string path = std::string(MORV_BINARY_DIR) + "/tests/gpu_dump_test.png";
  PsxError err{};
  ASSERT_EQ(gpu_dump_vram_png(path.c_str(), &err), 1) << err.text;
  int w = 0, h = 0, n = 0;
  // The last argument forces three bytes a pixel, whatever the file holds, which the index
  // arithmetic below depends on.
  unsigned char *img = stbi_load(path.c_str(), &w, &h, &n, 3);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 512);
  const unsigned char *p = img + (2 * 1024 + 3) * 3;
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 132);  // 16 widened: 128 | 4
  stbi_image_free(img);
  // Display dump: the reset display is 256 x 240 at (0, 0).
  ASSERT_EQ(gpu_dump_display_png(path.c_str(), &err), 1) << err.text;
  img = stbi_load(path.c_str(), &w, &h, &n, 3);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 240);
  stbi_image_free(img);
  std::remove(path.c_str());
  EXPECT_EQ(gpu_dump_vram_png("/nonexistent-dir/x.png", &err), 0);
  EXPECT_NE(std::string(err.text).find("/nonexistent-dir/x.png"), std::string::npos);
}

TEST_F(Dirty, PngDumpsHoldEveryPixel) {
  // The pattern also sets bit 15 in some pixels; the comparison leaves it out, so it must not
  // disturb the dumped colour.
  for (int y = 0; y < 512; y++)
    for (int x = 0; x < 1024; x++) put(x, y, (u16)((x * 37 + y * 1021) & 0xFFFF));
  const std::string path = std::string(MORV_BINARY_DIR) + "/tests/gpu_dump_every_pixel.png";
  PsxError err{};
  ASSERT_EQ(gpu_dump_vram_png(path.c_str(), &err), 1) << err.text;
  int w = 0, h = 0, n = 0;
  unsigned char *img = stbi_load(path.c_str(), &w, &h, &n, 3);
  ASSERT_NE(img, nullptr);
  ASSERT_EQ(w * h, 1024 * 512);
  const auto widen = [](unsigned v) { return (int)((v << 3) | (v >> 2)); };
  // Mismatches are counted and checked once, so a broken dump gives one failure instead of up to
  // 524288.
  int wrong = 0;
  for (int i = 0; i < w * h; i++) {
    const unsigned c = px(i % 1024, i / 1024);
    wrong += img[3 * i] != widen(c & 31) || img[3 * i + 1] != widen((c >> 5) & 31) ||
             img[3 * i + 2] != widen((c >> 10) & 31);
  }
  EXPECT_EQ(wrong, 0);
  stbi_image_free(img);
  ASSERT_EQ(gpu_dump_display_png(path.c_str(), &err), 1) << err.text;
  img = stbi_load(path.c_str(), &w, &h, &n, 3);
  ASSERT_NE(img, nullptr);
  GpuDisplayInfo d;
  gpu_get_display_info(&d);
  ASSERT_EQ(w, (int)d.width);
  ASSERT_EQ(h, (int)d.height);
  wrong = 0;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // Expected values come from the display read-out, not widen: a channel of 31 widens to 255
      // in the VRAM dump but reads as 248 on a display with no screen kind set.
      const u32 argb = gpu_display_pixel_argb(&d, (u32)x, (u32)y);
      const unsigned char *p = img + ((size_t)y * w + x) * 3;
      wrong += p[0] != (unsigned char)(argb >> 16) || p[1] != (unsigned char)(argb >> 8) || p[2] != (unsigned char)argb;
    }
  EXPECT_EQ(wrong, 0);
  stbi_image_free(img);
  std::remove(path.c_str());
}
