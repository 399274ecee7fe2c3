// Native-wide drawing through the GPU's command path onto the software
// renderer's wide surfaces, at 16:9 on a 320-wide display (E = 53).
#include <vector>

#include "gpu/gpu_ws_hooks.h"
#include "tests/gpu/gpu_ws/ws_fixture.h"

using namespace wstest;
using gputest::cmd;
using gputest::gp0;
using gputest::rgb5;
using gputest::xy;

namespace {

constexpr int kE = 53;

// The 15-bit colour of a read-out pixel (the read-outs widen 5-bit channels
// in their own ways).
u32 c15(u32 argb) {
  return (argb >> 19 & 31) << 10 | (argb >> 11 & 31) << 5 | (argb >> 3 & 31);
}

struct NativeWide : Widescreen {
  void SetUp() override {
    Widescreen::SetUp();
    gpu_ws_install_hooks();
    gpu_ws_set_full_2d(1);  // every frame a game scene
    gp1(0x05000000u);       // the display starts at VRAM x 0
  }
  void TearDown() override {
    gpu_ws_set_nw_hud_corners(0);
    gpu_ws_set_nw_backdrop(0);
    Widescreen::TearDown();
    gpu_ws_set_hooks(nullptr);
  }
  // The frame the demo draws: the buffer's draw area, a blue clear, a red
  // strip from x -100 to 420 and a green 16 x 16 rectangle at (10, 10).
  static void draw_frame() {
    gp0({0xE3000000u, 0xE4000000u | 319u | 239u << 10, 0xE5000000u});
    gp0({cmd(0x02, rgb5(0, 0, 31)), 0, 240u << 16 | 320u});
    gp0({cmd(0x28, rgb5(31, 0, 0)), xy(-100, 100), xy(420, 100), xy(-100, 140), xy(420, 140)});
    gp0({cmd(0x78, rgb5(0, 31, 0)), xy(10, 10)});
  }
  static std::vector<u32> wide_dump(int *w) {
    std::vector<u32> px(1024 * 512);
    int h = 0;
    EXPECT_GT(gr_wide_dump_full(px.data(), int(px.size()), w, &h, 0), 0);
    for (u32 &p : px) p = c15(p);
    return px;
  }
  static std::vector<u32> display_43() {
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    std::vector<u32> px(320 * 240);
    for (u32 y = 0; y < 240; ++y)
      for (u32 x = 0; x < 320; ++x) px[y * 320 + x] = c15(gpu_display_pixel_argb(&d, x, y));
    return px;
  }
};

TEST_F(NativeWide, HudShiftOfTheThirdsAndTaggedSides) {
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_NATIVE_WIDE);
  EXPECT_EQ(gpu_ws_hud_shift(10, 16), 0);  // corners off: the HUD stays
  gpu_ws_set_nw_hud_corners(1);
  struct Case {
    s32 x, shifted;
  } cases[] = {{10, -43}, {300, 353}, {150, 150}};
  for (const Case &c : cases) EXPECT_EQ(c.x + gpu_ws_hud_shift(c.x, 16), c.shifted) << c.x;
  gpu_ws_configure(4, 3, 0, 0, WS_MODE_NATIVE_WIDE);  // nothing to widen
  EXPECT_EQ(gpu_ws_hud_shift(10, 16), 0);
}

