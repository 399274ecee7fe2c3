// The game-specific background refill fix over a small layout in guest RAM:
// two layers of a 32 x 2 tile map, the first scrolled to map column 2 with
// its ring starting at column 62 (so the visible columns wrap the ring), the
// second at map column 30 (only two map columns left). Expected halfwords
// are the tile base plus the map's entry.
#include "core/memory.h"
#include "gpu/gpu_ws_bg2d.h"
#include "gpu/gpu_ws_debug.h"
#include "gpu/gpu_ws_tarvo.h"
#include "tests/gpu/gpu_ws/ws_fixture.h"

using namespace wstest;

namespace {

constexpr u32 kLayers = 0x80100000u, kRing = 0x80110000u, kStrideWord = 0x80120000u, kSizeWord = 0x80120004u;
constexpr u32 kMap = 0x80130000u, kTileBase = 0x100u, kRingStride = 0x1000u;
constexpr u32 kCols = 32, kRows = 2;

u32 map_entry(u32 layer, u32 row, u32 col) {
  return 1 + layer * 100 + row * kCols + col;
}

struct Tarvo : Widescreen {
  void SetUp() override {
    Widescreen::SetUp();
    gpu_ws_bg2d_configure(kLayers, kRing, kSizeWord, kStrideWord, 64, 2, 84, 1000);
    psx_write_word_raw(kStrideWord, kRingStride);
    psx_write_word_raw(kSizeWord, kRows << 16 | kCols);
    psx_write_word_raw(0x1F800004u, kMap);
    psx_write_word_raw(0x1F800008u, kTileBase);
    psx_write_half_raw(kLayers + 10, 40);            // layer 0: map column 2
    psx_write_byte_raw(kLayers + 77, 62);            // ring column 62 first
    psx_write_half_raw(kLayers + 84 + 10, 30 * 16);  // layer 1: map column 30
    psx_write_byte_raw(kLayers + 84 + 77, 0);
    for (u32 layer = 0; layer < 2; layer++) {
      for (u32 r = 0; r < kRows; r++)
        for (u32 c = 0; c < kCols; c++)
          psx_write_half_raw(kMap + (layer * kCols * kRows + r * kCols + c) * 2, map_entry(layer, r, c));
      for (u32 h = 0; h < 64 * kRows; h++) psx_write_half_raw(kRing + layer * kRingStride + h * 2, 0);
    }
    psx_ws_tarvo_bg_cols(21);
    gpu_ws_tarvo_set_freshfix(1);
  }
  void TearDown() override {
    gpu_ws_bg2d_configure(0x800971F8u, 0x800A21B8u, 0x800CD338u, 0x8008EC10u, 64, 3, 84, 1000);
    Widescreen::TearDown();
  }
  static u32 ring_half(u32 layer, u32 ring_col, u32 row) {
    return psx_read_half_raw(kRing + layer * kRingStride + (ring_col * kRows + row) * 2);
  }
};

// 21 columns of layer 0 and 2 of layer 1, two rows each: 46 halfwords.
TEST_F(Tarvo, ValidateComparesEveryVisibleColumnWithItsMap) {
  int bad = 0;
  EXPECT_EQ(gpu_ws_tarvo_validate(&bad), 46);
  EXPECT_EQ(bad, 46);  // the rings are empty
  psx_write_half_raw(kRing + (62 * kRows + 1) * 2, kTileBase + map_entry(0, 1, 2));
  EXPECT_EQ(gpu_ws_tarvo_validate(&bad), 46);
  EXPECT_EQ(bad, 45);
  EXPECT_EQ(psx_ws_tarvo_bg_cols(19), 19);  // no view: the count as given
  EXPECT_EQ(gpu_ws_tarvo_validate(nullptr), 42);
}

TEST_F(Tarvo, RefillRewritesTheVisibleColumnsOnlyWithTheFixOnAndAWidePicture) {
  psx_ws_tarvo_bg_refill_all();  // 4:3: no extra columns
  EXPECT_EQ(gpu_ws_tarvo_refill_cols(), 0);
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_NATIVE_WIDE);
  gpu_ws_set_full_2d(1);
  ASSERT_GT(gpu_ws_native_wide_extra(), 0);
  gpu_ws_tarvo_set_freshfix(0);
  EXPECT_EQ(gpu_ws_tarvo_freshfix_get(), 0);
  psx_ws_tarvo_bg_refill_all();
  EXPECT_EQ(gpu_ws_tarvo_refill_cols(), 0);
  gpu_ws_tarvo_set_freshfix(1);
  psx_ws_tarvo_bg_refill_all();
  EXPECT_EQ(gpu_ws_tarvo_refill_cols(), 23);
  int bad = -1;
  EXPECT_EQ(gpu_ws_tarvo_validate(&bad), 46);
  EXPECT_EQ(bad, 0);
  // Visible column 2 of layer 0 wraps to ring column 0 and shows map column 4.
  EXPECT_EQ(ring_half(0, 0, 1), kTileBase + map_entry(0, 1, 4));
  EXPECT_EQ(ring_half(0, 61, 0), 0u);  // before the start column
  EXPECT_EQ(ring_half(1, 1, 0), kTileBase + map_entry(1, 0, 31));
  EXPECT_EQ(ring_half(1, 2, 0), 0u);  // past the map's width
}

TEST_F(Tarvo, SitesWithoutAViewReturnTheirInput) {
  EXPECT_EQ(psx_ws_tarvo_bg_stream_right(1000), 1000);
  EXPECT_EQ(psx_ws_tarvo_bg_stream_left(1000), 1000);
  EXPECT_EQ(psx_ws_tarvo_bg_startx(1000), 1000);
  EXPECT_EQ(psx_ws_tarvo_bg_startcol(5), 5u);
  EXPECT_EQ(psx_ws_tarvo_bg_undercap(999), 1);
  EXPECT_EQ(psx_ws_tarvo_bg_undercap(1000), 0);
  EXPECT_EQ(psx_ws_tarvo_bg_bufbase(0x80123456u), 0x80123456u);
}

TEST_F(Tarvo, StageInitBeginsOneGenerationPerNativeWideFrame) {
  const u32 before = gpu_ws_tarvo_generations();
  psx_ws_tarvo_bg_stage_init();  // not native-wide
  EXPECT_EQ(gpu_ws_tarvo_generations(), before);
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_NATIVE_WIDE);
  psx_ws_tarvo_bg_stage_init();
  psx_ws_tarvo_bg_stage_init();
  EXPECT_EQ(gpu_ws_tarvo_generations(), before + 1);
  psx_machine_set_frame_count(5001);
  psx_ws_tarvo_bg_stage_init();
  GpuWsDebug d{};
  gpu_ws_get_debug(&d);
  EXPECT_EQ(d.bg2d_generations, before + 2);
}

}  // namespace
