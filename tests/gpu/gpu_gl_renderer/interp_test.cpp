// Temporal frame blending on the OpenGL backend: the settings' validation,
// and the pictures presented between guest frames, on a clock that moves
// only when read or slept on, so the present instants are the same on any
// machine: 30 guest frames/s at 120 presents/s give four presents per
// frame at blend factors 1/4, 1/2, 3/4 and 1.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/run_options.h"
#include "gpu/gpu.h"
#include "gpu/renderers/gpu_gl_renderer.h"
#include "tests/gpu/gpu_fixture.h"
#include "tests/gpu/gpu_gl_renderer/gl_test_context.h"

using namespace gputest;

namespace {

GlInterpDiag diag() {
  GlInterpDiag d{};
  gl_renderer_interpolation_diag(&d);
  return d;
}

struct Source {
  int flips = -1;
  unsigned period = 0;
  unsigned long long captures = 0, duplicates = 0;
};

Source source() {
  Source d;
  gl_renderer_interpolation_source_diag(&d.flips, &d.period, &d.captures, &d.duplicates);
  return d;
}

void frame(int r, int g, int b) {
  gp0({cmd(0x02, rgb5(r, g, b)), xy(0, 0), (u32)(320 | 240 << 16)});
}

// The centre pixels of the swaps made by one present of the display area.
std::vector<u32> present() {
  const size_t before = gltest::swapped().centres.size();
  gl_renderer_present_vram(0, 0, 320, 240, 0, 0);
  const std::vector<u32> &c = gltest::swapped().centres;
  return std::vector<u32>(c.begin() + (long)before, c.end());
}

int channel(u32 argb, int shift) {
  return (int)((argb >> shift) & 255);
}

struct GlInterp : ::testing::Test {
  void SetUp() override {
    GL_TEST_NEEDS_CONTEXT();
    gltest::use_fake_clock(true);
    gltest::reset_gpu(true);
    gltest::set_present_size(640, 480);
    gl_renderer_set_interpolation_source(0);
    gl_renderer_set_interpolation_suspended(0);
    ASSERT_EQ(gl_renderer_set_interpolation(1, 0, 60, 120, 30), 1);
  }
  void TearDown() override {
    gl_renderer_set_interpolation(0, 0, 60, 0, 0);
    gltest::use_fake_clock(false);
    gltest::reset_gpu(false);
  }
};

}  // namespace

TEST(GlInterpSettings, RatesAreValidated) {
  GL_TEST_NEEDS_CONTEXT();
  gltest::reset_gpu(true);
  struct Case {
    double host, target, source;
    int on;
    double want_target;
  };
  const Case cases[] = {{144, 0, 59.94, 1, 144}, {60, 30, 59.94, 1, 59.94}, {60, 0, 0, 0, 0},   {60, 0, 1200, 0, 0},
                        {60, 2000, 50, 0, 0},    {60, 1000, 1000, 1, 1000}, {1200, 0, 50, 0, 0}};
  for (const Case &c : cases) {
    EXPECT_EQ(gl_renderer_set_interpolation(1, 0, c.host, c.target, c.source), c.on) << c.source;
    EXPECT_EQ(diag().enabled, c.on);
    EXPECT_DOUBLE_EQ(diag().target_hz, c.want_target) << c.source;
  }
  EXPECT_EQ(gl_renderer_set_interpolation(0, 0, 60, 120, 30), 0);
  EXPECT_EQ(gl_renderer_interpolation_owns_cadence(), 0);
  gl_renderer_set_interpolation(1, 0, 60, 120, 30);
  EXPECT_EQ(gl_renderer_interpolation_owns_cadence(), 1);
  gl_renderer_set_interpolation_suspended(1);
  EXPECT_EQ(gl_renderer_interpolation_owns_cadence(), 0);
  gl_renderer_set_interpolation_suspended(0);
  gl_renderer_set_interpolation(0, 0, 60, 0, 0);
}

