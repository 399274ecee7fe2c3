// "game.toml"'s [widescreen] tables reach the widescreen machinery at
// start-up, and the display aspect picks the mode the game offers.
#include "frontend/startup_widescreen.h"

#include <gtest/gtest.h>

#include <string>

#include "core/fntrace.h"
#include "devices/gte_hooks.h"
#include "devices/gte_ws.h"
#include "frontend/display_aspect.h"
#include "frontend/video_state.h"
#include "gpu/gpu.h"
#include "gpu/gpu_ws.h"
#include "gpu/gpu_ws_bg2d.h"
#include "gpu/gpu_ws_hooks.h"
#include "machine/machine.h"
#include "tests/config/game_toml_fixture.h"

namespace {

const char *const kTables =
    "[widescreen]\nfull_2d = true\nnative_wide = false\n"
    "[[widescreen.signed_x_bound]]\naddress = \"80012000\"\nexpected = \"24040140\"\n"
    "[widescreen.cull]\nslti_sites = [\"80011004\", \"80011000\"]\nbltz_sites = [\"A0011010\"]\n"
    "guard_pixels = 3\n"
    "[[widescreen.cull.angle]]\naddress = \"80011020\"\nexpected = \"24040200\"\n"
    "[widescreen.dome]\ncall_sites = [\"80015000\"]\n";

struct StartupWidescreen : ::testing::Test {
  void SetUp() override {
    psx_machine_set_frame_count(10);
    gpu_init();
    gpu_write_gp1(0x08000001u);
  }
  void TearDown() override {
    apply_widescreen_mode(nullptr, 4, 3);
    gpu_ws_set_full_2d(0);
    gpu_ws_set_cull_guard_pixels(0);
    gte_ws_configure_dome_sites(nullptr, 0);
    gpu_ws_set_hooks(nullptr);
    gte_set_hooks(nullptr);
  }
};

}  // namespace

TEST_F(StartupWidescreen, TablesAndSwitchesReachTheMachinery) {
  GameToml g;
  const MorvathenV4::GameConfig game = g.load_with(kTables);
  apply_game_widescreen(game);
  apply_widescreen_mode(&game, 16, 9);
  EXPECT_EQ(gpu_ws_mode(), WS_MODE_SQUASH);
  EXPECT_EQ(psx_ws_x_margin(), 53 + 3);
  EXPECT_EQ(psx_ws_is_cull_slti_site(0x00011000u), 1);
  EXPECT_EQ(psx_ws_is_cull_slti_site(0x80011004u), 1);
  EXPECT_EQ(psx_ws_is_cull_bltz_site(0x80011010u), 1);
  EXPECT_EQ(psx_ws_is_signed_x_bound_site(0x80012000u, 0x24040140u), 1);
  int angle = 0;
  EXPECT_EQ(psx_ws_angle_site(0x80011020u, 0x24040200u, &angle), 1);
  EXPECT_GT(angle, 512);
  int xnum = 0, xden = 0;
  gte_ws_squash(&xnum, &xden);
  EXPECT_EQ(xnum, 3);
  EXPECT_EQ(xden, 4);
  // The dome call site keeps its projections unsquashed.
  gte_ws_note_caller(0x80015008u);
  EXPECT_EQ(gte_ws_project_x(0x640000, 100), 0x640000);
  gte_ws_note_caller(0x80016008u);
  EXPECT_EQ(gte_ws_project_x(0x640000, 100), 0x4B0000);
}

TEST_F(StartupWidescreen, TheBackgroundLayoutReachesTheMachinery) {
  GameToml g;
  apply_game_widescreen(g.load_with(""));
  GpuWsBg2dLayout l{};
  gpu_ws_bg2d_layout(&l);
  EXPECT_EQ(l.layer_base, 0x800971F8u);
  EXPECT_EQ(l.ring_base, 0x800A21B8u);
  EXPECT_EQ(l.map_size_addr, 0x800CD338u);
  EXPECT_EQ(l.layer_stride_addr, 0x8008EC10u);
  EXPECT_EQ(l.ring_cols, 64u);
  EXPECT_EQ(l.layer_count, 3u);
  EXPECT_EQ(l.layer_struct_stride, 84u);
  EXPECT_EQ(l.packet_cap, 1000u);
  apply_game_widescreen(g.load_with("[widescreen.bg2d]\nlayer_base = \"80090000\"\nring_cols = 128\n"
                                    "layer_count = 2\npacket_cap = 600\n"));
  gpu_ws_bg2d_layout(&l);
  EXPECT_EQ(l.layer_base, 0x80090000u);
  EXPECT_EQ(l.ring_base, 0x800A21B8u);
  EXPECT_EQ(l.ring_cols, 128u);
  EXPECT_EQ(l.layer_count, 2u);
  EXPECT_EQ(l.packet_cap, 600u);
}

TEST_F(StartupWidescreen, DisplayAspectPicksTheOfferedMode) {
  GameToml g;
  const MorvathenV4::GameConfig wide = g.load_with("[widescreen]\n");
  const MorvathenV4::GameConfig squash = g.load_with("[widescreen]\nnative_wide = false\n");
  const MorvathenV4::GameConfig none = g.load_with("[widescreen]\noffer = false\n");
  struct Case {
    const MorvathenV4::GameConfig *game;
    int num, den, mode, xnum;
  } cases[] = {
      {&wide, 16, 9, WS_MODE_NATIVE_WIDE, 1}, {&squash, 16, 9, WS_MODE_SQUASH, 3}, {&squash, 4, 3, WS_MODE_OFF, 1},
      {&none, 16, 9, WS_MODE_OFF, 1},         {nullptr, 16, 9, WS_MODE_OFF, 1},
  };
  for (const Case &c : cases) {
    apply_widescreen_mode(c.game, c.num, c.den);
    int xnum = 0;
    gte_ws_squash(&xnum, nullptr);
    EXPECT_EQ(gpu_ws_mode(), c.mode) << c.num << ":" << c.den;
    EXPECT_EQ(xnum, c.xnum) << c.num << ":" << c.den;
  }
}

