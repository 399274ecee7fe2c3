// The backdrop stretch of native-wide output: when it applies, its factor
// and centre, the figures a present latches, and stretched rectangles on
// the software renderer's wide surface (flat ones only with flat-colour
// backdrops on). A 16:9 surface of 426 columns with 53 per side holds a
// 4:3 frame of N = 320: the automatic factor is 426 / 320 = 1.33125 about
// the frame's centre, base + 160.
#include <vector>

#include "gpu/gpu_ws.h"
#include "gpu/gpu_ws_backdrop.h"
#include "gpu/gpu_ws_hooks.h"
#include "tests/gpu/wide_scene.h"

using namespace widetest;

namespace {

int s_verdict, s_tagged;

void set_verdict(int in_backdrop, int tagged) {
  s_verdict = in_backdrop;
  s_tagged = tagged;
  GpuWidescreenHooks h{};
  h.prim_in_backdrop = [] { return s_verdict; };
  h.prim_is_tagged = [] { return s_tagged; };
  gpu_ws_set_hooks(&h);
}

struct BackdropStretch : ::testing::Test {
  void TearDown() override {
    g_ws_bd_stretch_on = 1;
    g_ws_bd_stretch_pct = 0;
    g_ws_bd_phase_thresh = 24;
    g_ws_bd_phase_mode = 1;
    g_ws_tex_edge_pct = 0;
    gpu_ws_set_nw_flat_backdrop(0);
    gpu_ws_set_hooks(nullptr);
    gpu_ws_backdrop_frame_snapshot();
    gr_wide_configure(0, 0);
  }
};

}  // namespace

TEST_F(BackdropStretch, StartsOnWithTheAutomaticFactorInPhaseMode) {
  EXPECT_EQ(g_ws_bd_stretch_on, 1);
  EXPECT_EQ(g_ws_bd_stretch_pct, 0);
  EXPECT_EQ(g_ws_bd_phase_thresh, 24);
  EXPECT_EQ(g_ws_bd_phase_mode, 1);
}

// A textured primitive: in phase mode the machinery's verdict decides;
// without it an untagged primitive within 24 pixels of the frame is
// backdrop. An untextured one is backdrop exactly when flat-colour
// backdrops are on, whatever the verdict.
TEST_F(BackdropStretch, AppliesWhereTheSettingsAndTheVerdictSay) {
  const struct Case {
    const char *name;
    int on, pct, phase, textured, flat, verdict, tagged, width, margin, base;
    float x_lo, x_hi;
    int applies;
    float factor, centre;
  } cases[] = {
      {"automatic factor", 1, 0, 1, 1, 0, 1, 0, kWide, kMargin, 0, 0, 320, 1, 1.33125f, 160},
      {"percentage", 1, 150, 1, 1, 0, 1, 0, kWide, kMargin, 0, 0, 320, 1, 1.5f, 160},
      {"second frame buffer", 1, 0, 1, 1, 0, 1, 0, kWide, kMargin, 320, 320, 640, 1, 1.33125f, 480},
      {"edge verdict", 1, 0, 1, 1, 0, 2, 0, kWide, kMargin, 0, 0, 320, 1, -1.33125f, 160},
      {"edge verdict, percentage", 1, 150, 1, 1, 0, 2, 0, kWide, kMargin, 0, 0, 320, 1, -1.5f, 160},
      {"not backdrop", 1, 0, 1, 1, 1, 0, 0, kWide, kMargin, 0, 0, 320, 0, 0, 0},
      {"switched off", 0, 0, 1, 1, 0, 1, 0, kWide, kMargin, 0, 0, 320, 0, 0, 0},
      {"no wide surface", 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 320, 0, 0, 0},
      {"no frame inside", 1, 0, 1, 1, 0, 1, 0, kWide, 213, 0, 0, 320, 0, 0, 0},
      {"threshold: inside", 1, 0, 0, 1, 0, 0, 0, kWide, kMargin, 0, -24, 344, 1, 1.33125f, 160},
      {"threshold: past the left", 1, 0, 0, 1, 0, 1, 0, kWide, kMargin, 0, -25, 100, 0, 0, 0},
      {"threshold: past the right", 1, 0, 0, 1, 0, 1, 0, kWide, kMargin, 0, 0, 345, 0, 0, 0},
      {"threshold: tagged", 1, 0, 0, 1, 0, 1, 1, kWide, kMargin, 0, 0, 320, 0, 0, 0},
      {"flat, flat backdrops off", 1, 0, 1, 0, 0, 1, 0, kWide, kMargin, 0, 0, 320, 0, 0, 0},
      {"flat, flat backdrops on", 1, 0, 1, 0, 1, 0, 0, kWide, kMargin, 0, 0, 320, 1, 1.33125f, 160},
      {"flat, past the threshold", 1, 150, 0, 0, 1, 0, 1, kWide, kMargin, 0, -100, 400, 1, 1.5f, 160},
      {"flat, switched off", 0, 0, 1, 0, 1, 1, 0, kWide, kMargin, 0, 0, 320, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    g_ws_bd_stretch_on = c.on;
    g_ws_bd_stretch_pct = c.pct;
    g_ws_bd_phase_mode = c.phase;
    gpu_ws_set_nw_flat_backdrop(c.flat);
    set_verdict(c.verdict, c.tagged);
    float factor = 0, centre = 0;
    ASSERT_EQ(gpu_ws_backdrop_stretch(c.width, c.margin, c.base, c.textured, c.x_lo, c.x_hi, &factor, &centre),
              c.applies);
    EXPECT_FLOAT_EQ(factor, c.factor);
    EXPECT_FLOAT_EQ(centre, c.centre);
  }
}

// Primitives asked about and stretches other than 1 count per frame; the
// present latches them with the wide surface drawn into and restarts them.
TEST_F(BackdropStretch, APresentLatchesTheFramesFigures) {
  gpu_ws_backdrop_frame_snapshot();
  float f, c;
  set_verdict(1, 0);
  gpu_ws_backdrop_stretch(kWide, kMargin, 320, 1, 320, 640, &f, &c);
  g_ws_bd_stretch_pct = 100;  // a factor of 1 is no stretch
  gpu_ws_backdrop_stretch(kWide, kMargin, 320, 1, 320, 640, &f, &c);
  set_verdict(0, 0);
  gpu_ws_backdrop_stretch(kWide, kMargin, 320, 1, 320, 640, &f, &c);
  gpu_ws_backdrop_frame_snapshot();
  EXPECT_EQ(g_bdg_prims, 3);
  EXPECT_EQ(g_bdg_applied, 1);
  EXPECT_EQ(g_bdg_cur, 1);
  EXPECT_EQ(g_bdg_base, 320);
  EXPECT_EQ(g_bdg_w, kWide);
  EXPECT_EQ(g_bdg_off, kMargin);
  gpu_ws_backdrop_frame_snapshot();
  EXPECT_EQ(g_bdg_prims, 0);
  EXPECT_EQ(g_bdg_cur, 0);
}

// A flat rectangle x 100..200, with flat-colour backdrops on, maps its edges
// separately about the centre 160: left round(160 - 60 F), right
// round(160 + 40 F), each then moved by the margin of 53. F 1.33125: 80.125
// -> 80 and 213.25 -> 213, columns 133..265; F 1.5: 70 and 220, columns
// 123..272; unstretched 153..252.
TEST_F(BackdropStretch, TheSoftwareRendererStretchesARectangleOnTheWideSurface) {
  const struct Case { int on, pct, first, last; } cases[] = {{1, 0, 133, 265}, {1, 150, 123, 272}, {0, 0, 153, 252}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pct);
    reset_gpu();
    gr_wide_configure(kWide, kMargin);
    gr_wide_set_target(0);
    gr_wide_clear(0, 0, 240, 0);
    g_ws_bd_stretch_on = c.on;
    g_ws_bd_stretch_pct = c.pct;
    gpu_ws_set_nw_flat_backdrop(1);
    set_verdict(1, 0);
    gp0({cmd(0x60, rgb5(31, 31, 31)), xy(100, 50), 100u | 20u << 16});
    std::vector<u32> row((size_t)kWide * 240);
    ASSERT_EQ(gr_render_wide_display(row.data(), kWide * 4, 0, 0, 240), kWide * 240);
    int first = -1, last = -1;
    for (int x = 0; x < kWide; ++x)
      if ((row[(size_t)60 * kWide + x] & 0xFFFFFFu) == 0xFFFFFFu) {
        if (first < 0) first = x;
        last = x;
      }
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(last, c.last);
    gpu_ws_backdrop_frame_snapshot();
    EXPECT_EQ(g_bdg_applied, c.on);
  }
}

