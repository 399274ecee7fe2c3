// GP1 commands, GPUSTAT and the display description, with values from the
// console's documented register layouts and display timing.
#include <string>

#include "core/psx_video_timing.h"
#include "tests/gpu/gpu_fixture.h"

using namespace gputest;

namespace {
struct Gp1 : ::testing::Test {
  void SetUp() override { reset_gpu(); }
};
GpuDisplayInfo info() {
  GpuDisplayInfo d;
  gpu_get_display_info(&d);
  return d;
}
}  // namespace

TEST_F(Gp1, StatusAfterResetAndDisplaySettings) {
  gpu_write_gp1(0x00000000u);
  // Ready for commands and DMA, display off, interlace field bit set while
  // interlace is off.
  EXPECT_EQ(gpu_read_gpustat(), 0x14802000u);
  gp0({0xE10002ABu});
  EXPECT_EQ(gpu_read_gpustat(), 0x148022ABu);
  gpu_write_gp1(0x04000002u);
  EXPECT_EQ(gpu_read_gpustat(), 0x568022ABu);  // bit 25 follows a DMA direction
  gpu_write_gp1(0x08000001u);
  EXPECT_EQ(gpu_read_gpustat(), 0x568222ABu);
  gpu_write_gp1(0x03000000u);
  EXPECT_EQ(gpu_read_gpustat() & (1u << 23), 0u);
  gpu_write_gp1(0x08000000u | 0x3Fu);  // 640, 480i, PAL, 24-bit, interlace
  const u32 st = gpu_read_gpustat();
  EXPECT_EQ((st >> 17) & 3, 3u);
  EXPECT_EQ((st >> 19) & 15, 15u);
  EXPECT_EQ(psx_video_timing_is_pal(), 1);
  gp0({0xE6000003u});
  EXPECT_EQ((gpu_read_gpustat() >> 11) & 3, 3u);
}

TEST_F(Gp1, ResetRestoresDisplayRangesAndKeepsVram) {
  put(7, 7, 0x1234);
  gpu_write_gp1(0x08000008u);
  gpu_write_gp1(0x03000000u);
  gpu_write_gp1(0x06000000u | 0x100u | 0x200u << 12);
  gpu_write_gp1(0x00000000u);
  u32 x1, x2, y1, y2;
  gpu_get_crtc_debug(&x1, &x2, &y1, &y2, nullptr, nullptr);
  EXPECT_EQ(x1, 512u);
  EXPECT_EQ(x2, 3072u);
  EXPECT_EQ(y1, 16u);
  EXPECT_EQ(y2, 256u);
  EXPECT_EQ(psx_video_timing_is_pal(), 0);
  EXPECT_NE(gpu_read_gpustat() & (1u << 23), 0u);
  EXPECT_EQ(px(7, 7), 0x1234);
  // 2560 clocks at 10 per pixel: 256 pixels; 240 lines.
  EXPECT_EQ(info().width, 256u);
  EXPECT_EQ(info().height, 240u);
}

TEST_F(Gp1, DisplayWidthFromTheHorizontalRange) {
  const struct {
    u32 mode, x1, x2, width;
  } cases[] = {
      {1, 0x260, 0xC60, 320},                                       // 2560 / 8 + 2, to a multiple of 4
      {0, 0x260, 0xC60, 256},    {0x40, 0x260, 0x260 + 2688, 384},  // 368 mode, span 2688 / 7
      {0x40, 0x100, 0x100, 368},                                    // no range: nominal 368
      {3, 0x200, 0x100, 640},    {3, 0x260, 0xFFF, 640},            // 872 capped
      {0, 0x260, 0x262, 4},                                         // 0 becomes 4
  };
  for (const auto &c : cases) {
    gpu_write_gp1(0x08000000u | c.mode);
    gpu_write_gp1(0x06000000u | c.x1 | c.x2 << 12);
    EXPECT_EQ(info().width, c.width) << std::hex << c.mode << " " << c.x1 << " " << c.x2;
  }
}

