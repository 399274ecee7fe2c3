// Software backend operations outside the drawing pipeline: display read-out,
// internal scale, VRAM-wrapping transfers and copies, and the wide surfaces.
#include <vector>

#include "tests/gpu/gpu_fixture.h"

using namespace gputest;

namespace {
// Fixture for operations checked by writing pixels straight into VRAM and reading them back. Each
// test starts from a reset GPU. Several tests end with scale 2 or a wide surface still configured,
// so TearDown puts both back, and it runs even when an ASSERT ends the test early.
struct Backend : ::testing::Test {
  void SetUp() override { reset_gpu(); }
  void TearDown() override {
    sw_renderer_set_scale(1);
    sw_wide_configure(0, 0);
  }
};
}  // namespace

TEST_F(Backend, DisplayReadOutWidensFiveBitChannels) {
  const struct {
    // Red sits in the low five bits and bit 15 doesn't reach the output, so 0x8000 reads as opaque
    // black. A channel v widens to v << 3 | v >> 2: 1 gives 0x08, 16 gives 0x84 and 30 gives 0xF7.
    u16 vram;
    u32 argb;
  } cases[] = {{0x7FFF, 0xFFFFFFFFu}, {0x001F, 0xFFFF0000u}, {0x8000, 0xFF000000u}, {c15(1, 16, 30), 0xFF0884F7u}};
  for (const auto &c : cases) {
    put(1023, 511, c.vram);
    u32 out = 0;
    EXPECT_EQ(gr_render_display(&out, 4, 1, 1023, 511, 1, 1), 1);
    EXPECT_EQ(out, c.argb) << std::hex << c.vram;
  }
  // Read-outs wrap at the VRAM edges.
  put(0, 511, 0x7FFF);
  // Two pixels from column 1023: the second must come from column 0 of the same row, set just
  // above.
  u32 two[2] = {};
  gr_render_display(two, 8, 2, 1023, 511, 2, 1);
  EXPECT_EQ(two[1], 0xFFFFFFFFu);
}

TEST_F(Backend, ScaleClampsAndHiresReadOutGrows) {
  // Requests are clamped to 1..4, and the scaled surface exists only above scale 1.
  const struct { int request, scale; } cases[] = {{7, 4}, {0, 1}, {-3, 1}, {2, 2}};
  for (const auto &c : cases) {
    gr_set_scale(c.request);
    EXPECT_EQ(gr_scale(), c.scale);
    EXPECT_EQ(sw_scaled_surface(nullptr, nullptr) != nullptr, c.scale > 1);
  }
  gr_set_scale(2);
  std::vector<u32> out(640 * 480);
  EXPECT_EQ(gr_render_display_hires(out.data(), 640 * 4, 640 * 480, 0, 0, 320, 240), 640 * 480);
  gr_set_scale(1);
  EXPECT_EQ(gr_render_display_hires(out.data(), 320 * 4, 640 * 480, 0, 0, 320, 240), 320 * 240);
}

// A caller that sized its buffer for 1x while the scale is 2 gets only the
// rows that fit, and learns how many pixels were written.
TEST_F(Backend, ReadOutsStopAtTheDestinationCapacity) {
  gr_set_scale(2);
  // The capacity is counted in pixels: 76800 holds 120 rows of 640. The one extra element is a
  // sentinel that shows a write past the end.
  std::vector<u32> out(320 * 240 + 1, 0x12345678u);
  EXPECT_EQ(gr_render_display_hires(out.data(), 640 * 4, 320 * 240, 0, 0, 320, 240), 640 * 120);
  EXPECT_EQ(out[320 * 240], 0x12345678u);
  EXPECT_EQ(gr_render_display(out.data(), 320 * 4, 320 * 10, 0, 0, 320, 240), 320 * 10);
  // A destination smaller than one row, or a stride shorter than a row, gets nothing.
  EXPECT_EQ(gr_render_display(out.data(), 320 * 4, 319, 0, 0, 320, 240), 0);
  EXPECT_EQ(gr_render_display(out.data(), 100 * 4, 320 * 240, 0, 0, 320, 240), 0);
  gr_set_scale(1);
}