TEST_F(BackdropStretch, TheSoftwareRendererStretchesFlatRectanglesOnlyWithFlatBackdropsOn) {
  expect_flat_backdrops_stretch_only_when_switched_on([] { reset_gpu(); }, [] {});
}

// The edge factor is the edge percentage, or the stretch factor when that
// is below 1; flat primitives never get it.
TEST_F(BackdropStretch, AnEdgeVerdictTakesTheEdgePercentage) {
  set_verdict(2, 0);
  g_ws_tex_edge_pct = 125;
  float factor = 0, centre = 0;
  ASSERT_EQ(gpu_ws_backdrop_stretch(kWide, kMargin, 0, 1, 0, 320, &factor, &centre), 1);
  EXPECT_FLOAT_EQ(factor, -1.25f);
  gpu_ws_set_nw_flat_backdrop(1);
  ASSERT_EQ(gpu_ws_backdrop_stretch(kWide, kMargin, 0, 0, 0, 320, &factor, &centre), 1);
  EXPECT_FLOAT_EQ(factor, 1.33125f);
}

// Half of 426 columns: a positive factor scales about the centre; a negative
// one keeps the band of half-width 213 / s and moves the rest out by s.
TEST_F(BackdropStretch, StretchedXKeepsTheBandOfAnEdgeStretch) {
  const struct Case { float x, factor, centre, want; } cases[] = {
      {100, 1.33125f, 160, 80.125f},  {100, -1.33125f, 160, 100},  {-10, -1.33125f, 160, -13.3125f},
      {330, -1.33125f, 160, 333.3125f}, {0, -1.5f, 160, -9},       {310, -1.5f, 160, 314},
      {302, -1.5f, 160, 302},          {500, -1.33125f, 480, 500}, {650, -1.33125f, 480, 653.3125f},
  };
  for (const Case &c : cases)
    EXPECT_FLOAT_EQ(gpu_ws_stretch_x(c.x, c.factor, c.centre, 213.0f), c.want) << c.x << " by " << c.factor;
}

TEST_F(BackdropStretch, TheSoftwareRendererStretchesOnlyTheEdgesOnAnEdgeVerdict) {
  expect_edge_stretch_keeps_the_band([] { reset_gpu(); }, [] {});
}
