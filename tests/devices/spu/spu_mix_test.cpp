// Mixing, CD input, capture buffers, noise and the reverb unit. A DC voice
// (nibble 1, shift 0: every sample 4096) interpolates to exactly
// (4807 + 22963 + 4871 - 1) * 4096 >> 15 = 4080 at pitch 0x1000.
#include <gtest/gtest.h>

#include <numeric>

#include "devices/audio_trace.h"
#include "spu_test_util.h"

using namespace spu_test;

namespace {

class SpuMix : public ::testing::Test {
 protected:
  void SetUp() override { fresh_spu(); }

  // ADSR 0x00FF/0x1FC0: level 0x7FFF after frame 3, 0x7FF7 (sustain, held) from frame 19.
  static void dc_voice(int v, u32 addr, s8 nibble, u16 vol_l = 0x3FFF, u16 vol_r = 0x3FFF) {
    upload(addr, constant_block(0, nibble, 0x07));
    setup_voice(v, addr, 0x1000, 0x00FF, 0x1FC0, vol_l, vol_r);
  }
  static void fill(u32 from, u32 to, s16 value) {
    std::vector<s16> v((to - from) / 2, value);
    upload(from, v.data(), v.size() * 2);
  }
};

TEST_F(SpuMix, DisabledSpuRendersSilenceAndLeavesTheCdRing) {
  const s16 cd[4] = {1000, -1000, 2000, -2000};
  spu_cd_audio_push(cd, 2);
  std::vector<s16> out(200, 0x55);
  spu_render(out.data(), 100);
  for (s16 s : out) ASSERT_EQ(s, 0);
  SpuDebugInfo d;
  spu_debug_info(&d);
  EXPECT_EQ(d.cd_fill, 2);
  EXPECT_EQ(d.cd_underflowed, 0u);
  EXPECT_EQ(d.render_frames, 100u);
}

TEST_F(SpuMix, CdFrameIsScaledByTheCdVolume) {
  spu_write(kSpucnt, 0x8001);
  spu_write(kCdVolL, 0x7FFF);
  spu_write(kCdVolR, 0x7FFF);
  spu_write(kMainVolL, 0x3FFF);
  spu_write(kMainVolR, 0x3FFF);
  const s16 cd[2] = {1000, -1000};
  spu_cd_audio_push(cd, 1);
  const auto out = render(2);
  // 0x7FFF x 1000 >> 15 = 999, then x 0x7FFE >> 15 = 998; -1000 stays -1000 twice.
  EXPECT_EQ(out[0], 998);
  EXPECT_EQ(out[1], -1000);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(ram16(0x000), 1000);  // raw CD left capture
  EXPECT_EQ(ram16(0x400), -1000);
  SpuDebugInfo d;
  spu_debug_info(&d);
  EXPECT_EQ(d.cd_underflowed, 1u);  // the second frame found the ring empty
  EXPECT_EQ(d.cd_pushed, 1u);
}

TEST_F(SpuMix, CdFramesAreTakenAndCapturedWhileCdAudioIsOff) {
  spu_write(kSpucnt, 0x8000);
  const s16 cd[2] = {1234, 4321};
  spu_cd_audio_push(cd, 1);
  const auto out = render(2);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(ram16(0x000), 1234);
  EXPECT_EQ(ram16(0x400), 4321);
  SpuDebugInfo d;
  spu_debug_info(&d);
  EXPECT_EQ(d.cd_fill, 0);
  EXPECT_EQ(d.cd_underflowed, 0u);
}

TEST_F(SpuMix, FullCdRingKeepsTheNewestFrames) {
  std::vector<s16> frames(2u * 400000u);
  for (u32 i = 0; i < 400000u; ++i) frames[2 * i] = (s16)(i % 30000);
  spu_cd_audio_push(frames.data(), 400000);
  SpuDebugInfo d;
  spu_debug_info(&d);
  EXPECT_EQ(d.cd_fill, 352800);
  EXPECT_EQ(d.cd_overflowed, 47200u);
  spu_write(kSpucnt, 0x8000);
  run(1);
  EXPECT_EQ(ram16(0x000), (s16)(47200 % 30000));
  // Topping up a full ring drops as many of the oldest frames.
  spu_cd_audio_push(frames.data(), 10);
  spu_debug_info(&d);
  EXPECT_EQ(d.cd_fill, 352800);
  EXPECT_EQ(d.cd_overflowed, 47209u);
  run(1);
  EXPECT_EQ(ram16(0x002), (s16)(47210 % 30000));
  spu_cd_audio_reset();
  spu_debug_info(&d);
  EXPECT_EQ(d.cd_fill, 0);
  EXPECT_EQ(d.cd_overflowed, 0u);
}

TEST_F(SpuMix, CapturePositionWrapsEvery512Frames) {
  spu_write(kSpucnt, 0x8000);
  run(255);
  EXPECT_EQ(spu_read(kSpustat) & 0x800u, 0u);
  run(1);
  EXPECT_EQ(spu_read(kSpustat) & 0x800u, 0x800u);
  run(256);
  EXPECT_EQ(spu_read(kSpustat) & 0x800u, 0u);
  SpuGlobalState g;
  spu_get_global_state(&g);
  EXPECT_EQ(g.capture_pos, 0u);
}

TEST_F(SpuMix, SteadyDcVoiceGivesTheHandWorkedLevel) {
  spu_write(kSpucnt, 0x8000);
  spu_write(kMainVolL, 0x3FFF);
  spu_write(kMainVolR, 0x3FFF);
  dc_voice(1, 0x1000, 1);
  key_on(1);
  run(100);
  // t = 4080 x 0x7FF7 >> 15 = 4078; x 0x7FFE >> 15 = 4077 (voice volume); x 0x7FFE >> 15 = 4076 (main).
  const auto out = render(10);
  for (s16 s : out) EXPECT_EQ(s, 4076);
  EXPECT_EQ(ram16(0x800 + 2 * 100), 4078);  // voice 1 capture of frame 101
  EXPECT_EQ(ram16(0xC00 + 2 * 100), 0);     // voice 3 is silent
}

TEST_F(SpuMix, DryMixEqualsTheSumOfTheVoicesWithReverbOff) {
  spu_write(kSpucnt, 0x8000);  // reverb writes off
  spu_write(kMainVolL, 0x4000);  // main level -0x8000: out = -mix exactly
  spu_write(kMainVolR, 0x4000);
  spu_write(kEonLo, 0x000A);  // voices 1 and 3 feed the reverb input...
  spu_write(kRevOutL, 0);     // ...whose output is muted
  spu_write(kRevOutR, 0);
  dc_voice(1, 0x1000, 3, 0x3FFF, 0x1000);
  dc_voice(3, 0x1010, -2, 0x2000, 0x3000);
  spu_write(voice_reg(3, kAdsrLo), 0x0A3F);  // a slower attack for variety
  spu_write(kKonLo, 0x000A);
  const auto out = render(300);
  int nonzero = 0;
  for (int k = 0; k < 300; ++k) {
    const s32 t1 = ram16(0x800 + 2u * k), t3 = ram16(0xC00 + 2u * k);
    const s32 l = ((t1 * 0x7FFE) >> 15) + ((t3 * 0x4000) >> 15);
    const s32 r = ((t1 * 0x2000) >> 15) + ((t3 * 0x6000) >> 15);
    ASSERT_EQ(out[2 * k], -l) << "frame " << k + 1;
    ASSERT_EQ(out[2 * k + 1], -r) << "frame " << k + 1;
    nonzero += l != 0;
  }
  EXPECT_GT(nonzero, 250);
}

TEST_F(SpuMix, NoiseVoicePlaysTheShiftRegister) {
  // Noise shift 15, step 4: the generator clocks every frame. Starting at 0 it
  // shifts in NOT(b15^b12^b11^b10): 1, 3, 7, ... 0x7FF, then 0xFFE, 0x1FFD,
  // 0x3FFA, 0x7FF4, 0xFFE8, 0xFFD1, 0xFFA3.
  spu_write(kSpucnt, 0x8000 | 0xF << 10);
  spu_write(kNonLo, 0x0002);
  dc_voice(1, 0x1000, 1);
  key_on(1);
  run(18);
  std::vector<u16> lfsr;  // value played on frames 1..18
  for (u32 v = 0; v <= 0x7FF; v = v * 2 + 1) lfsr.push_back((u16)v);
  for (u16 v : {0x0FFE, 0x1FFD, 0x3FFA, 0x7FF4, 0xFFE8, 0xFFD1}) lfsr.push_back(v);
  ASSERT_EQ(lfsr.size(), 18u);
  // Frames 4-18 play at level 0x7FFF: raw x 0x7FFF >> 15 is raw - 1 above 0, raw below.
  for (int k = 4; k <= 18; ++k) {
    const s32 raw = (s16)lfsr[k - 1];
    EXPECT_EQ(ram16(0x800 + 2u * (k - 1)), raw > 0 ? raw - 1 : raw) << "frame " << k;
  }
  SpuGlobalState g;
  spu_get_global_state(&g);
  EXPECT_EQ(g.noise_lfsr, 0xFFA3);
}

TEST_F(SpuMix, ReverbRunsOnEverySecondFrameAndReadsWithoutWrites) {
  // Every volume 0 but the outputs: each step outputs the area's sample
  // (1000 x 0x7FFF >> 15 = 999); frames alternate between holding and
  // averaging with the previous output.
  spu_write(kSpucnt, 0x8000);
  spu_write(kRevBase, 0x7F000 / 8);
  fill(0x7F000, 0x80000, 1000);
  spu_write(kRevOutL, 0x7FFF);
  spu_write(kRevOutR, 0x7FFF);
  spu_write(kMainVolL, 0x4000);
  spu_write(kMainVolR, 0x4000);
  std::vector<u8> area(spu_get_ram_ptr() + 0x7F000, spu_get_ram_ptr() + 0x80000);
  const auto out = render(6);
  const s16 want[6] = {0, -499, -999, -999, -999, -999};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(out[2 * k], want[k]) << "frame " << k + 1;
    EXPECT_EQ(out[2 * k + 1], want[k]) << "frame " << k + 1;
  }
  run(1000);
  EXPECT_TRUE(std::equal(area.begin(), area.end(), spu_get_ram_ptr() + 0x7F000));
  spu_write(kSpucnt, 0x8080);  // with writes the all-pass stages store zeros
  run(2);
  EXPECT_FALSE(std::equal(area.begin(), area.end(), spu_get_ram_ptr() + 0x7F000));
}