TEST_F(Gp1, DisplayLinesFromTheVerticalRange) {
  const struct {
    u32 mode, y1, y2, height, frame;
    s32 offset;
  } cases[] = {
      {0x08, 0x23, 0x123, 256, 256, 0},                                    // PAL 256 lines centred
      {0x24, 0x10, 0x100, 480, 480, 0},                                    // NTSC interlaced
      {0x2C, 0x14, 0x134, 512, 512, 2},                                    // PAL interlaced 288 lines, capped at 512
      {0x00, 0x100, 0x10, 240, 240, 0},                                    // reversed range
      {0x24, 0x100, 0x10, 480, 480, 0},                                    // reversed, interlaced
      {0x04, 0x100, 0x10, 240, 240, 0},                                    // bit 2 without interlace: 240
      {0x04, 0x10, 0x100, 240, 240, 0}, {0x00, 0x20, 0x110, 224, 224, 8},  // lines 32..256: (32 + 256 - 272) / 2
      {0x00, 0x300, 0x310, 0, 0, 0},                                       // both below the last line
  };
  for (const auto &c : cases) {
    gpu_write_gp1(0x08000000u | c.mode);
    gpu_write_gp1(0x07000000u | c.y1 | c.y2 << 10);
    const GpuDisplayInfo d = info();
    EXPECT_EQ(d.height, c.height) << std::hex << c.mode << " " << c.y1 << " " << c.y2;
    EXPECT_EQ(d.frame_height, c.frame) << std::hex << c.mode << " " << c.y1 << " " << c.y2;
    EXPECT_EQ(d.screen_offset_y, c.offset) << std::hex << c.mode << " " << c.y1 << " " << c.y2;
  }
}

// The display area of the full-screen ranges official software sets, per
// standard and horizontal mode: ((X2 - X1) / clocks per pixel + 2) rounded
// down to a multiple of 4 (10, 8, 7, 5 and 4 clocks a pixel; the spans are
// 2560 clocks, 2688 in the 368 mode, so that mode shows 2688 / 7 + 2 -> 384),
// by Y2 - Y1 lines, twice as many in interlaced 480-line mode. NTSC lines
// 10h-100h, PAL A3h -+ 120.
TEST_F(Gp1, DisplayAreaOfEachStandardAndMode) {
  const struct {
    u32 hmode;  // GP1(08h) bits 0-1 and 6
    u32 ntsc_x1, ntsc_x2, pal_x1, pal_x2, width;
  } widths[] = {
      {0x00, 590, 3150, 610, 3170, 256}, {0x01, 600, 3160, 624, 3184, 320}, {0x40, 539, 3227, 560, 3248, 384},
      {0x02, 615, 3175, 635, 3195, 512}, {0x03, 620, 3180, 640, 3200, 640},
  };
  for (const bool pal : {false, true})
    for (const u32 lines : {240u, 480u})
      for (const auto &w : widths) {
        SCOPED_TRACE(std::string(pal ? "PAL " : "NTSC ") + std::to_string(w.width) + "x" + std::to_string(lines));
        const u32 mode = w.hmode | (pal ? 0x08u : 0u) | (lines == 480 ? 0x24u : 0u);
        const u32 y1 = pal ? 0xA3 - 120 : 0x10, y2 = pal ? 0xA3 + 120 : 0x100;
        gpu_write_gp1(0x08000000u | mode);
        gpu_write_gp1(0x06000000u | (pal ? w.pal_x1 | w.pal_x2 << 12 : w.ntsc_x1 | w.ntsc_x2 << 12));
        gpu_write_gp1(0x07000000u | y1 | y2 << 10);
        const GpuDisplayInfo d = info();
        EXPECT_EQ(d.width, w.width);
        EXPECT_EQ(d.height, lines);
        EXPECT_EQ(d.frame_height, lines);
      }
  gpu_write_gp1(0x08000000u);
}