TEST_F(Backend, WholeVramTransferRebuildsTheScaledSurface) {
  gr_set_scale(2);
  std::vector<u16> img(1024 * 512);
  // Neighbouring pixels differ by about 20252 modulo 65536, so a shift by one column shows up as a
  // mismatch.
  for (size_t i = 0; i < img.size(); ++i) img[i] = (u16)(i * 2654435761u >> 17);
  gr_vram_transfer_in(0, 0, 1024, 512, img.data());
  int w = 0, h = 0;
  const u16 *hr = sw_scaled_surface(&w, &h);
  ASSERT_EQ(w, 2048);
  // The odd steps sample all four positions inside the 2x2 blocks; scaled pixel (13, 37), for
  // example, must equal image pixel (6, 18).
  for (int y = 0; y < h; y += 37)
    for (int x = 0; x < w; x += 13) ASSERT_EQ(hr[(size_t)y * w + x], img[(size_t)(y / 2) * 1024 + x / 2]);
  std::vector<u16> back(1024 * 512);
  gr_vram_transfer_out(0, 0, 1024, 512, back.data());
  EXPECT_EQ(back, img);
}

TEST_F(Backend, FillWrapsAndIgnoresDrawState) {
  // A one-pixel draw area, forced mask bit and mask check would clip, alter or block a drawn
  // rectangle. The fill must still overwrite the protected pixel at 1021 and store 0x1234 with bit
  // 15 clear.
  gr_set_draw_area(0, 0, 0, 0);
  gr_set_mask_bits(1, 1);
  put(1021, 3, 0x8000);
  gr_fill_rect(1020, 3, 8, 2, 0x1234);
  for (int x : {1020, 1021, 1022, 1023, 0, 1, 2, 3}) {
    EXPECT_EQ(px(x, 3), 0x1234) << x;
    EXPECT_EQ(px(x, 4), 0x1234) << x;
  }
  EXPECT_EQ(px(4, 3), 0);
  EXPECT_EQ(px(1019, 3), 0);
}

