// Scrolling-background views at 16:9 native-wide (E = 53 on a 320-wide
// display): the camera view, its column-streaming values, layer views and
// the layer layout.
#include "core/memory.h"
#include "gpu/gpu_ws_bg2d.h"
#include "gpu/gpu_ws_debug.h"
#include "gpu/gpu_ws_hooks.h"
#include "tests/gpu/gpu_ws/ws_fixture.h"

using namespace wstest;

namespace {

constexpr u32 kCamera = 0x800B0000u, kMin = 0x800B0002u, kMax = 0x800B0004u, kActive = 0x800B0006u;

struct Bg2d : Widescreen {
  void SetUp() override {
    Widescreen::SetUp();
    gpu_ws_configure(16, 9, 0, 0, WS_MODE_NATIVE_WIDE);
    gpu_ws_set_full_2d(1);
    psx_write_byte_raw(kActive, 1);
    gpu_ws_set_view_anchor(kCamera, kMin, kMax, kActive);
  }
  void TearDown() override {
    gpu_ws_set_view_anchor(0, 0, 0, 0);
    gpu_ws_set_hooks(nullptr);
    Widescreen::TearDown();
  }
  static GpuWsView sample(s16 min, s16 max, s16 camera) {
    psx_write_half_raw(kMin, u16(min));
    psx_write_half_raw(kMax, u16(max));
    psx_write_half_raw(kCamera, u16(camera));
    ws_view_sample();
    GpuWsView v;
    ws_view_current(&v);
    return v;
  }
};

void expect_view(const GpuWsView &v, s32 left, s32 right, s32 shift, s32 pad_left, s32 pad_right) {
  EXPECT_EQ(v.left, left);
  EXPECT_EQ(v.right, right);
  EXPECT_EQ(v.shift, shift);
  EXPECT_EQ(v.pad_left, pad_left);
  EXPECT_EQ(v.pad_right, pad_right);
}

}  // namespace

// o = 2E = 106, g = c - min: right = min(max - c, o - min(g, E)),
// left = min(g, o - right), the spare split into pads, shift = left + left pad - E.
TEST_F(Bg2d, TheCameraViewGivesFewerColumnsWhereTheLevelEnds) {
  const struct {
    s16 min, max, camera;
    s32 left, right, shift, pad_left, pad_right;
  } cases[] = {
      {0, 2000, 1000, 53, 53, 0, 0, 0},   // mid-level: the default extent
      {0, 2000, 20, 20, 86, -33, 0, 0},   // near the left end
      {0, 2000, 0, 0, 106, -53, 0, 0},    // at the left end
      {0, 2000, 1990, 96, 10, 43, 0, 0},  // near the right end
      {0, 30, 10, 10, 20, -5, 38, 38},    // a level narrower than the margins
      {0, 31, 10, 10, 21, -6, 37, 38},    // an odd spare: the right pad takes the extra column
      {0, 2000, 2500, 53, 53, 0, 0, 0},   // the camera outside the bounds
      {100, 50, 70, 53, 53, 0, 0, 0},     // reversed bounds
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " camera " << c.camera);
    expect_view(sample(c.min, c.max, c.camera), c.left, c.right, c.shift, c.pad_left, c.pad_right);
  }
  psx_write_byte_raw(kActive, 0);
  expect_view(sample(0, 2000, 20), 53, 53, 0, 0, 0);
  // The override replaces the bounds (not when reversed).
  psx_write_byte_raw(kActive, 1);
  EXPECT_EQ(gpu_ws_set_view_bounds_override(1, 50, 40), 0);
  EXPECT_EQ(gpu_ws_set_view_bounds_override(1, 0, 30), 1);
  expect_view(sample(0, 2000, 10), 10, 20, -5, 38, 38);
}

TEST_F(Bg2d, AViewHoldsForItsFrameAndTheNext) {
  at_frame(6000);
  expect_view(sample(0, 2000, 20), 20, 86, -33, 0, 0);
  at_frame(6001);
  GpuWsView v;
  ws_view_current(&v);
  expect_view(v, 20, 86, -33, 0, 0);
  at_frame(6002);
  ws_view_current(&v);
  expect_view(v, 53, 53, 0, 0, 0);
}