// The picture as the console places it, for ranges of the documented kinds:
// width ((X2 - X1) / clocks per pixel + 2) rounded down to a multiple of 4,
// lines Y2 - Y1 within the standard's visible lines (NTSC 16-256, PAL
// 20-308; twice as many in 480-line mode), the first line as far below the
// standard's first line as Y1 is, and lines above the first one cut from the
// top of the frame buffer (GP1(05h) at row 100 here).
TEST_F(Gp1, PicturePlacementFromTheDisplayRanges) {
  const struct {
    const char *what;
    u32 mode, x1, x2, y1, y2;
    u32 width, height, first_row, below_first;
    s32 centre;
  } cases[] = {
      // 2560 clocks / 8 = 320; lines 0x88 -+ 112: 224, centred, 8 below line 16.
      {"320x224 NTSC", 0x01, 0x260, 0xC60, 0x18, 0xF8, 320, 224, 100, 8, 0},
      {"320x240 NTSC", 0x01, 0x260, 0xC60, 0x10, 0x100, 320, 240, 100, 0, 0},
      // 620..3180 / 4 = 640; 240 lines of each field, 480 in all.
      {"640x480 interlaced", 0x27, 620, 3180, 0x10, 0x100, 640, 480, 100, 0, 0},
      // 590..3150 / 10 = 256.
      {"256x240 NTSC", 0x00, 590, 3150, 0x10, 0x100, 256, 240, 100, 0, 0},
      // 624..3184 / 8 = 320; lines 0xA3 -+ 128 = 35..291: 15 below line 20.
      {"320x256 PAL", 0x09, 624, 3184, 0x23, 0x123, 320, 256, 100, 15, 0},
      // 0xA3 -+ 132 = 31..295: 264 lines; 2600 clocks / 8 = 325, + 2 = 327: 324.
      {"324x264 PAL", 0x09, 600, 3200, 0x1F, 0x127, 324, 264, 100, 11, 0},
      // Lines 24..264: 232 visible (256 is the last), centre (24 + 256 - 272) / 2.
      {"low NTSC range", 0x01, 0x260, 0xC60, 0x18, 0x108, 320, 232, 100, 8, 4},
      // Lines 8..264 at 480: the 8 lines of each field above line 16 hide 16 rows.
      {"480 lines from line 8", 0x25, 0x260, 0xC60, 0x08, 0x108, 320, 480, 116, 0, 0},
      // The same range in 24-bit: the picture alone, 464 lines, 16 below the first.
      {"24-bit 480 from line 24", 0x37, 620, 3180, 0x18, 0x108, 640, 464, 100, 16, 8},
  };
  gpu_write_gp1(0x05000000u | 100u << 10);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    gpu_write_gp1(0x08000000u | c.mode);
    gpu_write_gp1(0x06000000u | c.x1 | c.x2 << 12);
    gpu_write_gp1(0x07000000u | c.y1 | c.y2 << 10);
    const GpuDisplayInfo d = info();
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    EXPECT_EQ(d.frame_height, c.height);
    EXPECT_EQ(d.display_y, c.first_row);
    EXPECT_EQ(d.dest_line, c.below_first);
    EXPECT_EQ(d.screen_offset_y, c.centre);
  }
}

// The first shown row wraps at the bottom of VRAM, and every read-out starts
// there: row 0 of the picture is VRAM row (508 + 8) mod 512 = 4.
TEST_F(Gp1, TheFirstShownRowWrapsAtTheBottomOfVram) {
  put(0, 4, c15(31, 0, 0));
  put(0, 508, c15(0, 31, 0));
  gpu_write_gp1(0x05000000u | 508u << 10);
  gpu_write_gp1(0x07000000u | 0x08u | 0x100u << 10);
  const GpuDisplayInfo d = info();
  EXPECT_EQ(d.display_y, 4u);
  EXPECT_EQ(d.skip_lines, 8u);
  EXPECT_EQ(d.height, 240u);
  EXPECT_EQ(gpu_display_pixel_argb(&d, 0, 0), 0xFFF80000u);
}

