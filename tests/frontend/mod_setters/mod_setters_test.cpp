// Mod-facing setters over tables of accepted and rejected arguments.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "frontend/mod_setters.h"
#include "frontend/movie_skip.h"
#include "frontend/present_cadence.h"
#include "frontend/startup_scale.h"
#include "frontend/video_state.h"

namespace {

struct ModSetters : ::testing::Test {
  void SetUp() override {
    present_cadence_reset();
    mod_setters_reset();
    g_frame_interpolation = 0;
    g_frame_interpolation_fps = 0;
    g_video.renderer = 0;
  }
  void TearDown() override { SetUp(); }
};

TEST_F(ModSetters, NativeVblankRate) {
  const struct {
    unsigned fps;
    int accepted;
    int vsync_after;  // starting from 1
    double period;
  } cases[] = {{60, 1, 1, 1000.0 / 60}, {61, 1, 0, 1000.0 / 61}, {1000, 1, 0, 1.0}, {0, 1, 0, 0.0},
               {59, 0, 1, PSX_NTSC_FRAME_MS}, {1001, 0, 1, PSX_NTSC_FRAME_MS},
               {unsigned(-60), 0, 1, PSX_NTSC_FRAME_MS}};
  for (const auto &c : cases) {
    present_cadence_reset();
    g_video.vsync = 1;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(psx_mod_set_native_vblank_rate(c.fps), c.accepted) << c.fps;
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_video.vsync, c.vsync_after) << c.fps;
    EXPECT_DOUBLE_EQ(g_guest_frame_period_ms, c.period) << c.fps;
    EXPECT_DOUBLE_EQ(g_frame_period_ms, c.period) << c.fps;
    EXPECT_EQ(g_mod_native_vblank_rate, c.accepted) << c.fps;
    if (c.accepted)
      EXPECT_EQ(out.rfind("morvathen: mod selected ", 0), 0u) << out;
    else
      EXPECT_EQ(err, "morvathen: mod rejected invalid native VBlank rate " + std::to_string(c.fps) + " FPS\n");
  }
  present_cadence_reset();
  testing::internal::CaptureStdout();
  psx_mod_set_native_vblank_rate(120);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "morvathen: mod selected native guest VBlank pacing at 120 FPS (8.3333 ms/frame)\n");
}

TEST_F(ModSetters, FrameInterpolationAndItsBlendAndSource) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(psx_mod_set_frame_interpolation(30), 0);
  EXPECT_EQ(g_frame_interpolation, 0);
  EXPECT_EQ(g_video.renderer, 0);
  EXPECT_EQ(psx_mod_set_frame_interpolation(120), 1);
  EXPECT_EQ(g_frame_interpolation, 1);
  EXPECT_EQ(g_frame_interpolation_fps, 120);
  EXPECT_EQ(g_video.renderer, 1);
  EXPECT_EQ(g_video.vsync, 0);
  EXPECT_EQ(psx_mod_set_frame_interpolation_blend(3), 0);
  EXPECT_EQ(psx_mod_set_frame_interpolation_blend(2), 1);
  EXPECT_EQ(g_frame_interpolation_blend, 2);
  EXPECT_EQ(psx_mod_set_frame_interpolation_blend(unsigned(-1)), 0);
  EXPECT_EQ(g_frame_interpolation_blend, 2);
  EXPECT_EQ(psx_mod_set_frame_interpolation_source(2), 0);
  EXPECT_EQ(psx_mod_set_frame_interpolation_source(1), 1);
  EXPECT_EQ(g_frame_interpolation_source, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("morvathen: frame-interpolation blend = hold (render passes supply in-between frames)\n"),
            std::string::npos);
  EXPECT_NE(out.find("morvathen: frame-interpolation source = guest frame flips\n"), std::string::npos);
}