// The view {20, 86, -33, 0, 0}: 2 columns on the left, 6 on the right.
TEST_F(Bg2d, StreamingValuesAddTheViewsColumns) {
  gpu_ws_bg2d_configure(0x800971F8u, 0x800A21B8u, 0x800CD338u, 0x8008EC10u, 64, 3, 84, 600);
  sample(0, 2000, 20);
  EXPECT_EQ(psx_ws_bg2d_stream_right(1000), 1096);
  EXPECT_EQ(psx_ws_bg2d_stream_left(1000), 968);
  EXPECT_EQ(psx_ws_bg2d_startx(1000), 968);
  EXPECT_EQ(psx_ws_bg2d_cols(21), 29);
  EXPECT_EQ(psx_ws_bg2d_undercap(500, 1000), 1);
  EXPECT_EQ(psx_ws_bg2d_undercap(700, 1000), 0);  // the configured cap of 600
  // The first streamed column samples the view once per frame.
  at_frame(6100);
  psx_write_half_raw(kCamera, 0);  // at the left end: {0, 106, -53, 0, 0}
  EXPECT_EQ(psx_ws_bg2d_startcol(5, 0x7F), 5u);
  EXPECT_EQ(psx_ws_bg2d_stream_right(0), 112);
  sample(0, 2000, 20);
  EXPECT_EQ(psx_ws_bg2d_startcol(1, 0), 63u);  // (1 - 2) in 64 columns
  EXPECT_EQ(psx_ws_bg2d_startcol(5, 0x7F), 3u);
  // The margin doubles while a view camera is set; the surface keeps E.
  EXPECT_EQ(psx_ws_x_margin(), 106);
  EXPECT_EQ(gpu_ws_native_wide_extra(), 53);
}

TEST_F(Bg2d, InactiveHooksReturnTheirInput) {
  const auto expect_inputs = [] {
    EXPECT_EQ(psx_ws_bg2d_stream_right(1000), 1000);
    EXPECT_EQ(psx_ws_bg2d_stream_left(1000), 1000);
    EXPECT_EQ(psx_ws_bg2d_cols(21), 21);
    EXPECT_EQ(psx_ws_bg2d_startcol(5, 0), 5u);
    EXPECT_EQ(psx_ws_bg2d_undercap(900, 1000), 1);
  };
  sample(0, 2000, 20);
  gpu_ws_set_full_2d(0);  // a 4:3 frame
  EXPECT_EQ(ws_view_active(), 0);
  expect_inputs();
  gpu_ws_set_full_2d(1);
  gpu_ws_set_view_anchor(kCamera, kMin, 0, kActive);  // no right bound
  EXPECT_EQ(ws_view_active(), 0);
  expect_inputs();
  EXPECT_EQ(psx_ws_x_margin(), 106);
  gpu_ws_set_view_anchor(0, 0, 0, 0);
  EXPECT_EQ(psx_ws_x_margin(), 53);
  gpu_ws_set_view_anchor(kCamera, kMin, kMax, kActive);
  gp1(0x08000002u);  // 512 wide: more than 384
  EXPECT_EQ(ws_view_active(), 0);
  expect_inputs();
}

TEST_F(Bg2d, ALayersPacketsKeepTheViewItWasOpenedWith) {
  sample(0, 2000, 20);
  gpu_ws_bg2d_begin_view_layer(0, 0x80100000u, 0);
  gpu_ws_bg2d_end_view_layer(0, 0x80100100u);
  sample(0, 2000, 0);
  GpuWsView v;
  ws_view_packet(0x00100010u, &v);  // inside, any segment
  expect_view(v, 20, 86, -33, 0, 0);
  ws_view_packet(0x80100100u, &v);  // past the end: the current view
  expect_view(v, 0, 106, -53, 0, 0);
  EXPECT_EQ(gpu_ws_bg2d_get_view(0, &v), 320);
  expect_view(v, 20, 86, -33, 0, 0);
  EXPECT_EQ(gpu_ws_bg2d_get_view(9, &v), 320);
  expect_view(v, 0, 106, -53, 0, 0);
}

// Each command's view reaches the backend; the left-HUD packet keeps none,
// and the view turns neutral once the anchor is cleared.
TEST_F(Bg2d, TheGpuAsksThePacketsView) {
  gpu_ws_install_hooks();
  gpu_ws_set_nw_left_hud_packet_range(0x80120000u, 0x80120040u);
  sample(0, 2000, 20);
  int active = 0, shift = 0, pad_left = 0, pad_right = 0;
  EXPECT_EQ(gpu_ws_view_packet(0x80110000u, &active, &shift, &pad_left, &pad_right), 1);
  EXPECT_EQ(active, 1);
  EXPECT_EQ(shift, -33);
  EXPECT_EQ(gpu_ws_view_packet(0x80120010u, &active, &shift, &pad_left, &pad_right), 1);
  EXPECT_EQ(active, 1);
  EXPECT_EQ(shift, 0);
  GpuWsDebug d;
  gpu_ws_get_debug(&d);
  EXPECT_EQ(d.view_anchor, 1);
  EXPECT_EQ(d.view_left, 20);
  EXPECT_EQ(d.view_right, 86);
  EXPECT_EQ(d.view_shift, -33);
  gpu_ws_set_view_anchor(0, 0, 0, 0);
  EXPECT_EQ(gpu_ws_view_packet(0x80110000u, &active, &shift, &pad_left, &pad_right), 1);
  EXPECT_EQ(active, 0);
  EXPECT_EQ(shift, 0);
  EXPECT_EQ(gpu_ws_view_packet(0x80110000u, &active, &shift, &pad_left, &pad_right), 0);
  gpu_ws_set_nw_left_hud_packet_range(0, 0);
}
