// ADPCM decoding, the interpolation table and the loop flags of sample blocks.
// Expected samples are worked out by hand from the decode rule: each nibble
// t gives (t << 12) >> shift plus (f0 * newest + f1 * older + 32) >> 6, with
// (f0, f1) = (0,0) (60,0) (115,-52) (98,-55) (122,-60).
#include <gtest/gtest.h>

#include "devices/spu_internal.h"
#include "spu_test_util.h"

using namespace spu_test;

namespace {

struct DecodeCase {
  const char *name;
  u8 header;
  std::array<s8, 28> nibbles;
  s16 newest, older;          // history before the block
  std::vector<s16> expected;  // leading samples
};

std::array<s8, 28> nib(std::initializer_list<s8> lead) {
  std::array<s8, 28> n{};
  int i = 0;
  for (s8 v : lead) n[i++] = v;
  return n;
}

class AdpcmDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(AdpcmDecode, DecodesHandWorkedSamples) {
  const DecodeCase &c = GetParam();
  Block b = block(c.header & 0xF, c.header >> 4, 0, c.nibbles);
  s16 out[28];
  s16 newest = c.newest, older = c.older;
  spu_adpcm_decode(b.data(), out, &newest, &older);
  for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(out[i], c.expected[i]) << c.name << " sample " << i;
  EXPECT_EQ(newest, out[27]);
  EXPECT_EQ(older, out[26]);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, AdpcmDecode,
    ::testing::Values(
        // Filter 0, shift 0: t * 4096.
        DecodeCase{"f0s0", 0x00, nib({1, -8, 7, -1, 0}), 0, 0, {4096, -32768, 28672, -4096, 0}},
        // Shift 12 keeps the nibble; shifts 13-15 count as 12.
        DecodeCase{"f0s12", 0x0C, nib({7, -8, -1}), 0, 0, {7, -8, -1}},
        DecodeCase{"f0s13", 0x0D, nib({7, -8}), 0, 0, {7, -8}},
        DecodeCase{"f0s15", 0x0F, nib({7, -1}), 0, 0, {7, -1}},
        // Filter 1 (60, 0), shift 4: 256, then (60*256+32)>>6 = 240, 225, 211, 198.
        DecodeCase{"f1s4", 0x14, nib({1}), 0, 0, {256, 240, 225, 211, 198}},
        // Negative values round toward minus infinity: (60*-256+32)>>6 = -240.
        DecodeCase{"f1s4neg", 0x14, nib({-1}), 0, 0, {-256, -240, -225}},
        // Filter 2 (115, -52): 256, 460, (115*460-52*256+32)>>6 = 619, 739.
        DecodeCase{"f2s4", 0x24, nib({1}), 0, 0, {256, 460, 619, 739}},
        // Filter 3 (98, -55): 256, 392, 380, 245.
        DecodeCase{"f3s4", 0x34, nib({1}), 0, 0, {256, 392, 380, 245}},
        // Filter 4 (122, -60): 256, 488, 690, 858.
        DecodeCase{"f4s4", 0x44, nib({1}), 0, 0, {256, 488, 690, 858}},
        // Prediction saturates: 28672 + 54656 and 28672 + 35582 clamp to 32767.
        DecodeCase{"f4clamp", 0x40, nib({7, 7, 7}), 0, 0, {28672, 32767, 32767}},
        // The history of the previous block predicts the first samples:
        // (60*4096+32)>>6 = 3840, then (60*3840+32)>>6 = 3600.
        DecodeCase{"f1history", 0x10, nib({}), 4096, -4096, {3840, 3600}},
        // (115*4096 + 52*4096 + 32)>>6 = 10688.
        DecodeCase{"f2history", 0x20, nib({}), 4096, -4096, {10688}},
        // Filters 5-15 predict nothing.
        DecodeCase{"f5", 0x54, nib({0, 1}), 1000, 500, {0, 256}},
        DecodeCase{"f15", 0xF4, nib({0}), 1000, 500, {0}}),
    [](const ::testing::TestParamInfo<DecodeCase> &p) { return std::string(p.param.name); });

TEST(SpuGaussTable, MatchesDocumentedEntries) {
  const s16 *g = spu_gauss_table;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(g[i], -1) << i;
  EXPECT_EQ(g[16], 0);
  EXPECT_EQ(g[64], 39);
  EXPECT_EQ(g[128], 424);
  EXPECT_EQ(g[255], 4807);
  EXPECT_EQ(g[256], 4871);
  EXPECT_EQ(g[384], 15948);
  EXPECT_EQ(g[511], 22963);  // 0x59B3, the maximum
  for (int i = 0; i < 511; ++i) EXPECT_LE(g[i], g[i + 1]) << i;
  // The four weights of any phase add up to about 0x7F80 (0x7F7F-0x7F81).
  for (int i = 0; i < 256; ++i) {
    const int sum = g[i] + g[255 - i] + g[256 + i] + g[511 - i];
    EXPECT_GE(sum, 0x7F7F) << i;
    EXPECT_LE(sum, 0x7F81) << i;
  }
}

class SpuLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_spu();
    spu_write(kSpucnt, 0x8000);
    // Attack to full level in three frames, then hold.
    setup_voice(0, 0x1000, 0x1000, 0x00FF, 0x1FC0);
  }
  SpuVoiceState voice0() {
    SpuVoiceState s;
    spu_get_voice_state(0, &s);
    return s;
  }
};