TEST_F(SpuMix, ReverbReflectionsCopyThePreviousSampleAndWrapInTheArea) {
  // With the IIR volume 0 each reflection stores the halfword before it:
  // [same L] := [same L - 2]; [same R] (offset 0) reads the area's last halfword.
  spu_write(kSpucnt, 0x8080);
  spu_write(kRevBase, 0x7F000 / 8);
  spu_write(0x1F801DD4, 0x10);  // same-side left  -> base + 0x80
  spu_write(0x1F801DD6, 0x00);  // same-side right -> base
  spu_write(0x1F801DE4, 0x60);  // cross left
  spu_write(0x1F801DE6, 0x70);  // cross right
  spu_write(0x1F801DF4, 0x20);  // all-pass addresses apart from the rest
  spu_write(0x1F801DF6, 0x30);
  spu_write(0x1F801DF8, 0x40);
  spu_write(0x1F801DFA, 0x50);
  poke16(0x7F07E, 1234);
  poke16(0x7FFFE, 777);
  run(1);
  EXPECT_EQ(ram16(0x7F080), 0);  // the first frame only holds the input
  run(1);
  EXPECT_EQ(ram16(0x7F080), 1234);
  EXPECT_EQ(ram16(0x7F000), 777);
  EXPECT_EQ(ram16(0x7F082), 0);
  run(2);  // the next step is one halfword further on
  EXPECT_EQ(ram16(0x7F082), 1234);
  EXPECT_EQ(ram16(0x7F002), 777);
  SpuGlobalState g;
  spu_get_global_state(&g);
  EXPECT_EQ(g.rev_cur, 0x7F004u);
}