TEST_F(Gp1, TwentyFourBitFrameLayout) {
  gpu_write_gp1(0x08000010u);                         // NTSC 24-bit
  gpu_write_gp1(0x07000000u | 0x08u | 0x108u << 10);  // starts 8 lines above the first
  const GpuDisplayInfo d = info();
  EXPECT_EQ(d.depth24, 1u);
  EXPECT_EQ(d.frame_height, 240u);
  EXPECT_EQ(d.skip_lines, 8u);
  EXPECT_EQ(d.dest_line, 0u);
  EXPECT_EQ(d.height, 240u);
}

// A range starting 8 lines above the first visible line hides those lines:
// the 15-bit picture starts 8 VRAM lines down, 16 in 480-line mode, and still
// shows 240 (480) lines.
TEST_F(Gp1, LinesAboveTheFirstAreCutFromTheTop) {
  gpu_write_gp1(0x07000000u | 0x08u | 0x108u << 10);
  for (const u32 mode : {0x01u, 0x25u}) {
    gpu_write_gp1(0x08000000u | mode);
    const GpuDisplayInfo d = info();
    const u32 k = mode & 4 ? 2 : 1;
    EXPECT_EQ(d.skip_lines, 8u * k) << mode;
    EXPECT_EQ(d.dest_line, 0u) << mode;
    EXPECT_EQ(d.height, 240u * k) << mode;
  }
}

TEST_F(Gp1, InformationIntoGpuread) {
  gp0({0xE2012345u, 0xE3000000u | 5u | 6u << 10, 0xE4000000u | 100u | 200u << 10, 0xE5000000u | 0x7FFu | 0x400u << 11});
  const struct {
    u32 index, latch;
  } cases[] = {
      {2, 0x12345}, {3, 6u << 10 | 5u}, {4, 200u << 10 | 100u}, {5, 0x7FFu | 0x400u << 11}, {7, 2}, {8, 0},
  };
  for (const auto &c : cases) {
    gpu_write_gp1(0x10000000u | c.index);
    EXPECT_EQ(gpu_read_gpuread(), c.latch) << c.index;
  }
  gpu_write_gp1(0x10000007u);
  gpu_write_gp1(0x10000006u);  // leaves the latch
  EXPECT_EQ(gpu_read_gpuread(), 2u);
  GpuDrawArea a;
  gpu_get_draw_area(&a);
  EXPECT_EQ(a.offset_x, -1);
  EXPECT_EQ(a.offset_y, -1024);
}

TEST_F(Gp1, InterruptRequestUntilAcknowledged) {
  gp0({0x1F000000u});
  EXPECT_NE(gpu_read_gpustat() & (1u << 24), 0u);
  gpu_write_gp1(0x02000000u);
  EXPECT_EQ(gpu_read_gpustat() & (1u << 24), 0u);
}

TEST_F(Gp1, MirroredAndUnassignedCommands) {
  gpu_write_gp1(0x44000003u);  // 0x44 mirrors 0x04
  EXPECT_EQ((gpu_read_gpustat() >> 29) & 3, 3u);
  const u32 before = gpu_read_gpustat();
  for (u32 c : {0x09u, 0x0Bu, 0x20u, 0x3Fu}) gpu_write_gp1(c << 24 | 0xFFFFFFu);
  EXPECT_EQ(gpu_read_gpustat(), before);
}