// Fetches happen on frames 1, 29, 57, ... at pitch 0x1000 (one sample per frame).
TEST_F(SpuLoop, EndAndRepeatLoopsForeverSettingEndxAtEveryFetch) {
  upload(0x1000, constant_block(0, 1, 0x03));
  spu_write(voice_reg(0, kRepeat), 0x1000 / 8);
  key_on(0);
  EXPECT_EQ(spu_read(kEndxLo), 0u);
  run(1);
  EXPECT_EQ(spu_read(kEndxLo), 1u);
  EXPECT_EQ(voice0().current_addr, 0x1010u);
  run(28 * 10);  // through frame 281: fetches at 29, 57, ..., 281
  EXPECT_TRUE(voice0().active);
  const auto loops = events_of_kind(SPU_EVENT_LOOP_REPEAT);
  ASSERT_EQ(loops.size(), 10u);
  for (const SpuEvent &e : loops) {
    EXPECT_EQ(e.voice, 0);
    EXPECT_EQ(e.value, 0x1000u);
  }
  EXPECT_EQ(voice0().current_addr, 0x1010u);
  key_on(0);  // key on clears ENDX
  EXPECT_EQ(spu_read(kEndxLo), 0u);
}

TEST_F(SpuLoop, EndWithoutRepeatSilencesTheVoiceAtTheNextFetch) {
  upload(0x1000, constant_block(0, 1, 0x01));
  upload(0x2000, constant_block(0, 1, 0x00));
  spu_write(voice_reg(0, kRepeat), 0x2000 / 8);
  key_on(0);
  run(1);
  EXPECT_EQ(spu_read(kEndxLo), 1u);  // the fetched block carries the loop end
  run(27);
  EXPECT_TRUE(voice0().active);
  EXPECT_GT(voice0().env_level, 0);
  run(1);  // frame 29: jump to the repeat address, release at level 0, inactive
  const SpuVoiceState s = voice0();
  EXPECT_FALSE(s.active);
  EXPECT_EQ(s.env_level, 0);
  EXPECT_EQ(s.env_phase, 3);
  EXPECT_EQ(s.current_addr, 0x2010u);
  const auto stops = events_of_kind(SPU_EVENT_LOOP_STOP);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].value, 0x2000u);
}

TEST_F(SpuLoop, LoopStartSetsTheRepeatAddressAndItsRegister) {
  upload(0x1000, constant_block(0, 1, 0x04));  // loop start
  upload(0x1010, constant_block(0, 1, 0x02));  // repeat without end: continue
  upload(0x1020, constant_block(0, 1, 0x03));  // end + repeat
  key_on(0);
  run(1);
  EXPECT_EQ(spu_read(voice_reg(0, kRepeat)), 0x1000u / 8);
  EXPECT_EQ(voice0().repeat_addr, 0x1000u);
  run(55);  // frame 56: still in the second block
  EXPECT_EQ(voice0().current_addr, 0x1020u);
  EXPECT_EQ(spu_read(kEndxLo), 0u);
  run(1);  // frame 57: third block fetched
  EXPECT_EQ(spu_read(kEndxLo), 1u);
  run(28);  // frame 85: back to the loop start
  EXPECT_EQ(voice0().current_addr, 0x1010u);
  const auto loops = events_of_kind(SPU_EVENT_LOOP_REPEAT);
  ASSERT_EQ(loops.size(), 1u);
  EXPECT_EQ(loops[0].value, 0x1000u);
  EXPECT_TRUE(voice0().active);
}

TEST_F(SpuLoop, PlaybackWrapsFromTheEndOfRamToZero) {
  upload(0x7FFF0, constant_block(0, 1, 0x00));
  upload(0x0000, constant_block(0, 1, 0x00));
  spu_write(voice_reg(0, kStart), 0x7FFF0 / 8);
  key_on(0);
  run(1);
  EXPECT_EQ(voice0().current_addr, 0x0u);
  run(28);
  EXPECT_EQ(voice0().current_addr, 0x10u);
}

TEST_F(SpuLoop, PitchAboveFourteenBitsPlaysAtPitchZero) {
  upload(0x1000, constant_block(0, 1, 0x03));
  spu_write(voice_reg(0, kPitch), 0x4000);
  key_on(0);
  run(100);
  const SpuVoiceState s = voice0();
  EXPECT_EQ(s.position_flags >> 8, 0);
  EXPECT_EQ(s.pitch_counter, 0);
  EXPECT_TRUE(events_of_kind(SPU_EVENT_LOOP_REPEAT).empty());
}

TEST_F(SpuLoop, KeyOnRecordsTheStartAddressAndVoiceRegisters) {
  key_on(0);
  const auto ons = events_of_kind(SPU_EVENT_KEY_ON);
  ASSERT_EQ(ons.size(), 1u);
  EXPECT_EQ(ons[0].voice, 0);
  EXPECT_EQ(ons[0].value, 0x1000u);
  EXPECT_EQ(ons[0].start_reg, 0x1000 / 8);
  EXPECT_EQ(ons[0].adsr, 0x1FC000FFu);
  EXPECT_EQ(ons[0].vol_left_reg, 0x3FFF);
}

}  // namespace