TEST_F(NativeWide, FullScreenRectanglesAndBackdropQuadsSpanTheWideSurface) {
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_NATIVE_WIDE);
  s32 x = 0, y = 0, w = 320, h = 240;
  EXPECT_EQ(gpu_ws_expand_fullscreen_rect(&x, &y, &w, &h), 1);
  EXPECT_EQ(x, -kE);
  EXPECT_EQ(w, 426);
  x = 8, w = 300;  // not the full width: unchanged
  EXPECT_EQ(gpu_ws_expand_fullscreen_rect(&x, &y, &w, &h), 0);
  EXPECT_EQ(x, 8);

  s32 xs[4] = {0, 320, 0, 320};
  const s32 ys[4] = {0, 0, 240, 240};
  gpu_ws_backdrop_stretch_quad(xs, ys);  // the backdrop switch is off
  EXPECT_EQ(xs[0], 0);
  gpu_ws_set_nw_backdrop(1);
  gpu_ws_backdrop_stretch_quad(xs, ys);
  EXPECT_EQ(xs[0], -kE);
  EXPECT_EQ(xs[1], 373);
  EXPECT_EQ(xs[2], -kE);
  EXPECT_EQ(xs[3], 373);
  s32 inner[4] = {100, 200, 100, 200};  // does not span the picture
  gpu_ws_backdrop_stretch_quad(inner, ys);
  EXPECT_EQ(inner[0], 100);
}

TEST_F(NativeWide, TheWideFrameHoldsThe43FrameInItsCentreAndTheSceneInItsMargins) {
  draw_frame();  // mode off: the 4:3 frame
  const std::vector<u32> plain = display_43();
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_NATIVE_WIDE);
  draw_frame();
  int w = 0;
  const std::vector<u32> wide = wide_dump(&w);
  ASSERT_EQ(w, 426);  // wide_configure(426, 53)
  size_t differ = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) differ += wide[size_t(y) * 426 + size_t(x + kE)] != plain[size_t(y) * 320 + x];
  EXPECT_EQ(differ, 0u);
  const u32 red = plain[120 * 320], blue = plain[50 * 320 + 160];
  for (int x : {0, 52, 373, 425}) {
    EXPECT_EQ(wide[120 * 426 + x], red) << x;   // the strip reaches the wide edges
    EXPECT_EQ(wide[50 * 426 + x], blue) << x;   // the clear covers the margins
  }
  // Corners on: the left-third rectangle moves by -E and keeps its 16 columns.
  gpu_ws_set_nw_hud_corners(1);
  draw_frame();
  const std::vector<u32> moved = wide_dump(&w);
  const u32 green = plain[10 * 320 + 10];
  int lit = 0;
  for (int x = 0; x < 426; ++x) lit += moved[12 * 426 + x] == green;
  EXPECT_EQ(lit, 16);
  EXPECT_EQ(moved[12 * 426 + 10], green);  // x -43 on the wide surface
  EXPECT_EQ(moved[12 * 426 + 25], green);
  EXPECT_EQ(moved[12 * 426 + 26], blue);
}

TEST_F(NativeWide, ANative43FrameDrawsNoWideSurface) {
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_NATIVE_WIDE);
  draw_frame();
  int w = 0;
  const std::vector<u32> before = wide_dump(&w);
  gpu_ws_set_full_2d(0);  // no game scene: native 4:3
  gp0({0xE3000000u, 0xE4000000u | 319u | 239u << 10});
  gp0({cmd(0x02, rgb5(31, 31, 31)), 0, 240u << 16 | 320u});
  const std::vector<u32> after = wide_dump(&w);
  EXPECT_EQ(after, before);
  EXPECT_EQ(gpu_ws_native_wide_extra(), 0);
}

TEST_F(NativeWide, ADrawAreaOnAnotherListedBufferTargetsItsSurface) {
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_NATIVE_WIDE);
  gp1(0x05000000u | 320u);  // displayed buffers x 0 and 320
  gp1(0x05000000u);
  gp0({0xE3000000u | 320u, 0xE4000000u | 639u | 239u << 10, 0xE5000000u | 320u});
  gp0({cmd(0x02, rgb5(31, 31, 0)), 320u, 240u << 16 | 320u});
  std::vector<u32> px(1024 * 512);
  int w = 0, h = 0;
  ASSERT_GT(gr_wide_dump_full(px.data(), int(px.size()), &w, &h, 320), 0);
  EXPECT_EQ(px[100 * 426], px[100 * 426 + 425]);
  EXPECT_EQ(c15(px[100 * 426 + 200]), 31u << 10 | 31u << 5);  // yellow: red and green
}

}  // namespace
