// 60 fps smoothing shows the average of the old and the new picture on the
// first VBlank after a repeated picture, unless the change is a scene cut or
// the size changed; the frame trail averages every frame with the one before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/frame_trail.h"
#include "frontend/smooth_60.h"

namespace {

constexpr uint32_t kW = 8, kH = 4;

// A picture: every pixel the grey level v (opaque), or a large picture.
std::vector<uint32_t> grey(uint32_t v, uint32_t n = kW * kH) {
  return std::vector<uint32_t>(n, 0xFF000000u | v << 16 | v << 8 | v);
}

uint32_t avg(uint32_t a, uint32_t b) {
  return 0xFF000000u | (((a >> 1) & 0x7F7F7Fu) + ((b >> 1) & 0x7F7F7Fu));
}

struct Smooth : ::testing::Test {
  void SetUp() override {
    g_smooth_60fps = 1;
    smooth_60_reset();
  }
  void TearDown() override {
    g_smooth_60fps = 0;
    smooth_60_reset();
  }
  // Presents the picture and returns its first pixel as shown.
  static uint32_t show(std::vector<uint32_t> px, uint32_t w = kW, uint32_t h = kH, int eligible = 1) {
    smooth_60_present(px.data(), w, h, eligible);
    for (uint32_t p : px) EXPECT_EQ(p, px[0]) << "the whole picture is treated alike";
    return px[0];
  }
};

// Grey levels far enough apart to change every sample but by less than the
// scene-cut thresholds: 3 channels x 40 = 120 per sample.
const uint32_t A = 40, B = 80, C = 120;

struct Case {
  const char *name;
  std::vector<uint32_t> frames;   // grey levels presented in turn
  std::vector<uint32_t> shown;    // what each shows: a level, or a blend below
};
constexpr uint32_t kAB = 1000, kBC = 1001;

uint32_t expected(uint32_t code) {
  if (code == kAB) return avg(grey(B)[0], grey(A)[0]);
  if (code == kBC) return avg(grey(C)[0], grey(B)[0]);
  return grey(code)[0];
}

TEST_F(Smooth, BlendDecisionsOverFrameSequences) {
  const Case cases[] = {
      {"30 fps content blends each change once", {A, A, B, B, C, C}, {A, A, kAB, B, kBC, C}},
      {"60 fps content is never blended", {A, B, C, A, B}, {A, B, C, A, B}},
      {"a change after a single showing is not blended", {A, A, B, C, C}, {A, A, kAB, C, C}},
      {"a long hold still blends once", {A, A, A, A, B, B, B}, {A, A, A, A, kAB, B, B}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    smooth_60_reset();
    for (size_t i = 0; i < c.frames.size(); ++i)
      EXPECT_EQ(show(grey(c.frames[i])), expected(c.shown[i])) << "frame " << i;
  }
}

TEST_F(Smooth, SceneCutAfterARepeatIsShownUnblended) {
  // Black to white: every sample changes by 765 (> 320), mean above 360.
  EXPECT_EQ(show(grey(0)), grey(0)[0]);
  EXPECT_EQ(show(grey(0)), grey(0)[0]);
  EXPECT_EQ(show(grey(255)), grey(255)[0]);
  // Half the picture changing strongly is no cut (at most three quarters).
  smooth_60_reset();
  std::vector<uint32_t> half = grey(0);
  for (size_t i = 0; i < half.size() / 2; ++i) half[i] = grey(255)[0];
  show(grey(0));
  show(grey(0));
  smooth_60_present(half.data(), kW, kH, 1);
  EXPECT_EQ(half[0], avg(grey(255)[0], grey(0)[0]));
  EXPECT_EQ(half.back(), grey(0)[0]);
}

TEST_F(Smooth, SizeChangeIneligibleFramesAndOffRestartDetection) {
  show(grey(A));
  show(grey(A));
  EXPECT_EQ(show(grey(B, 16 * 4), 16, 4), grey(B)[0]) << "a new size is kept, not blended";
  show(grey(A));
  show(grey(A));
  EXPECT_EQ(show(grey(B), kW, kH, 0), grey(B)[0]) << "an ineligible frame is left alone";
  EXPECT_EQ(g_smooth_60_state.valid, 0);
  EXPECT_EQ(show(grey(B)), grey(B)[0]);
  g_smooth_60fps = 0;
  show(grey(B));
  EXPECT_EQ(g_smooth_60_state.valid, 0);
  EXPECT_EQ(show(grey(C)), grey(C)[0]);
}

TEST_F(Smooth, LargePicturesAreSampledButBlendedWhole) {
  const uint32_t w = 640, h = 480;
  show(grey(A, w * h), w, h);
  show(grey(A, w * h), w, h);
  std::vector<uint32_t> next = grey(B, w * h);
  next[1] = grey(C)[0];  // off the sampling grid: not in the hash, still blended
  smooth_60_present(next.data(), w, h, 1);
  EXPECT_EQ(next[0], expected(kAB));
  EXPECT_EQ(next[1], avg(grey(C)[0], grey(A)[0]));
  EXPECT_EQ(g_smooth_60_state.prev[1], grey(C)[0]) << "the unblended picture is remembered";
}

TEST_F(Smooth, ActivationIsAnnouncedOnce) {
  g_smooth_60_state.announced = 0;  // as at process start
  testing::internal::CaptureStdout();
  for (uint32_t v : {A, A, B, B, C}) show(grey(v));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "morvathen: 60 FPS smoothing active (guest timing preserved)\n");
}

TEST(SmoothSwitch, ModSetterStoresTheSwitch) {
  EXPECT_EQ(psx_smooth_60fps_set(7), 1);
  EXPECT_EQ(g_smooth_60fps, 1);
  EXPECT_EQ(psx_smooth_60fps_set(0), 0);
  EXPECT_EQ(g_smooth_60fps, 0);
}

struct Trail : ::testing::Test {
  void SetUp() override {
    g_smooth_60fps = 0;
    frame_trail_set_enabled(1);
    frame_trail_reset();
  }
  void TearDown() override { frame_trail_set_enabled(0); }
  static uint32_t apply(std::vector<uint32_t> px) {
    frame_trail_apply(px.data(), uint32_t(px.size()));
    return px[0];
  }
};

TEST_F(Trail, EveryFrameAveragesWithTheOneBefore) {
  EXPECT_EQ(apply(grey(A)), grey(A)[0]);
  EXPECT_EQ(apply(grey(B)), expected(kAB));
  EXPECT_EQ(apply(grey(C)), expected(kBC)) << "the remembered frame is the unblended one";
  EXPECT_EQ(apply(grey(A, 16)), grey(A)[0]) << "another pixel count starts a new trail";
  EXPECT_EQ(apply(grey(B, 16)), expected(kAB));
}

TEST_F(Trail, StandsAsideForSmoothingAndHugeFrames) {
  apply(grey(A));
  g_smooth_60fps = 1;
  EXPECT_EQ(apply(grey(B)), grey(B)[0]);
  g_smooth_60fps = 0;
  std::vector<uint32_t> huge = grey(B, FRAME_TRAIL_MAX_PIXELS + 1);
  frame_trail_apply(huge.data(), uint32_t(huge.size()));
  EXPECT_EQ(huge[0], grey(B)[0]);
  frame_trail_set_enabled(0);
  apply(grey(A));
  EXPECT_EQ(apply(grey(B)), grey(B)[0]);
}

}  // namespace