TEST_F(SpuMix, ReverbAccessRaisesTheInterrupt) {
  spu_write(kRevBase, 0x7F000 / 8);
  spu_write(kIrqAddr, 0x7F000 / 8);
  spu_write(kXferAddr, 0x100);
  spu_write(kSpucnt, 0x8040);
  run(1);
  EXPECT_FALSE(irq9_pending());
  run(1);
  EXPECT_TRUE(irq9_pending());
}

TEST_F(SpuMix, LongRenderTracesOnlyTheFirst2048VoiceSums) {
  spu_write(kSpucnt, 0x8000);
  spu_write(kMainVolL, 0x3FFF);
  spu_write(kMainVolR, 0x3FFF);
  dc_voice(0, 0x1000, 1);
  key_on(0);
  run(100);
  AudioTraceStats before, after;
  audio_trace_get_stats(&before);
  const auto out = render(2500);
  audio_trace_get_stats(&after);
  for (s16 s : out) ASSERT_EQ(s, 4076);
  EXPECT_EQ(after.frames[0] - before.frames[0], 2500u);
  EXPECT_EQ(after.nonsilent[0] - before.nonsilent[0], 2500u);
  EXPECT_EQ(after.frames[3] - before.frames[3], 2500u);
  EXPECT_EQ(after.nonsilent[3] - before.nonsilent[3], 2048u);
  SpuDebugInfo d;
  spu_debug_info(&d);
  EXPECT_EQ(d.last_peak, 4076);
  EXPECT_EQ(d.render_frames, 2600u);
}

}  // namespace