TEST_F(ModSetters, ControllerChoices) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(psx_mod_set_controller_mode_override(3, 1), 0);
  EXPECT_EQ(psx_mod_set_controller_mode_override(0, 3), 0);
  EXPECT_EQ(psx_mod_set_controller_mode_override(2, 2), 1);
  auto policy = [](const ControllerPolicyInfo *) -> uint32_t { return 1; };
  EXPECT_EQ(psx_mod_set_controller_presentation_policy(1, nullptr, 1, 1), 0);
  EXPECT_EQ(psx_mod_set_controller_presentation_policy(1, policy, 0, 1), 0);
  EXPECT_EQ(psx_mod_set_controller_presentation_policy(1, policy, 2, 7), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "morvathen: mod rejected controller-mode override (player 3, mode 1)\n"
            "morvathen: mod rejected controller-mode override (player 0, mode 3)\n"
            "morvathen: mod rejected controller-presentation policy (player 1, initial mode 1)\n"
            "morvathen: mod rejected controller-presentation policy (player 1, initial mode 0)\n");
  EXPECT_EQ(g_mod_controller_mode_override[0], -1);
  EXPECT_EQ(g_mod_controller_mode_override[2], 2);
  EXPECT_EQ(g_mod_controller_policy[1].callback, +policy);
  EXPECT_EQ(g_mod_controller_policy[1].initial_mode, 2u);
  EXPECT_EQ(g_mod_controller_policy[1].config_capable, 1u);
  mod_setters_reset();
  EXPECT_EQ(g_mod_controller_policy[1].callback, nullptr);
  EXPECT_EQ(g_mod_controller_policy[1].initial_mode, 1u);
  EXPECT_EQ(g_mod_controller_policy[1].config_capable, 0u);
  EXPECT_EQ(g_mod_controller_mode_override[2], -1);
}

TEST_F(ModSetters, MovieSkippingAndScanlines) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(psx_mod_set_auto_skip_fmv(2), 0);
  EXPECT_EQ(psx_mod_set_auto_skip_fmv(1), 1);
  EXPECT_EQ(g_auto_skip_fmv, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "morvathen: mod enabled automatic FMV skipping\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "morvathen: mod rejected invalid auto-skip-FMV value 2\n");
  int enabled = -1, hold = -1;
  uint32_t table = 1, id = 1;
  const char *path = nullptr;
  g_fmv_skip_total_table = 0x80011000u;
  debug_get_fmv_config(&enabled, &table, &id, &hold, &path);
  EXPECT_EQ(enabled, 1);
  EXPECT_EQ(table, 0x80011000u);
  EXPECT_EQ(id, g_fmv_skip_movie_id);
  EXPECT_EQ(hold, g_fmv_skip_no_xa_hold);
  EXPECT_STREQ(path, "(null)");
  debug_get_fmv_config(nullptr, nullptr, nullptr, nullptr, nullptr);
  g_fmv_skip_total_table = 0;
  g_auto_skip_fmv = 0;

  double strength = -1;
  psx_video_set_scanlines(1, 0.25);
  EXPECT_EQ(psx_video_get_scanlines(&strength), 1);
  EXPECT_DOUBLE_EQ(strength, 0.25);
  psx_video_set_scanlines(1, 1.5);  // out of range: the stored strength stays
  EXPECT_EQ(psx_video_get_scanlines(&strength), 1);
  EXPECT_DOUBLE_EQ(strength, 0.25);
  psx_video_set_scanlines(0, -0.1);
  EXPECT_EQ(psx_video_get_scanlines(nullptr), 0);
  psx_video_set_scanlines(0, 0.5);
}

// Without a window: the requests in force and no window sizes.
TEST_F(ModSetters, TheResolutionInfoIsTheRequestInForceAndTheWindow) {
  struct Case {
    int configured, env, expected;
  } cases[] = {{1080, 0, 1080}, {1080, 2160, 2160}, {-1, 0, -1}, {0, -1, -1}, {0, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.configured << " " << c.env);
    g_video.internal_res = c.configured;
    g_video.internal_res_env = c.env;
    g_video.ref_lines = 480;
    g_video.requested_scale = 3;
    int v[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    psx_video_resolution_info(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
    EXPECT_EQ(v[0], c.expected);
    EXPECT_EQ(v[1], 480);
    EXPECT_EQ(v[2], 3);
    for (int i = 3; i < 8; i++) EXPECT_EQ(v[i], 0) << i;
  }
  psx_video_resolution_info(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  g_video.internal_res = g_video.internal_res_env = 0;
  g_video.ref_lines = 240;
  g_video.requested_scale = 1;
}

}  // namespace