TEST_F(Gp1, DisplayPixelsIn15And24Bit) {
  gpu_write_gp1(0x05000000u | 100u | 20u << 10);
  put(100 + 3, 20 + 2, c15(31, 16, 1));
  GpuDisplayInfo d = info();
  EXPECT_EQ(gpu_display_pixel_argb(&d, 3, 2), 0xFFF88008u);  // channels shifted by 3
  // 24-bit: pixel n of a line at byte 2 * x + 3n, bytes R, G, B.
  gpu_write_gp1(0x08000010u);
  put(100, 20, 0x2211);
  put(101, 20, 0x4433);
  d = info();
  EXPECT_EQ(gpu_display_pixel_argb(&d, 0, 0), 0xFF112233u);
  u32 row[20];
  gpu_write_gp1(0x05000000u | 1000u | 20u << 10);
  d = info();
  gpu_depth24_present_row(&d, 0, row, 20);
  EXPECT_EQ(row[15] >> 24, 0xFFu);
  EXPECT_EQ(row[16], 0xFF000000u);  // (2045 - 2000) / 3 + 1 = 16 pixels fit
  EXPECT_EQ(gpu_display_pixel_argb(&d, 16, 0), 0xFF000000u);
}

TEST_F(Gp1, VerticalSplitScreenNeedsBothHalvesRecently) {
  gpu_write_gp1(0x03000000u);
  gpu_write_gp1(0x08000001u);
  gpu_write_gp1(0x06000000u | 0x260u | 0xC60u << 12);  // 320 wide: tolerance 320 / 32 = 10
  auto area = [](u32 l, u32 t, u32 r, u32 b) { gp0({0xE3000000u | l | t << 10, 0xE4000000u | r | b << 10}); };
  area(0, 0, 159, 239);
  gpu_vblank_tick();
  EXPECT_EQ(gpu_last_frame_vertical_split_screen(), 0);  // only the left half so far
  area(160, 0, 319, 239);
  gpu_vblank_tick();
  EXPECT_EQ(gpu_last_frame_vertical_split_screen(), 1);  // left 1 frame ago, right now
  for (int i = 0; i < 8; ++i) gpu_vblank_tick();
  EXPECT_EQ(gpu_last_frame_vertical_split_screen(), 0);  // the left half aged past 8 frames
}

TEST_F(Gp1, TwentyFourBitUploadCoverage) {
  gpu_write_gp1(0x08000010u);
  gp0({0xA0000000u, xy(0, 0), 300u | 1u << 16});
  for (int i = 0; i < 150; ++i) gp0({0});
  // 300 pixels of VRAM hold 600 bytes: 200 24-bit pixels.
  EXPECT_EQ(gpu_depth24_rgb_limit(0, 1000), 200u);
  EXPECT_EQ(gpu_depth24_rgb_limit(0, 50), 50u);
  EXPECT_EQ(gpu_depth24_rgb_limit(300, 10), 0u);
  gpu_depth24_upload_span_reset();
  EXPECT_EQ(gpu_depth24_rgb_limit(0, 10), 0u);
  // A change of the vertical range in 24-bit mode holds three presents.
  gpu_write_gp1(0x07000000u | 16u | 256u << 10);
  gpu_write_gp1(0x07000000u | 16u | 200u << 10);
  EXPECT_EQ(gpu_depth24_present_hold_tick(), 1);
  EXPECT_EQ(gpu_depth24_present_hold_tick(), 1);
  EXPECT_EQ(gpu_depth24_present_hold_tick(), 1);
  EXPECT_EQ(gpu_depth24_present_hold_tick(), 0);
}

TEST_F(Gp1, ScreenKindColoursDisplayPixels) {
  put(0, 0, 0x0000);
  put(1, 0, 0x7FFF);
  GpuDisplayInfo d = info();
  gpu_set_screen_kind(1);  // crt: black lifted to 13, white scaled to 246
  u8 r, g, b;
  gpu_display_pixel_rgb(&d, 0, 0, &r, &g, &b);
  EXPECT_EQ(r, 13);
  EXPECT_EQ(b, 13);
  gpu_display_pixel_rgb(&d, 1, 0, &r, &g, &b);
  EXPECT_EQ(g, 246);
  gpu_set_screen_kind(9);  // unknown kinds mean raw: channels shifted by 3
  gpu_display_pixel_rgb(&d, 1, 0, &r, &g, &b);
  EXPECT_EQ(g, 248);
}
