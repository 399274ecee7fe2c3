// ADSR envelopes and volume sweeps, stepped once per frame. Levels are worked
// out by hand from the rate rule: step 7-(r&3) up or (r&3)-8 down, shifted left
// by (0x2F-r)>>2 below rate 0x2C; increment 0x8000 >> ((r-0x2C)>>2) from 0x30.
#include <gtest/gtest.h>

#include "spu_test_util.h"

using namespace spu_test;

namespace {

class SpuEnvelope : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_spu();
    spu_write(kSpucnt, 0x8000);
    upload(0x1000, constant_block(0, 1, 0x07));  // loops on itself
  }
  static u16 level(int v = 0) { return (u16)spu_read(voice_reg(v, kEnv)); }
  static SpuVoiceState state(int v = 0) {
    SpuVoiceState s;
    spu_get_voice_state(v, &s);
    return s;
  }
};

TEST_F(SpuEnvelope, AttackDecaySustainReleaseReachTheirLevelsOnTime) {
  // Attack rate 0 linear: +0x3800 per frame. Decay shift 0: step -16384 * level >> 15.
  // Sustain level 0 (0x800), sustain rate 0x7F (holds), release rate 0x28 linear (-16 per frame).
  setup_voice(0, 0x1000, 0x1000, 0x0000, 0x5FCA);
  key_on(0);
  const u16 attack_decay[] = {0x3800, 0x7000, 0x7FFF, 16383, 8191, 4095, 2047};
  const u8 phases[] = {0, 0, 0, 1, 1, 1, 2};
  for (int f = 0; f < 7; ++f) {
    run(1);
    EXPECT_EQ(level(), attack_decay[f]) << "frame " << f + 1;
    EXPECT_EQ(state().env_phase, phases[f]) << "frame " << f + 1;
  }
  run(100);
  EXPECT_EQ(level(), 2047);  // sustain at rate 0x7F never steps
  spu_write(kKoffLo, 1);
  EXPECT_EQ(state().env_phase, 3);
  run(127);
  EXPECT_EQ(level(), 2047 - 127 * 16);
  EXPECT_TRUE(state().active);
  run(1);
  EXPECT_EQ(level(), 0);
  EXPECT_FALSE(state().active);
  const auto offs = events_of_kind(SPU_EVENT_KEY_OFF);
  ASSERT_EQ(offs.size(), 1u);
  EXPECT_EQ(offs[0].value, 0x1010u);
}

struct AttackCase {
  u16 adsr_lo;
  int frames;
  u16 expected;
};

class SpuAttack : public SpuEnvelope, public ::testing::WithParamInterface<AttackCase> {};

TEST_P(SpuAttack, ReachesLevelAfterFrames) {
  const AttackCase &c = GetParam();
  setup_voice(0, 0x1000, 0x1000, c.adsr_lo, 0x1FC0);
  key_on(0);
  run(c.frames);
  EXPECT_EQ(level(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, SpuAttack,
    ::testing::Values(
        // Rate 0x2C (shift 11, step 0): +7 per frame, 7 * 4681 = 0x7FFF.
        AttackCase{0x2C00 | 0x00FF, 4680, 32760}, AttackCase{0x2C00 | 0x00FF, 4681, 0x7FFF},
        // Rate 0x34 (shift 13): increment 0x2000, one +7 step every fourth frame.
        AttackCase{0x3400 | 0x00FF, 3, 0}, AttackCase{0x3400 | 0x00FF, 4, 7}, AttackCase{0x3400 | 0x00FF, 400, 700},
        // Rate 1 (step +6 << 11): 0x3000 per frame.
        AttackCase{0x0100 | 0x00FF, 2, 0x6000},
        // Exponential rate 0: above 0x6000 the step drops to 0x3800 >> 2.
        AttackCase{0x8000 | 0x00FF, 2, 0x7000}, AttackCase{0x8000 | 0x00FF, 3, 0x7E00},
        AttackCase{0x8000 | 0x00FF, 4, 0x7FFF}));

TEST_F(SpuEnvelope, ReleaseAtRate0x7CNeverAdvances) {
  setup_voice(0, 0x1000, 0x1000, 0x0000, 0x1FC0 | 0x1F);
  key_on(0);
  run(10);
  const u16 held = level();
  spu_write(kKoffLo, 1);
  run(1000);
  EXPECT_EQ(level(), held);
  EXPECT_TRUE(state().active);
}

TEST_F(SpuEnvelope, VolumeSweepStartsFromTheCurrentLevel) {
  setup_voice(0, 0x1000, 0x1000, 0x00FF, 0x1FC0, 0x1000, 0x1000);
  EXPECT_EQ(spu_read(voice_reg(0, kVolL)), 0x1000u);  // fixed: the register
  EXPECT_EQ(spu_read(0x1F801E00), 0x2000u);           // current volume: register * 2
  key_on(0);
  spu_write(voice_reg(0, kVolL), 0x8000);  // sweep up, linear, rate 0: +0x3800 per frame
  EXPECT_EQ(spu_read(voice_reg(0, kVolL)), 0x2000u);
  run(1);
  EXPECT_EQ(spu_read(voice_reg(0, kVolL)), 0x5800u);
  EXPECT_EQ(spu_read(0x1F801E00), 0x5800u);
  run(1);
  EXPECT_EQ(spu_read(voice_reg(0, kVolL)), 0x7FFFu);
  spu_write(voice_reg(0, kVolL), 0xA000);  // sweep down: -0x4000 per frame
  run(1);
  EXPECT_EQ(spu_read(voice_reg(0, kVolL)), 0x3FFFu);
  run(1);
  EXPECT_EQ(spu_read(voice_reg(0, kVolL)), 0u);
  spu_write(voice_reg(0, kVolL), 0x9000);  // negative phase: level heads to -0x7FFF
  run(1);
  EXPECT_EQ((s16)spu_read(voice_reg(0, kVolL)), -0x3800);
  run(2);
  EXPECT_EQ((s16)spu_read(voice_reg(0, kVolL)), -0x7FFF);
  spu_write(voice_reg(0, kVolL), 0x0123);  // fixed again: value * 2 at once
  EXPECT_EQ(spu_read(0x1F801E00), 0x0246u);
}

TEST_F(SpuEnvelope, VoiceSweepsWaitForAnActiveVoice) {
  spu_write(voice_reg(0, kVolL), 0x8000);
  run(5);
  EXPECT_EQ(spu_read(voice_reg(0, kVolL)), 0u);
}

TEST_F(SpuEnvelope, MainVolumeSweepsWithoutVoices) {
  spu_write(kMainVolL, 0x8000);
  run(1);
  EXPECT_EQ(spu_read(kMainVolL), 0x3800u);
  EXPECT_EQ(spu_read(kCurMainL), 0x3800u);
  spu_write(kMainVolL, 0x3FFF);
  EXPECT_EQ(spu_read(kMainVolL), 0x3FFFu);
  EXPECT_EQ(spu_read(kCurMainL), 0x7FFEu);
}

}  // namespace