TEST_F(Backend, OverlappingCopyGoesRowByRowFromTheTop) {
  for (int x = 0; x < 4; ++x) put(x, 0, (u16)(0x100 + x));
  // Source rows 0..2 overlap destination rows 1..3. Row 1 is written before it is read as a
  // source, so row 0 spreads to all three; going from the bottom would leave rows 2 and 3 without
  // it.
  gr_copy_rect(0, 0, 0, 1, 4, 3);
  for (int y = 1; y <= 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(px(x, y), 0x100 + x) << x << "," << y;
  // Within a row the whole source row is read first.
  for (int x = 0; x < 4; ++x) put(x, 10, (u16)(0x200 + x));
  gr_copy_rect(0, 10, 1, 10, 4, 1);
  EXPECT_EQ(px(1, 10), 0x200);
  // Copying pixel by pixel from the left would smear 0x200 into this column.
  EXPECT_EQ(px(4, 10), 0x203);
}

TEST_F(Backend, CopyHonoursTheMaskBitsAlsoOnTheScaledSurface) {
  gr_set_scale(2);
  gr_vram_write(0, 20, 0x0011);
  gr_vram_write(1, 20, 0x8022);
  gr_vram_write(5, 21, 0x8000);
  // The first argument forces bit 15 on written pixels; the second protects pixels that already
  // have it.
  gr_set_mask_bits(0, 1);
  gr_copy_rect(0, 20, 4, 21, 2, 1);
  EXPECT_EQ(px(4, 21), 0x0011);
  EXPECT_EQ(px(5, 21), 0x8000);  // protected
  int w = 0;
  const u16 *hr = sw_scaled_surface(&w, nullptr);
  // VRAM pixel (4, 21) covers scaled columns 8..9 and rows 42..43. This reads its top-left corner,
  // the next check the bottom-right corner of (5, 21).
  EXPECT_EQ(hr[(size_t)42 * w + 8], 0x0011);
  EXPECT_EQ(hr[(size_t)43 * w + 11], 0x8000);
  gr_set_mask_bits(1, 0);
  gr_copy_rect(0, 20, 4, 22, 1, 1);
  EXPECT_EQ(px(4, 22), 0x8011);
}

TEST_F(Backend, TransfersWrapWithoutCarry) {
  std::vector<u16> src(48 * 2);
  for (size_t i = 0; i < src.size(); ++i) src[i] = (u16)(i + 1);
  gr_vram_transfer_in(1000, 511, 48, 2, src.data());
  EXPECT_EQ(px(1000, 511), 1);
  // Columns 1000..1023 take the first 24 values of the row.
  EXPECT_EQ(px(1023, 511), 24);
  EXPECT_EQ(px(0, 511), 25);  // column 1024 wraps to 0 on the same row
  EXPECT_EQ(px(23, 511), 48);
  EXPECT_EQ(px(1000, 0), 49);  // row 512 wraps to 0
  std::vector<u16> back(src.size());
  gr_vram_transfer_out(1000, 511, 48, 2, back.data());
  EXPECT_EQ(back, src);
}

TEST_F(Backend, WideSurfacesByKey) {
  gr_wide_configure(426, 53);
  for (int key : {0, 320, 640, 100}) {
    gr_wide_set_target(key);
    gr_wide_clear(key, 0, 1, (u16)(key + 1));
  }
  u32 row[426];
  // A fifth key gets no surface; the first four keep theirs.
  gr_wide_set_target(900);
  EXPECT_EQ(gr_render_wide_display(row, sizeof(row), 900, 0, 1), 0);
  EXPECT_EQ(gr_render_wide_display(row, sizeof(row), 320, 0, 1), 426);
  EXPECT_EQ(row[0], 0xFF085200u);  // 321 = r 1, g 10 widened
  // Same width, new margin: contents stay.
  gr_wide_configure(426, 40);
  EXPECT_EQ(gr_render_wide_display(row, sizeof(row), 320, 0, 1), 426);
  EXPECT_EQ(row[425], 0xFF085200u);
  // Rows past the surface repeat the last one.
  gr_wide_clear(320, 511, 1, 0x7FFF);
  EXPECT_EQ(gr_render_wide_display(row, sizeof(row), 320, 600, 1), 426);
  EXPECT_EQ(row[3], 0xFFFFFFFFu);
}

TEST_F(Backend, WideMarginClearsBySide) {
  gr_wide_configure(100, 10);
  // Side 1 is the left margin alone: columns 0..9 turn white while the centre and the right margin
  // stay black.
  gr_wide_clear_margins(0, 0, 1, 0x7FFF, 1);
  u32 row[100];
  gr_render_wide_display(row, sizeof(row), 0, 0, 1);
  EXPECT_EQ(row[9], 0xFFFFFFFFu);
  EXPECT_EQ(row[10], 0xFF000000u);
  EXPECT_EQ(row[99], 0xFF000000u);
  // With a margin of zero there is nothing to fill, so row 1 stays black.
  gr_wide_configure(100, 0);
  gr_wide_clear_margins(0, 1, 1, 0x7FFF, 3);
  gr_render_wide_display(row, sizeof(row), 0, 1, 1);
  EXPECT_EQ(row[0], 0xFF000000u);
}

TEST_F(Backend, WideTargetPlacesVramColumnsAfterTheMargin) {
  gr_wide_configure(426, 48);
  gr_wide_set_target(320);
  gr_draw_flat_rect(320, 5, 1, 1, 0x7FFF);
  gr_wide_disable_target();
  u32 row[426];
  gr_render_wide_display(row, sizeof(row), 320, 5, 1);
  // Column 320 is the left edge of the surface keyed 320, so it lands right after the 48 margin
  // columns.
  EXPECT_EQ(row[48], 0xFFFFFFFFu);
  EXPECT_EQ(row[47], 0xFF000000u);
  // A full-screen rectangle also fills the margins.
  gr_wide_set_target(320);
  // Placed by the margin alone, 330 pixels would cover only columns 48..377, so red at 0 and 425
  // shows the rectangle was widened.
  gr_draw_flat_rect(320, 6, 330, 1, 0x001F);
  gr_render_wide_display(row, sizeof(row), 320, 6, 1);
  EXPECT_EQ(row[0], 0xFFFF0000u);
  EXPECT_EQ(row[425], 0xFFFF0000u);
  std::vector<u32> all(426 * 512);
  int w = 0, h = 0;
  EXPECT_EQ(gr_wide_dump_full(all.data(), (int)all.size(), &w, &h, 320), 426 * 512);
  EXPECT_EQ(w, 426);
  EXPECT_EQ(h, 512);
  // One pixel too few refuses the whole dump, unlike the display read-outs, which write the rows
  // that fit.
  EXPECT_EQ(gr_wide_dump_full(all.data(), (int)all.size() - 1, &w, &h, 320), 0);
}