TEST_F(StartupWidescreen, AModSelectedAspectTakesEffectOnceTheGameHasStarted) {
  GameToml g;
  const MorvathenV4::GameConfig squash = g.load_with("[widescreen]\nnative_wide = false\n");
  apply_widescreen_mode(&squash, 4, 3);
  ASSERT_EQ(psx_mod_set_fixed_display_aspect(16, 9), 1);
  g_fntrace.game_started = 0;
  refresh_widescreen_projection();
  EXPECT_EQ(gpu_ws_mode(), WS_MODE_OFF);  // the boot logos stay 4:3
  g_fntrace.game_started = 1;
  refresh_widescreen_projection();
  int xnum = 0, xden = 0;
  gte_ws_squash(&xnum, &xden);
  EXPECT_EQ(gpu_ws_mode(), WS_MODE_SQUASH);
  EXPECT_EQ(xnum, 3);
  EXPECT_EQ(xden, 4);
  g_video.aspect_num = 4;  // back to 4:3 (an adaptive view narrowing the window)
  g_video.aspect_den = 3;
  refresh_widescreen_projection();
  EXPECT_EQ(gpu_ws_mode(), WS_MODE_OFF);
  g_fntrace.game_started = 0;
}

TEST_F(StartupWidescreen, ASplitScreenSeatTakesTheAspectItsGameAsksFor) {
  GameToml g;
  struct Case {
    const char *aspect;
    int num, den, adaptive, max_num;
    const char *log;
  } cases[] = {
      {"16:9", 16, 9, 0, 16, "morvathen: mod selected fixed display aspect 16:9\n"},
      {"21:9", 21, 9, 0, 16, "morvathen: mod selected fixed display aspect 21:9\n"},
      {"adaptive", 16, 9, 1, 21,
       "morvathen: mod selected fixed display aspect 16:9\n"
       "morvathen: mod selected adaptive display aspect (initial 16:9, range 4:3 through 21:9)\n"},
  };
  for (const Case &c : cases) {
    const MorvathenV4::GameConfig game = g.load_with(std::string("[netplay]\nlocal_viewport = \"vertical_split\"\n") +
                                                     "local_viewport_aspect = \"" + c.aspect + "\"\n[widescreen]\n");
    apply_widescreen_mode(&game, 4, 3);
    g_video.aspect_num = 4;
    g_video.aspect_den = 3;
    display_aspect_mod_reset();
    testing::internal::CaptureStdout();
    apply_netplay_local_viewport_aspect(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.log) << c.aspect;
    EXPECT_EQ(g_video.aspect_num, c.num) << c.aspect;
    EXPECT_EQ(g_video.aspect_den, c.den) << c.aspect;
    EXPECT_EQ(g_ws_adaptive_view, c.adaptive) << c.aspect;
    EXPECT_EQ(g_ws_adaptive_max_num, c.max_num) << c.aspect;
    // Outside a running match the seat's view widens the projection.
    g_fntrace.game_started = 1;
    refresh_widescreen_projection();
    EXPECT_EQ(gpu_ws_mode(), WS_MODE_SQUASH) << c.aspect;
    g_fntrace.game_started = 0;
  }
  testing::internal::CaptureStdout();
  apply_netplay_local_viewport_aspect(0);  // the viewport off, the aspect left alone
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  display_aspect_mod_reset();
  g_video.aspect_num = 4;
  g_video.aspect_den = 3;
}

TEST_F(StartupWidescreen, TheDebugSettersApplyAtOnce) {
  GameToml g;
  const MorvathenV4::GameConfig wide = g.load_with("[widescreen]\n");
  apply_widescreen_mode(&wide, 4, 3);
  g_fntrace.game_started = 1;
  refresh_widescreen_projection();
  EXPECT_EQ(gpu_ws_mode(), WS_MODE_OFF);
  testing::internal::CaptureStdout();
  EXPECT_EQ(psx_debug_display_aspect(16, 9, 0), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "morvathen: mod selected fixed display aspect 16:9\n");
  EXPECT_EQ(gpu_ws_mode(), WS_MODE_NATIVE_WIDE);
  EXPECT_EQ(psx_ws_get_native_wide(), 1);
  psx_ws_set_native_wide(0);  // the projection widens instead
  EXPECT_EQ(gpu_ws_mode(), WS_MODE_SQUASH);
  EXPECT_EQ(psx_ws_get_native_wide(), 0);
  EXPECT_EQ(psx_debug_display_aspect(5, 4, 0), 0);  // narrower than 4:3: nothing changes
  EXPECT_EQ(gpu_ws_mode(), WS_MODE_SQUASH);
  testing::internal::CaptureStdout();
  EXPECT_EQ(psx_debug_display_aspect(0, 0, 1), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "morvathen: mod selected adaptive display aspect (initial 16:9, fit to window, no upper aspect limit)\n");
  EXPECT_EQ(g_ws_adaptive_view, 1);
  display_aspect_mod_reset();
  EXPECT_EQ(g_ws_adaptive_view, 0);
  EXPECT_EQ(g_ws_adaptive_max_num, 16);
  EXPECT_EQ(g_ws_adaptive_max_den, 9);
  g_video.aspect_num = 4;
  g_video.aspect_den = 3;
  g_fntrace.game_started = 0;
}
