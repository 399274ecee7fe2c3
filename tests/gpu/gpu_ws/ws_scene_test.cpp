// The per-frame scene decision (native 4:3 or widened) and the widening
// margin in both widening modes.
#include "core/memory.h"
#include "tests/gpu/gpu_ws/ws_fixture.h"

using namespace wstest;

namespace {

void overhang(int polygons) {
  for (int i = 0; i < polygons; ++i) ws_note_overhang_polygon(-40, 100);
}

constexpr u32 kGate = 0x80090000u;

}  // namespace

TEST_F(Widescreen, ModeOffWidensNothing) {
  gpu_ws_set_full_2d(1);
  EXPECT_EQ(gpu_ws_present_native_43(), 0);
  EXPECT_EQ(psx_ws_x_margin(), 0);
  EXPECT_EQ(ws_native_wide_active(), 0);
}

TEST_F(Widescreen, MarginsOfBothModes) {
  struct Case {
    int num, den, mode, margin;
  } cases[] = {
      {16, 9, WS_MODE_SQUASH, 53},
      {16, 9, WS_MODE_NATIVE_WIDE, 53},
      {21, 9, WS_MODE_SQUASH, 120},
      {21, 9, WS_MODE_NATIVE_WIDE, 120},
      {4, 3, WS_MODE_NATIVE_WIDE, 0},
  };
  gpu_ws_set_full_2d(1);
  for (const Case &c : cases) {
    gpu_ws_configure(c.num, c.den, 0, 0, c.mode);
    EXPECT_EQ(psx_ws_x_margin(), c.margin) << c.num << ":" << c.den << " mode " << c.mode;
  }
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_NATIVE_WIDE);
  EXPECT_EQ(gpu_ws_native_wide_extra(), 53);
  EXPECT_EQ(ws_native_wide_active(), 1);
  gpu_ws_set_cull_guard_pixels(4);
  EXPECT_EQ(psx_ws_x_margin(), 57);
  EXPECT_EQ(gpu_ws_native_wide_extra(), 53);  // the surface carries no guard
}

TEST_F(Widescreen, HeavyProjectionAloneIsNoGameScene) {
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_SQUASH);
  psx_ws_note_gte_project(60);
  EXPECT_EQ(gpu_ws_present_native_43(), 1);
  EXPECT_EQ(psx_ws_x_margin(), 0);
}

TEST_F(Widescreen, GteGameModeWidensWhileProjectionsContinue) {
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_SQUASH);
  gpu_ws_set_gte_game_mode(1);
  psx_ws_note_gte_project(3);
  EXPECT_EQ(gpu_ws_present_native_43(), 0);
  at_frame(5045);
  EXPECT_EQ(gpu_ws_present_native_43(), 0);
  at_frame(5046);
  EXPECT_EQ(gpu_ws_present_native_43(), 1);
}

TEST_F(Widescreen, FullTwoDWidensUnlessAMovieShows) {
  squash_16_9_widened();
  EXPECT_EQ(gpu_ws_present_native_43(), 0);
  EXPECT_EQ(psx_ws_x_margin(), 53);
  at_frame(5001);  // the movie test is cached per frame
  gp1(0x08000011u);  // 24-bit display
  EXPECT_EQ(gpu_ws_present_native_43(), 1);
  EXPECT_EQ(psx_ws_x_margin(), 0);
}

TEST_F(Widescreen, SustainedOverhangLatchesThirteenFrames) {
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_SQUASH);
  const u32 values[] = {7, 9};
  psx_write_word_raw(kGate, 9);
  gpu_ws_set_gameplay_state_gate(kGate, values, 2);
  const u32 s = 6000;
  at_frame(s - 2);
  EXPECT_EQ(gpu_ws_present_native_43(), 1);  // gameplay, but no evidence of a wide scene
  at_frame(s - 1);
  overhang(4);
  at_frame(s);
  overhang(4);
  for (u32 f = s; f <= s + 12; ++f) {
    at_frame(f);
    EXPECT_EQ(gpu_ws_present_native_43(), 0) << "frame S+" << f - s;
  }
  at_frame(s + 13);
  EXPECT_EQ(gpu_ws_present_native_43(), 1);
}

TEST_F(Widescreen, OverhangInsideTheGuardBandIsNoEvidence) {
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_SQUASH);
  const u32 values[] = {1};
  psx_write_word_raw(kGate, 1);
  gpu_ws_set_gameplay_state_gate(kGate, values, 1);
  for (u32 f = 7000; f <= 7001; ++f) {
    at_frame(f);
    for (int i = 0; i < 8; ++i) ws_note_overhang_polygon(-24, 344);  // W + 24 exactly
  }
  EXPECT_EQ(gpu_ws_present_native_43(), 1);
}

TEST_F(Widescreen, GameplayGateDecidesAndKeepsSixteenValues) {
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_SQUASH);
  gpu_ws_set_full_2d(1);
  u32 values[20];
  for (u32 i = 0; i < 20; ++i) values[i] = 100 + i;
  gpu_ws_set_gameplay_state_gate(kGate, values, 20);
  for (u32 i = 0; i < 20; ++i) {
    psx_write_word_raw(kGate, 100 + i);
    // Only the first 16 values make a game scene; full 2D widens every one.
    EXPECT_EQ(gpu_ws_present_native_43(), i < 16 ? 0 : 1) << "value " << i;
  }
}

