// The boot's internal-resolution factor worked by hand: the request over
// the reference height (240 lines unless set) rounded up, capped at 32 for
// OpenGL and 4 for the software and Vulkan renderers; the configured
// supersampling without a request; netplay keeps the software raster at 1x.
// The configured texture filter reaches the renderer and outlives the
// guest's GPU reset; the movie-frame filter reaches its global.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "config/host_options.h"
#include "config/runtime_config.h"
#include "config/user_settings.h"
#include "frontend/display_aspect.h"
#include "frontend/host_warning.h"
#include "frontend/presenter.h"
#include "frontend/startup_scale.h"
#include "frontend/startup_video.h"
#include "frontend/vblank_host.h"
#include "frontend/video_state.h"
#include "gpu/gpu_render.h"
#include "machine/host.h"
#include "tests/gpu/gpu_fixture.h"

namespace {

// Sets (NULL: unsets) a variable and has the host options read it again.
void set_variable(const char *name, const char *value) {
  // The last argument makes setenv replace a value that is already there, which the loops below
  // depend on.
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
  psx_host_options_set(nullptr);
}

TEST(StartupScale, TheFactorIsTheRequestOverTheReferenceRoundedUpAndCapped) {
  // Rounding up shows in 1080 / 240 = 4.5, which gives 5, and in 241 lines, which already need 2.
  // The cap shows in 8640 / 120 = 72, cut to 32. A reference of 0 or below counts as 240, and a
  // request of 0 or below gives 1.
  struct Case {
    int request, ref, max, factor;
  } cases[] = {
      {720, 240, 32, 3},   {1080, 240, 32, 5}, {1, 240, 32, 1},    {2160, 240, 4, 4},  {2160, 240, 32, 9},
      {720, 0, 32, 3},     {720, -5, 32, 3},   {200, 240, 32, 1},  {240, 240, 32, 1},  {241, 240, 32, 2},
      {1440, 480, 32, 3},  {8640, 120, 32, 32}, {0, 240, 32, 1},   {-1, 240, 32, 1},   {4320, 240, 4, 4},
  };
  for (const auto &c : cases)
    EXPECT_EQ(video_scale_for_request(c.request, c.ref, c.max), c.factor)
        << c.request << " lines over " << c.ref << " at most " << c.max;
  EXPECT_EQ(video_scale_max(PSX_RENDERER_OPENGL), 32);
  EXPECT_EQ(video_scale_max(PSX_RENDERER_SOFTWARE), 4);
  EXPECT_EQ(video_scale_max(PSX_RENDERER_VULKAN), 4);
}

TEST(StartupScale, TheEnvironmentRequestIsAPresetOrALineCount) {
  // Presets match in either case. A plain count must lie between 2 and 8640 with nothing around
  // the digits, so a sign, a leading space or a trailing letter is refused. The result 0 means no
  // request, -1 the display's size and 1 native.
  struct Case {
    const char *text;
    int lines;
  } cases[] = {{"720P", 720}, {"4k", 2160},  {"display", -1}, {"native", 1}, {"480", 480}, {"8640", 8640},
               {"2", 2},      {"8641", 0},   {"1", 0},        {"12a", 0},    {"-720", 0},  {" 720", 0}};
  for (const Case &c : cases) {
    set_variable("PSX_INTERNAL_RESOLUTION", c.text);
    testing::internal::CaptureStdout();
    EXPECT_EQ(video_internal_res_from_env(), c.lines) << c.text;
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string expect = std::string("morvathen: PSX_INTERNAL_RESOLUTION=") + c.text +
                               " not understood (native, 720p, 1080p, 1440p, 4k, 5k, 8k, display, or lines)\n";
    // A value that is understood prints nothing; one that is not prints a single line quoting it
    // as it was written.
    EXPECT_EQ(out, c.lines ? std::string() : expect) << c.text;
  }
  set_variable("PSX_INTERNAL_RESOLUTION", "");
  EXPECT_EQ(video_internal_res_from_env(), 0);
  // Also leaves the variable unset for the tests that follow.
  set_variable("PSX_INTERNAL_RESOLUTION", nullptr);
  EXPECT_EQ(video_internal_res_from_env(), 0);
}

// The software backend stands in for the renderer the machine chose.
class Apply : public testing::Test {
 protected:
  // These globals are shared by the whole program, so each test starts from a known state: no
  // request, 240 reference lines and no variable inherited from the shell, which would outrank
  // what the test sets.
  void SetUp() override {
    set_variable("PSX_INTERNAL_RESOLUTION", nullptr);
    gr_set_backend(PSX_RENDERER_SOFTWARE);
    g_video.internal_res = 0;
    g_video.ref_lines = 240;
    g_headless = 1;
  }
  // Puts the renderer and the shared video state back to 1x without a request, so that later tests
  // do not inherit this one's factor.
  void TearDown() override {
    gr_set_scale(1);
    g_video.scale = 1;
    g_video.internal_res = 0;
    set_variable("PSX_INTERNAL_RESOLUTION", nullptr);
  }
  std::string apply(int supersampling, bool netplay) {
    testing::internal::CaptureStdout();
    startup_apply_scale(supersampling, netplay);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(Apply, TheConfiguredFactorAboveTheRenderersMaximumIsClamped) {
  const std::string out = apply(8, false);
  EXPECT_NE(out.find("morvathen: supersampling 8x clamped to 4x (software maximum)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("morvathen: supersampling 4x (antialiasing "), std::string::npos) << out;
  EXPECT_EQ(gr_scale(), 4);
  EXPECT_EQ(g_video.scale, 4);
  // The remembered request is the clamped 4 and not the 8 that was configured. With netplay below
  // it differs from the scale in use.
  EXPECT_EQ(g_video.requested_scale, 4);
  EXPECT_EQ(g_video.scale_applies, 1);
}

TEST_F(Apply, AResolutionRequestOutranksTheConfiguredFactor) {
  // 720 / 240 = 3, so the request gives 3x although 4x is configured: it wins even when it is the
  // smaller.
  g_video.internal_res = 720;
  std::string out = apply(4, false);
  EXPECT_NE(out.find("morvathen: internal resolution 720p (reference 240 lines): 3x requested\n"), std::string::npos)
      << out;
  EXPECT_EQ(gr_scale(), 3);
  EXPECT_EQ(g_video.scale, 3);

  set_variable("PSX_INTERNAL_RESOLUTION", "1000");  // the environment over the settings
  // A reference of 0 falls back to 240. 1000 / 240 is a little over 4 and rounds up to 5, which
  // the software renderer's cap brings down to 4; the line printed shows the capped number.
  g_video.ref_lines = 0;
  out = apply(1, false);
  EXPECT_NE(out.find("morvathen: internal resolution 1000 lines (reference 240 lines): 4x requested\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(g_video.internal_res_env, 1000);
  EXPECT_EQ(gr_scale(), 4);

  // "native" is a request for 1x like any other, so the configured 3x is ignored and no
  // supersampling line appears.
  set_variable("PSX_INTERNAL_RESOLUTION", "native");
  out = apply(3, false);
  EXPECT_EQ(gr_scale(), 1);
  EXPECT_EQ(out.find("supersampling"), std::string::npos) << out;
}

TEST_F(Apply, WithoutADisplayTheDisplayRequestDrawsAtNativeScale) {
  // -1 asks for the display's size, which headless cannot be measured. The configured 2x does not
  // step in meanwhile; the factor is 1.
  g_video.internal_res = -1;
  const std::string out = apply(2, false);
  EXPECT_NE(out.find("morvathen: internal resolution Match display (reference 240 lines): measured when the game "
                     "window opens\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(gr_scale(), 1);
  EXPECT_EQ(g_video.requested_scale, 1);
}

TEST_F(Apply, ANetplaySimulationOnTheSoftwareRendererStaysAtNativeScale) {
  const std::string out = apply(3, true);
  EXPECT_NE(out.find("morvathen: netplay sim supersampling clamped to 1x (settings 3x kept for offline)\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(gr_scale(), 1);
  EXPECT_EQ(g_video.scale, 1);
  // The configured 3 is remembered while the scale in use is 1, and scale_applies at 0 marks that
  // the two are meant to differ.
  EXPECT_EQ(g_video.requested_scale, 3);
  EXPECT_EQ(g_video.scale_applies, 0);
}

// Columns of row 0 whose pixel is neither of the quad's two texels: a red
// and a blue texel magnified 16 times on a 32-pixel raw-textured quad.
int blended_columns() {
  using namespace gputest;
  // Opens the drawing area to all of VRAM, (0,0) to (1023,511), and sets the drawing offset to
  // zero, so the quad lands at the origin unclipped.
  gp0({0xE3000000u, 0xE4000000u | 1023u | 511u << 10, 0xE5000000u});
  const u16 red = c15(31, 0, 0), blue = c15(0, 0, 31);
  // Column 0 is red and columns 1 and 2 are blue. The third row and column lie beyond the two
  // texels shown, so a filter that reads a neighbour at the edge still finds a known colour.
  for (int v = 0; v < 3; ++v)
    for (int u = 0; u < 3; ++u) put(960 + u, 256 + v, u ? blue : red);
  // An opaque quad with raw texture, so the colour word does not tint it. Texture page 0x11F is
  // the 15-bit page at (960,256), where the texels were put. U runs from 0 to 2 over 32 pixels, 16
  // for each texel.
  gp0({0x2D808080u, xy(0, 0), 0u, xy(32, 0), 2u | 0x11Fu << 16, xy(0, 16), 2u << 8, xy(32, 16), 2u | 2u << 8});
  int n = 0;
  // Nearest sampling can only return red or blue, so it counts 0; a mixed colour needs
  // interpolation.
  for (int x = 0; x < 32; ++x) n += px(x, 0) != red && px(x, 0) != blue;
  return n;
}

TEST_F(Apply, TheConfiguredTextureFilterReachesTheRendererAndOutlivesAGpuReset) {
  struct Case {
    const char *setting;
    int filter;
    bool line;
  } cases[] = {{nullptr, 0, false}, {"nearest", 0, false}, {"bilinear", 1, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "unset");
    MorvathenV4::RuntimeConfig game;
    // The game asks for bilinear, so the row without a setting keeps 1, while "nearest" must bring
    // it back to 0.
    game.texture_filtering = 1;  // settings.toml over game.toml
    MorvathenV4::UserSettings s;
    if (c.setting) s.texture_filtering.set(c.filter);
    VideoChoices v;
    video_choices_from_game(game, v);
    video_choices_from_settings(s, v);
    // Fixes the antialiasing part of the line printed, so the exact text can be compared below.
    v.antialiasing = false;
    video_choices_apply(v);
    EXPECT_EQ(g_video.texfilter, c.setting ? c.filter : 1);
    gpu_init();
    const std::string out = apply(1, false);
    EXPECT_EQ(gr_texture_filter(), g_video.texfilter);
    // Even at 1x the line appears when the filter is bilinear, and this exact text does not when
    // it is nearest.
    EXPECT_EQ(out.find("morvathen: supersampling 1x (antialiasing off, texture filter bilinear)\n") != std::string::npos,
              g_video.texfilter == 1)
        << out;
    gpu_write_gp1(0x00000000u);  // the guest resets its GPU
    EXPECT_EQ(gr_texture_filter(), g_video.texfilter);
    if (g_video.texfilter) {
      // The two texel centres are 16 pixels apart and blending happens between them. Asking for 8
      // columns leaves room for mixes that round to a pure colour.
      EXPECT_GE(blended_columns(), 8);
    } else {
      EXPECT_EQ(blended_columns(), 0);
    }
  }
  // The filter lives in globals, so it is put back to nearest for the tests that follow.
  g_video.texfilter = 0;
  gr_set_texture_filter(0);
}

TEST(StartupVideo, SettingsSupersamplingClearsTheGamesResolutionRequest) {
  MorvathenV4::RuntimeConfig game;
  game.supersampling = 2;
  game.internal_resolution = 1080;
  game.resolution_reference_lines = 480;
  VideoChoices v;
  video_choices_from_game(game, v);
  EXPECT_EQ(v.supersampling, 2);
  EXPECT_EQ(v.internal_res, 1080);
  EXPECT_EQ(v.ref_lines, 480);

  MorvathenV4::UserSettings s;
  s.supersampling.set(3);
  // Both `a` and `b` start from copies of the game's choices, so the second merge does not see the
  // request the first one cleared.
  VideoChoices a = v;
  video_choices_from_settings(s, a);
  EXPECT_EQ(a.supersampling, 3);
  // A resolution request outranks supersampling, so the game's 1080 has to go or the user's 3x
  // would have no effect.
  EXPECT_EQ(a.internal_res, 0);
  // A request from the settings themselves survives their own supersampling: both 3 and -1 are
  // carried over, while the 480 reference lines still come from the game.
  s.internal_resolution.set(-1);
  VideoChoices b = v;
  video_choices_from_settings(s, b);
  EXPECT_EQ(b.internal_res, -1);
  video_choices_apply(b);
  EXPECT_EQ(g_video.scale, 3);
  EXPECT_EQ(g_video.internal_res, -1);
  EXPECT_EQ(g_video.ref_lines, 480);
  g_video.scale = 1;
}

}  // namespace

// The movie-frame filter: "settings.toml" over "game.toml", into the global
// the OpenGL presenter hands to the renderer before each CPU-built frame.
TEST(StartupVideo, TheMovieFrameFilterIsTheSettingsOverTheGames) {
  struct Case {
    int game, setting;  // setting -1: not in settings.toml
    int expected;
  } cases[] = {{0, -1, 0}, {3, -1, 3}, {3, 1, 1}, {0, 2, 2}, {2, 0, 0}};
  // The row {2, 0, 0} matters most: 0 in the settings is a choice that replaces the game's 2, and
  // only a value left unset lets the game's stand.
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.game << " " << c.setting);
    MorvathenV4::RuntimeConfig game;
    game.fmv_filter = c.game;
    MorvathenV4::UserSettings s;
    if (c.setting >= 0) s.fmv_filter.set(c.setting);
    VideoChoices v;
    video_choices_from_game(game, v);
    video_choices_from_settings(s, v);
    video_choices_apply(v);
    EXPECT_EQ(g_video.fmv_filter, c.expected);
  }
  g_video.fmv_filter = 0;
}

// The second pad sampling after the pacing wait: "settings.toml" over
// "game.toml", PSX_LOW_LATENCY_INPUT (a decimal number, on unless 0) over both.
TEST(StartupVideo, LowLatencyInputIsTheEnvironmentOverTheSettingsOverTheGames) {
  // "2" turns it on because any number but 0 does, and "on" turns it off because it does not read
  // as a number and so counts as 0.
  struct Case {
    bool game;
    int setting;      // -1: not in settings.toml
    const char *env;  // null: unset
    int expected;
  } cases[] = {{true, -1, nullptr, 1}, {false, -1, nullptr, 0}, {false, 1, nullptr, 1}, {true, 0, nullptr, 0},
               {true, 1, "0", 0},      {false, 0, "2", 1},       {false, -1, "on", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.game << " " << c.setting << " " << (c.env ? c.env : "unset"));
    MorvathenV4::RuntimeConfig game;
    game.low_latency_input = c.game;
    MorvathenV4::UserSettings s;
    if (c.setting >= 0) s.low_latency_input.set(c.setting != 0);
    set_variable("PSX_LOW_LATENCY_INPUT", c.env);
    VideoChoices v;
    video_choices_from_game(game, v);
    video_choices_from_settings(s, v);
    // Each layer overwrites what the one before it chose, so the environment has to come last,
    // just ahead of the apply.
    video_choices_from_env(v);
    video_choices_apply(v);
    EXPECT_EQ(g_low_latency_input, c.expected);
  }
  set_variable("PSX_LOW_LATENCY_INPUT", nullptr);
  // Restores the switch to on, since the last row leaves it off.
  g_low_latency_input = 1;
}
