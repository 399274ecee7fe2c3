// Shadow high-quality mix: the switch, the verifier's windows and verdicts,
// and the hand-over between the exact and the shadow mix.
#include "devices/spu_shadow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "devices/audio_shadow.h"
#include "spu_test_util.h"
#include "tests/core/machine/run_options_scope.h"

using namespace spu_test;

namespace {

constexpr int kWindow = 65536;  // frames per verdict
constexpr double kPi = 3.14159265358979323846;

class ShadowSwitch : public ::testing::Test {
 protected:
  ScopedRunOptions run;
  void TearDown() override {
    psx_run_options_set(nullptr);
    spu_shadow_set_enabled(0);
  }
};

TEST_F(ShadowSwitch, TheRunOptionOverridesTheConfiguredSwitch) {
  struct Case {
    int option, configured, on;
  } cases[] = {{-1, 0, 0}, {-1, 1, 1}, {0, 0, 0}, {0, 1, 0}, {1, 0, 1}, {1, 1, 1}};
  for (const Case &c : cases) {
    run.options.audio_shadow = c.option;
    run.apply();
    spu_shadow_set_enabled(c.configured);
    EXPECT_EQ(spu_shadow_enabled(), c.on) << "option " << c.option << " configured " << c.configured;
  }
}

TEST_F(ShadowSwitch, AResetTakesTheChangedOption) {
  run.options.audio_shadow = 1;
  run.apply();
  spu_shadow_reset();
  EXPECT_EQ(spu_shadow_enabled(), 1);
  run.options.audio_shadow = 0;
  run.apply();
  EXPECT_EQ(spu_shadow_enabled(), 1);  // decided until the reset
  spu_shadow_reset();
  EXPECT_EQ(spu_shadow_enabled(), 0);
}

// Feeds one window of frames; returns the last verdict.
int feed_window(ShadowVerifier *v, double (*canon)(int), double (*shadow)(int), int *frame) {
  int verdict = 0;
  for (int i = 0; i < kWindow; ++i, ++*frame) {
    const float c = (float)canon(*frame), s = (float)shadow(*frame);
    const int r = shadow_verifier_judge(v, c, c, s, s);
    if (i < kWindow - 1) {
      EXPECT_EQ(r, 0);
    }
    verdict = r;
  }
  return verdict;
}

// A 440 Hz tone whose amplitude swells with a period of 16,384 frames.
double swell(int n) { return 0.3 * (1.0 + 0.5 * std::sin(2 * kPi * n / 16384.0)) * std::sin(2 * kPi * 440.0 * n / 44100.0); }
double counter_swell(int n) {
  return 0.3 * (1.0 - 0.5 * std::sin(2 * kPi * n / 16384.0)) * std::sin(2 * kPi * 440.0 * n / 44100.0);
}
double half_swell(int n) { return 0.5 * swell(n); }
double quiet(int n) { return 0.001 * std::sin(2 * kPi * 440.0 * n / 44100.0); }

TEST(ShadowVerifier, QuietWindowsNeitherPassNorFail) {
  ShadowVerifier v;
  shadow_verifier_init(&v);
  int n = 0;
  EXPECT_EQ(feed_window(&v, quiet, quiet, &n), 0);
  EXPECT_EQ(feed_window(&v, quiet, quiet, &n), 0);
  EXPECT_FALSE(v.active);
  EXPECT_EQ(v.passes, 0u);
}

TEST(ShadowVerifier, TrustsAfterOneGoodWindowAndDegradesAfterThreeBadOnes) {
  ShadowVerifier v;
  shadow_verifier_init(&v);
  EXPECT_EQ(v.gain, 1.0f);
  EXPECT_EQ(v.passes_required, 1u);
  int n = 0;
  EXPECT_EQ(feed_window(&v, swell, swell, &n), 1);
  EXPECT_TRUE(v.active);
  EXPECT_NEAR(v.last_correlation, 1.0, 1e-3);
  EXPECT_NEAR(v.last_level_ratio, 1.0, 1e-3);
  // Envelopes moving against each other: correlation far below 0.5.
  EXPECT_EQ(feed_window(&v, swell, counter_swell, &n), 2);
  EXPECT_EQ(feed_window(&v, swell, counter_swell, &n), 2);
  EXPECT_TRUE(v.active);
  EXPECT_EQ(v.strikes, 2u);
  EXPECT_EQ(feed_window(&v, swell, counter_swell, &n), 2);
  EXPECT_FALSE(v.active);
  EXPECT_EQ(v.degrade_count, 1u);
  EXPECT_EQ(v.passes_required, 2u);
  const std::string reason = v.degrade_reason;
  EXPECT_EQ(reason.rfind("shadow/canon correlation ", 0), 0u) << reason;
  EXPECT_NE(reason.find(", level ratio 1.00 (driver variant or unsupported feature)"), std::string::npos) << reason;
  // Twice as many good windows are needed now.
  EXPECT_EQ(feed_window(&v, swell, swell, &n), 1);
  EXPECT_FALSE(v.active);
  EXPECT_EQ(feed_window(&v, swell, swell, &n), 1);
  EXPECT_TRUE(v.active);
}

TEST(ShadowVerifier, LearnsAConstantGainFromThreeCalibrationWindows) {
  ShadowVerifier v;
  shadow_verifier_init(&v);
  int n = 0;
  for (int w = 0; w < 3; ++w) EXPECT_EQ(feed_window(&v, swell, half_swell, &n), 0);
  EXPECT_TRUE(v.calibrated);
  EXPECT_NEAR(v.gain, 2.0f, 1e-3);
  // The verifier itself does not apply the gain: its input is still at half level.
  EXPECT_EQ(feed_window(&v, swell, half_swell, &n), 2);
}

class ShadowMix : public ::testing::Test {
 protected:
  ScopedRunOptions run;
  void shadow_option_on() {
    run.options.audio_shadow = 1;
    run.apply();
  }
  void TearDown() override {
    psx_run_options_set(nullptr);
    spu_shadow_set_enabled(0);
    spu_init();
  }
  // A DC voice at full volume: the exact mix settles at 4076, the cubic shadow
  // (no Gaussian attenuation) at 0.125 x 0x7FF7/0x8000 x (16383/16384)^2 = 4094.
  // It is keyed on for one call and off for the next, so both mixes swell alike.
  static void start_dc_voice() {
    fresh_spu();
    spu_write(kSpucnt, 0x8001);
    spu_write(kMainVolL, 0x3FFF);
    spu_write(kMainVolR, 0x3FFF);
    spu_write(kCdVolL, 0x7FFF);
    spu_write(kCdVolR, 0x7FFF);
    upload(0x1000, constant_block(0, 1, 0x07));
    setup_voice(0, 0x1000, 0x1000, 0x00FF, 0x1FC0);
  }
  static std::vector<s16> render_calls(int calls) {
    std::vector<s16> all;
    for (int c = 0; c < calls; ++c) {
      if (c % 2 == 0) key_on(0);
      else spu_write(kKoffLo, 1);
      const auto part = render(2048);
      all.insert(all.end(), part.begin(), part.end());
    }
    return all;
  }
};

TEST_F(ShadowMix, ShadowReplacesTheExactMixOnlyAfterItsFirstGoodWindow) {
  start_dc_voice();
  const auto exact = render_calls(33);
  shadow_option_on();
  spu_shadow_set_enabled(0);
  start_dc_voice();
  const auto mixed = render_calls(33);
  const size_t before = (size_t)31 * 2048 * 2;  // 31 calls end before the window closes
  EXPECT_TRUE(std::equal(exact.begin(), exact.begin() + before, mixed.begin()));
  SpuShadowInfo info;
  spu_shadow_get_info(&info);
  EXPECT_EQ(info.enabled, 1);
  EXPECT_EQ(info.active, 1);
  EXPECT_NEAR(info.last_level_ratio, 4094.0 / 4076.0, 0.01);
  EXPECT_EQ(exact.back(), 4076);
  EXPECT_EQ(mixed.back(), 4094);
  EXPECT_EQ(spu_shadow_tap_count(), 2048u);
}

TEST_F(ShadowMix, CdAudioMakesAnActiveShadowDegradeAndLogOnce) {
  shadow_option_on();
  spu_shadow_set_enabled(0);
  start_dc_voice();
  render_calls(32);
  SpuShadowInfo info;
  spu_shadow_get_info(&info);
  ASSERT_EQ(info.active, 1);
  std::vector<s16> cd(2u * 300000u, 20000);
  spu_cd_audio_push(cd.data(), 300000);
  testing::internal::CaptureStderr();
  const auto out = render_calls(3 * 32);
  const std::string err = testing::internal::GetCapturedStderr();
  spu_shadow_get_info(&info);
  EXPECT_EQ(info.active, 0);
  EXPECT_EQ(info.degrade_count, 1u);
  const std::string reason = info.last_degrade_reason;
  EXPECT_EQ(reason.rfind("shadow/canon correlation ", 0), 0u) << reason;
  const std::string line = "[spu_shadow] DEGRADED: reverting to canon SPU mix — " + reason + "\n";
  EXPECT_EQ(err, line);
  // Back on the exact mix with the voice keyed off: CD audio only,
  // (0x7FFF x 20000 >> 15 = 19999) x 0x7FFE >> 15.
  EXPECT_EQ(out.back(), 19997);
}

}  // namespace