TEST_F(Widescreen, AStateLoadThatMovesTimeBackClearsTheLatch) {
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_SQUASH);
  const u32 values[] = {1};
  psx_write_word_raw(kGate, 1);
  gpu_ws_set_gameplay_state_gate(kGate, values, 1);
  at_frame(9000);
  overhang(4);
  at_frame(9001);
  overhang(4);
  at_frame(9007);
  EXPECT_EQ(gpu_ws_present_native_43(), 0);  // last refresh of the latch
  at_frame(9013);
  EXPECT_EQ(gpu_ws_present_native_43(), 0);
  at_frame(9012);  // inside the refresh window, but earlier than the frame last seen
  EXPECT_EQ(gpu_ws_present_native_43(), 1);
}

TEST_F(Widescreen, MarginOverrideReplacesTheComputedMargin) {
  squash_16_9_widened();
  gpu_ws_set_margin_override(0);
  EXPECT_EQ(psx_ws_x_margin(), 0);
  EXPECT_EQ(gpu_ws_present_native_43(), 0);  // the picture is still widened
  EXPECT_EQ(psx_ws_cull_slti(330, 320), 0);
  gpu_ws_set_margin_override(20);
  EXPECT_EQ(psx_ws_cull_slti(330, 320), 1);
}

TEST_F(Widescreen, ScenePredicatesOfNativeWideMode) {
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_NATIVE_WIDE);
  EXPECT_EQ(gpu_ws_present_native_43(), 1);
  psx_mod_set_world_scene_predicate([] { return 1; });
  EXPECT_EQ(gpu_ws_present_native_43(), 0);
  gpu_ws_set_native_scene_predicate([] { return 1; });
  EXPECT_EQ(gpu_ws_present_native_43(), 1);
}

TEST_F(Widescreen, RetainedScenePredicateHoldsTheFirstDecision) {
  static int world, retained;
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_NATIVE_WIDE);
  psx_mod_set_world_scene_predicate([] { return world; });
  psx_mod_set_retained_scene_predicate([] { return retained; });
  world = 1;
  retained = 1;
  EXPECT_EQ(gpu_ws_present_native_43(), 0);  // decided widened
  world = 0;
  EXPECT_EQ(gpu_ws_present_native_43(), 0);  // held
  retained = 2;
  EXPECT_EQ(gpu_ws_present_native_43(), 0);  // same display area: still held
  gp1(0x05000000u | 320u);                   // display start moves
  EXPECT_EQ(gpu_ws_present_native_43(), 1);  // decided again
  retained = 0;
  world = 1;
  EXPECT_EQ(gpu_ws_present_native_43(), 0);
}

// Asked many times within one frame, the decision and the margin follow each
// change of what they are made from at once.
TEST_F(Widescreen, WithinAFrameTheDecisionFollowsEachChange) {
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_SQUASH);
  gpu_ws_set_gte_game_mode(1);
  EXPECT_EQ(gpu_ws_present_native_43(), 1);
  psx_ws_note_gte_project(3);
  EXPECT_EQ(gpu_ws_present_native_43(), 0);
  EXPECT_EQ(psx_ws_x_margin(), 53);
  gpu_ws_reset_scene_state();
  EXPECT_EQ(gpu_ws_present_native_43(), 1);
  gpu_ws_note_sprite_tag();
  EXPECT_EQ(gpu_ws_present_native_43(), 0);
  gpu_ws_set_gte_game_mode(0);  // a tag alone needs the latch
  EXPECT_EQ(gpu_ws_present_native_43(), 1);
  gpu_ws_set_full_2d(1);
  EXPECT_EQ(psx_ws_x_margin(), 53);
  gpu_ws_configure(21, 9, 0, 0, WS_MODE_SQUASH);
  EXPECT_EQ(psx_ws_x_margin(), 120);
  gpu_ws_set_full_2d(0);
  EXPECT_EQ(gpu_ws_present_native_43(), 1);

  // The latch: the fourth overhanging polygon of the second frame in a row.
  const u32 values[] = {1};
  psx_write_word_raw(kGate, 1);
  gpu_ws_set_gameplay_state_gate(kGate, values, 1);
  at_frame(6000);
  overhang(4);
  at_frame(6001);
  overhang(3);
  EXPECT_EQ(gpu_ws_present_native_43(), 1);
  overhang(1);
  EXPECT_EQ(gpu_ws_present_native_43(), 0);
  psx_write_word_raw(kGate, 2);
  EXPECT_EQ(gpu_ws_present_native_43(), 1);
  gpu_ws_set_gameplay_state_gate(0, nullptr, 0);

  // Native-wide: the margin follows the display width.
  gpu_ws_configure(16, 9, 0, 0, WS_MODE_NATIVE_WIDE);
  gpu_ws_set_full_2d(1);
  EXPECT_EQ(gpu_ws_native_wide_extra(), 53);
  gp1(0x08000000u);  // 256 wide: (36 + 12 x 256) / 72
  EXPECT_EQ(gpu_ws_native_wide_extra(), 43);
  EXPECT_EQ(psx_ws_x_margin(), 43);
  gp1(0x08000001u);
  EXPECT_EQ(psx_ws_x_margin(), 53);
}
