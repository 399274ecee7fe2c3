// The drift-corrected output ring with a fake clock: every pull stands for
// count / out_rate seconds of device time, every push for the producer's.
// Expected values are worked by hand from the ring's control law: fill ms =
// frames x 1000 / 44,100, a slew of 0.75 %/s, a 3 ms fade of 1 / 132.3 per
// frame at 44,100 Hz.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "frontend/audio_drift_ring.h"

namespace {

RabConfig front_end(double out_rate) {
  RabConfig c;
  rab_config_defaults(&c);
  c.in_rate = 44100.0;
  c.out_rate = out_rate;
  return c;
}

struct Ring {
  Rab r{};
  explicit Ring(const RabConfig &c) { EXPECT_EQ(rab_init(&r, &c), 0); }
  ~Ring() { rab_free(&r); }
  void push_const(int frames, int16_t value) {
    std::vector<int16_t> v((size_t)frames * 2, value);
    rab_push(&r, v.data(), frames);
  }
  std::vector<int16_t> pull(int frames) {
    std::vector<int16_t> v((size_t)frames * 2, 0x5555);
    rab_pull(&r, v.data(), frames);
    return v;
  }
  double fill_frames() const { return (double)r.write_pos - r.read_pos; }
};

TEST(AudioDriftRing, DefaultsAreTheDocumentedOnes) {
  RabConfig c;
  rab_config_defaults(&c);
  EXPECT_EQ(c.channels, 2);
  EXPECT_EQ(c.in_rate, 48000.0);
  EXPECT_EQ(c.out_rate, 48000.0);
  EXPECT_EQ(c.taps, 32);
  EXPECT_EQ(c.phases, 32);
  EXPECT_EQ(c.target_ms, 180.0);
  EXPECT_EQ(c.max_ms, 280.0);
  EXPECT_EQ(c.kp, 0.02);
  EXPECT_EQ(c.ki, 0.0);
  EXPECT_EQ(c.max_adjust, 0.005);
  EXPECT_EQ(c.filter_ms, 75.0);
  EXPECT_EQ(c.slew_pct_per_s, 0.75);
  EXPECT_EQ(c.deadband_ms, 1.0);
}

TEST(AudioDriftRing, ArgumentErrorsLeaveTheRecordAsItWas) {
  struct Case {
    const char *what;
    void (*bend)(RabConfig &);
    int code;
  } cases[] = {
      {"channels 0", [](RabConfig &c) { c.channels = 0; }, 2},
      {"channels 3", [](RabConfig &c) { c.channels = 3; }, 2},
      {"taps 5", [](RabConfig &c) { c.taps = 5; }, 3},
      {"taps 2", [](RabConfig &c) { c.taps = 2; }, 3},
      {"phases 15", [](RabConfig &c) { c.phases = 15; }, 4},
      {"in_rate 0", [](RabConfig &c) { c.in_rate = 0.0; }, 5},
      {"out_rate -1", [](RabConfig &c) { c.out_rate = -1.0; }, 5},
      {"out_rate NaN", [](RabConfig &c) { c.out_rate = std::nan(""); }, 5},
  };
  for (const Case &k : cases) {
    RabConfig c = front_end(48000.0);
    k.bend(c);
    Rab r;
    std::memset(&r, 0xA5, sizeof r);
    unsigned char before[sizeof r];
    std::memcpy(before, &r, sizeof r);
    EXPECT_EQ(rab_init(&r, &c), k.code) << k.what;
    EXPECT_EQ(std::memcmp(before, &r, sizeof r), 0) << k.what;
  }
  RabConfig c = front_end(48000.0);
  Rab r{};
  EXPECT_EQ(rab_init(nullptr, &c), 1);
  EXPECT_EQ(rab_init(&r, nullptr), 1);
  rab_free(nullptr);
}

TEST(AudioDriftRing, SmallestFilterBuildsAndPlaysDc) {
  RabConfig c = front_end(44100.0);
  c.taps = 6;
  c.phases = 16;
  Ring g(c);
  EXPECT_EQ(g.r.half_taps, 3);
  EXPECT_EQ(g.r.read_pos, 2.0);
  g.push_const(8000, 8192);
  g.pull(400);
  const std::vector<int16_t> out = g.pull(16);
  for (int16_t s : out) EXPECT_NEAR(s, 8192, 1);
}

TEST(AudioDriftRing, FrontEndGeometryAndOverflowDropsTheOldest) {
  Ring g(front_end(48000.0));
  EXPECT_EQ(g.r.capacity, 12382);
  EXPECT_EQ(g.r.read_pos, 15.0);
  EXPECT_EQ(g.r.write_pos, 0u);
  EXPECT_EQ(rab_fill_ms(&g.r), 0.0);
  g.push_const(13000, 100);
  RabStats s;
  rab_get_stats(&g.r, &s);
  EXPECT_EQ(s.overflow_frames, 604u);
  EXPECT_EQ(s.frames_pushed, 13000u);
  EXPECT_EQ(g.fill_frames(), 12381.0);
  g.push_const(10, 100);
  EXPECT_EQ(g.fill_frames(), 12381.0);
  rab_get_stats(&g.r, &s);
  EXPECT_EQ(s.overflow_frames, 614u);
}

TEST(AudioDriftRing, SilentUntilTheTargetIsBuffered) {
  Ring g(front_end(44100.0));
  g.push_const(7000, 20000);  // 158.7 ms
  for (int16_t s : g.pull(512)) ASSERT_EQ(s, 0);
  EXPECT_EQ(g.r.started, 0);
  EXPECT_EQ(g.r.read_pos, 15.0);
  g.push_const(953, 20000);  // 7938 frames past the read point: 180.0 ms
  const std::vector<int16_t> out = g.pull(300);
  EXPECT_EQ(g.r.started, 1);
  EXPECT_GT(out[0], 0);
  EXPECT_LT(out[0], 400);  // first frame of the 3 ms fade-in: 20000 / 132.3
  EXPECT_NEAR(out[2 * 299], 20000, 1);
  RabStats s;
  rab_get_stats(&g.r, &s);
  EXPECT_EQ(s.frames_pulled, 812u);
  EXPECT_EQ(s.underrun_frames, 0u);
}

TEST(AudioDriftRing, FillHeldOnTargetKeepsTheStepExact) {
  Ring g(front_end(44100.0));
  g.push_const(7953, 1000);
  for (int i = 0; i < 300; ++i) {
    g.pull(441);
    ASSERT_EQ(g.r.fill_ms, 180.0) << i;
    ASSERT_EQ(g.r.correction, 0.0) << i;
    ASSERT_EQ(g.r.step, 1.0) << i;
    g.push_const(441, 1000);
  }
}

TEST(AudioDriftRing, CorrectionSlewsAndStaysWithinItsLimit) {
  // 270 ms against 180: e = 0.5, desired 0.02 x 0.5 / (1 + 75/10) at once,
  // far beyond the 7.5e-5 a 10 ms request may move.
  Ring g(front_end(44100.0));
  g.push_const(11907 + 15, 0);
  double before = 0.0;
  for (int i = 0; i < 150; ++i) {
    g.pull(441);
    const double moved = g.r.correction - before;
    ASSERT_LE(moved, 0.0075 * 0.01 + 1e-12) << i;
    ASSERT_GE(moved, 0.0) << i;
    ASSERT_LE(g.r.correction, 0.005) << i;
    if (i < 2) {
      EXPECT_NEAR(g.r.correction, 7.5e-5 * (i + 1), 1e-12);
    }
    before = g.r.correction;
    g.push_const(441, 0);
  }
  EXPECT_DOUBLE_EQ(g.r.correction, 0.005);
  EXPECT_DOUBLE_EQ(g.r.step, 1.005);
}

TEST(AudioDriftRing, SmallErrorOutsideTheDeadbandIsProportional) {
  // 8004 frames = 181.497 ms: e = 1.497 / 180 and, with the filter settled,
  // a correction of 0.02 x e.
  Ring g(front_end(44100.0));
  g.push_const(8004 + 15, 0);
  double before = 0.0;
  for (int i = 0; i < 400; ++i) {
    g.pull(441);
    ASSERT_LE(g.r.correction - before, 0.0075 * 0.01 + 1e-12);
    before = g.r.correction;
    // keep the fill where it was: top up what the step consumed
    const double missing = 8004.0 - g.fill_frames();
    if (missing >= 1.0) g.push_const((int)missing, 0);
  }
  const double e = (8004.0 * 1000.0 / 44100.0 - 180.0) / 180.0;
  EXPECT_NEAR(g.r.correction, 0.02 * e, 0.02 * e * 0.02);
}

struct DriftCase {
  double producer;  // producer clock against the device clock, relative
  double fill_ms;   // steady state: 180 x (1 + producer / kp)
};

class AudioDriftRingDrift : public ::testing::TestWithParam<DriftCase> {};

TEST_P(AudioDriftRingDrift, ControllerFollowsTheProducersClock) {
  const DriftCase k = GetParam();
  Ring g(front_end(48000.0));
  g.push_const(7938 + 15 + 441, 0);
  double owed = 0.0;
  for (int tick = 0; tick < 6000; ++tick) {  // 60 s of 10 ms device requests (the loop's time constant is 9 s)
    g.pull(480);
    owed += 441.0 * (1.0 + k.producer);
    const int n = (int)owed;
    owed -= n;
    g.push_const(n, 0);
  }
  RabStats s;
  rab_get_stats(&g.r, &s);
  EXPECT_EQ(s.underrun_frames, 0u);
  EXPECT_EQ(s.overflow_frames, 0u);
  EXPECT_NEAR(s.correction, k.producer, 1e-4);
  EXPECT_NEAR(s.fill_ms, k.fill_ms, 2.0);
  EXPECT_NEAR(g.r.step, 44100.0 / 48000.0 * (1.0 + k.producer), 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Clocks, AudioDriftRingDrift,
                         ::testing::Values(DriftCase{0.003, 207.0}, DriftCase{-0.003, 153.0},
                                           DriftCase{0.0, 180.0}));

TEST(AudioDriftRing, StarvationFadesTheHeldSampleAndResumes) {
  RabConfig c = front_end(44100.0);
  c.max_adjust = 0.0;  // step stays 1: the starving frame is known exactly
  Ring g(c);
  g.push_const(8000, 16384);
  std::vector<int16_t> fade;
  double read_pos_at_starve = -1.0;
  uint64_t underruns = 0;
  for (int i = 0; i < 9000 && fade.size() < 140; ++i) {
    const std::vector<int16_t> f = g.pull(1);
    if (g.r.underrun_frames > 0) {
      if (fade.empty()) read_pos_at_starve = g.r.read_pos;
      ASSERT_EQ(g.r.underrun_frames, ++underruns);
      ASSERT_EQ(g.r.read_pos, read_pos_at_starve);
      ASSERT_EQ(f[0], f[1]);
      fade.push_back(f[0]);
    }
  }
  ASSERT_EQ(fade.size(), 140u);
  // readable frames: write_pos - half_taps - first read point = 8000 - 16 - 15
  EXPECT_EQ(read_pos_at_starve, 8000.0 - 16.0);
  EXPECT_NEAR(fade[0], 16384.0 * (1.0 - 1.0 / 132.3), 1.0);
  for (size_t k = 1; k < fade.size(); ++k) ASSERT_LE(fade[k], fade[k - 1]) << k;
  EXPECT_GT(fade[131], 0);
  EXPECT_EQ(fade[132], 0);
  EXPECT_EQ(fade[139], 0);
  // New audio: the filter still centres on the old frames, faded back in.
  g.push_const(500, -8192);
  const std::vector<int16_t> back = g.pull(200);
  EXPECT_EQ(g.r.underrun_frames, underruns);
  EXPECT_GT(back[0], 0);
  EXPECT_LT(back[0], 16384 / 100);
  EXPECT_NEAR(back[2 * 199], -8192, 1);
}

TEST(AudioDriftRing, FullScaleIsExactAndOvershootClips) {
  {
    Ring g(front_end(44100.0));
    g.push_const(9000, -32768);
    g.pull(300);
    for (int16_t s : g.pull(64)) ASSERT_EQ(s, -32768);
  }
  // A full-swing square wave resampled 44.1 -> 48 kHz rings past both rails
  // at every edge; clipped, it changes sign once per edge, wrapped it would
  // flip at every overshoot.
  Ring g(front_end(48000.0));
  std::vector<int16_t> sq(2 * 9000);
  for (int n = 0; n < 9000; ++n) sq[2 * n] = sq[2 * n + 1] = (n / 32) % 2 ? -32768 : 32767;
  rab_push(&g.r, sq.data(), 9000);
  g.pull(200);
  const std::vector<int16_t> out = g.pull(4000);
  int flips = 0, at_top = 0, at_bottom = 0;
  for (int n = 0; n < 4000; ++n) {
    const int16_t v = out[2 * n];
    at_top += v == 32767;
    at_bottom += v == -32768;
    if (n > 0 && (v < 0) != (out[2 * (n - 1)] < 0)) ++flips;
  }
  EXPECT_GT(at_top, 0);
  EXPECT_GT(at_bottom, 0);
  const double edges = 4000.0 / (32.0 * 48000.0 / 44100.0 / (1.0 - 0.005));
  EXPECT_LE(flips, (int)edges + 2);
  EXPECT_GE(flips, (int)(4000.0 / (32.0 * 48000.0 / 44100.0 / (1.0 + 0.005))) - 2);
}

}  // namespace