TEST_F(GlInterp, PresentsBetweenFramesCrossFadeTheLastTwo) {
  frame(31, 0, 0);
  const std::vector<u32> first = present();
  ASSERT_EQ(first.size(), 4u);
  for (u32 c : first) EXPECT_EQ(c, 0xFFFF0000u);  // one picture held: no blend yet
  frame(0, 0, 31);
  const std::vector<u32> second = present();
  ASSERT_EQ(second.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    const double a = (k + 1) / 4.0;
    EXPECT_NEAR(channel(second[k], 16), (1 - a) * 255, 2) << k;
    EXPECT_NEAR(channel(second[k], 0), a * 255, 2) << k;
  }
  EXPECT_EQ(diag().valid, 2);
  GlPresentEvent e{};
  ASSERT_EQ(gl_renderer_pres_get(gl_renderer_pres_total() - 1, &e), 1);
  EXPECT_EQ(e.path, 4);
}

TEST_F(GlInterp, ChangeAdaptiveSwitchesAtTheHalfAndHoldShowsTheNewest) {
  gl_renderer_set_interpolation_blend(1);
  frame(31, 0, 0);
  present();
  frame(0, 0, 31);
  const std::vector<u32> adaptive = present();
  ASSERT_EQ(adaptive.size(), 4u);
  EXPECT_EQ(adaptive[0], 0xFFFF0000u);
  for (int k = 1; k < 4; ++k) EXPECT_EQ(adaptive[k], 0xFF0000FFu) << k;
  gl_renderer_set_interpolation_blend(2);
  frame(0, 31, 0);
  for (u32 c : present()) EXPECT_EQ(c, 0xFF00FF00u);
}

TEST_F(GlInterp, FlipModeCapturesOnlyNewPictures) {
  EXPECT_EQ(source().flips, 0);
  gl_renderer_set_interpolation_source(1);
  const Source start = source();
  EXPECT_EQ(start.flips, 1);
  EXPECT_EQ(start.period, 1u);
  frame(31, 0, 0);
  present();
  // Nothing drawn, same origin: a duplicate, still presented.
  EXPECT_EQ(present().size(), 4u);
  EXPECT_EQ(source().captures - start.captures, 1u);
  EXPECT_EQ(source().duplicates - start.duplicates, 1u);
  frame(0, 0, 31);
  present();
  EXPECT_EQ(source().captures - start.captures, 2u);
  // An invalidation drops the pictures held.
  gl_renderer_invalidate_present();
  EXPECT_EQ(diag().valid, 0);
}

// The flip period is the VBlanks from one new picture to the next, 1..4.
TEST_F(GlInterp, TheFlipPeriodIsTheVblanksBetweenNewPictures) {
  gl_renderer_set_interpolation_source(1);
  struct Case {
    int vblanks;
    unsigned period;
  };
  const Case cases[] = {{2, 2u}, {3, 3u}, {1, 1u}, {6, 4u}, {2, 2u}};
  frame(31, 0, 0);
  present();
  int colour = 0;
  for (const Case &c : cases) {
    for (int v = 1; v < c.vblanks; ++v) present();
    frame(0, 0, 31 - (colour++ & 15));
    present();
    EXPECT_EQ(source().period, c.period) << c.vblanks;
  }
  gl_renderer_set_interpolation_source(0);
  EXPECT_EQ(source().period, 1u);  // the history reset restarts the detector
}

// PSX_GL_INTERP_DIAG (a run option): every 5 s of the clock a line with the
// captures and blended presents a second, here 30 guest frames at 120
// presents a second; none with the diagnostics off.
TEST_F(GlInterp, TheCadenceLineComesEveryFiveSecondsWithTheDiagnosticsOn) {
  for (int on : {1, 0}) {
    SCOPED_TRACE(on);
    PsxRunOptions o;
    psx_run_options_defaults(&o);
    o.gl_interp_diag = on;
    psx_run_options_set(&o);
    ASSERT_EQ(gl_renderer_set_interpolation(1, 0, 60, 120, 30), 1);
    testing::internal::CaptureStdout();
    for (int i = 0; i < 2 * 150 + 5; ++i) {
      frame(i & 31, 0, 0);
      present();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string line =
        "morvathen: GL temporal-blend cadence: 30.00 captures/s, 120.00 presents/s (single context)\n";
    size_t lines = 0;
    for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) lines++;
    EXPECT_EQ(lines, on ? 2u : 0u) << out;
    size_t any = 0;  // and no line with other figures
    for (size_t at = out.find("cadence:"); at != std::string::npos; at = out.find("cadence:", at + 1)) any++;
    EXPECT_EQ(any, lines) << out;
  }
  psx_run_options_set(nullptr);
}
