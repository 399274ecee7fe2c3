// The audio gate over sequences of VBlanks and its fades on sample blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/audio_gate.h"
#include "frontend/load_accel.h"

namespace {

struct AudioGate : ::testing::Test {
  void SetUp() override {
    audio_gate_reset();
    g_turbo_audio_sink_enabled = 1;
  }
  void TearDown() override {
    audio_gate_reset();
    g_turbo_audio_sink_enabled = 0;
  }
  // One VBlank per character: "M" a movie-skip frame, "T" accelerated
  // loading, "." neither. Gates: "p" play, "m" muted, "s" sink; upper case
  // where a fade-out starts, "+" after a letter where a fade-in is armed.
  // A playing VBlank's pump consumes a whole fade.
  static std::string run(const char *frames) {
    std::string out;
    std::vector<int16_t> pumped(2 * AUDIO_GATE_FADE_FRAMES);
    for (const char *c = frames; *c; ++c) {
      int fade_out = 0;
      const int gate = audio_gate_update(*c == 'M', *c == 'T', &fade_out);
      const char g = gate == AUDIO_GATE_PLAY ? 'p' : gate == AUDIO_GATE_MUTED ? 'm' : 's';
      out += fade_out ? char(g - 'a' + 'A') : g;
      if (audio_gate_fade_in_left() == AUDIO_GATE_FADE_FRAMES) out += '+';
      if (gate == AUDIO_GATE_PLAY) audio_gate_fade_in(pumped.data(), AUDIO_GATE_FADE_FRAMES);
    }
    return out;
  }
};

std::string muted(int n) { return std::string(size_t(n), 'm'); }

TEST_F(AudioGate, DecisionsOverVblankSequences) {
  const struct {
    const char *frames;
    std::string gates;
  } cases[] = {
      {"....", "pppp"},
      // Muted while skipping and 8 VBlanks after; the 9th plays with a fade-in.
      {"MMM.........", "M" + muted(2) + muted(8) + "p+"},
      // A request during the hang-over starts it again, without a second fade-out.
      {"M....M.........", "M" + muted(4) + "m" + muted(8) + "p+"},
      // The sink while loading runs accelerated; leaving it fades in.
      {"TTT..", "sssp+p"},
      // A mute wins over the sink.
      {"TM.........T.", "sM" + muted(8) + "p+sp+"},
  };
  for (const auto &c : cases) {
    audio_gate_reset();
    EXPECT_EQ(run(c.frames), c.gates) << c.frames;
  }
  g_turbo_audio_sink_enabled = 0;
  audio_gate_reset();
  EXPECT_EQ(run("TT."), "ppp") << "sink switched off: accelerated loading plays";
}

TEST_F(AudioGate, SinkFlagFollowsTheGate) {
  run("T");
  EXPECT_EQ(g_turbo_audio_sink_active, 1);
  run(".");
  EXPECT_EQ(g_turbo_audio_sink_active, 0);
}

// A skipped movie's mute and its hang-over: the fade-in is armed.
void arm_fade_in() {
  int fade_out = 0;
  audio_gate_update(1, 0, &fade_out);
  for (int i = 0; i <= AUDIO_GATE_HANGOVER; ++i) audio_gate_update(0, 0, &fade_out);
}

std::vector<int16_t> block(int frames, int16_t value) { return std::vector<int16_t>(size_t(2 * frames), value); }

// 18,522 = 10.5 x 1,764: every gain step moves a sample by 10.5, so the
// truncation toward zero is visible and never borderline.
TEST_F(AudioGate, FadeInRampsFromSilenceOverItsFrames) {
  arm_fade_in();
  ASSERT_EQ(audio_gate_fade_in_left(), AUDIO_GATE_FADE_FRAMES);
  std::vector<int16_t> b = block(511, 18522);
  audio_gate_fade_in(b.data(), 511);
  EXPECT_EQ(audio_gate_fade_in_left(), AUDIO_GATE_FADE_FRAMES - 511) << "a block of 511 consumes 511";
  EXPECT_EQ(b[0], 0);  // gain 1 - 1764/1764
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[2], 10);          // 10.5
  EXPECT_EQ(b[3], 10);
  EXPECT_EQ(b[2 * 509], 5344);  // 10.5 x 509
  std::vector<int16_t> rest = block(2000, -18522);
  audio_gate_fade_in(rest.data(), 2000);
  EXPECT_EQ(audio_gate_fade_in_left(), 0);
  EXPECT_EQ(rest[0], -5365);  // -10.5 x 511
  EXPECT_EQ(rest[2 * (AUDIO_GATE_FADE_FRAMES - 511 - 1)], -18511);
  EXPECT_EQ(rest[2 * (AUDIO_GATE_FADE_FRAMES - 511)], -18522) << "past the fade: untouched";
  EXPECT_EQ(rest.back(), -18522);
}

TEST_F(AudioGate, FadeOutFallsFromTheReachedLevel) {
  std::vector<int16_t> b = block(AUDIO_GATE_FADE_FRAMES + 10, 18522);
  audio_gate_fade_out(b.data(), AUDIO_GATE_FADE_FRAMES + 10);
  EXPECT_EQ(b[0], 18522);
  EXPECT_EQ(b[2], 18511);
  EXPECT_EQ(b[2 * (AUDIO_GATE_FADE_FRAMES - 1)], 10);
  EXPECT_EQ(b[2 * AUDIO_GATE_FADE_FRAMES], 18522) << "only 1,764 frames are faded";
  // Half way through a fade-in, the fade-out starts from half level.
  arm_fade_in();
  std::vector<int16_t> in = block(AUDIO_GATE_FADE_FRAMES / 2, 100);
  audio_gate_fade_in(in.data(), AUDIO_GATE_FADE_FRAMES / 2);
  std::vector<int16_t> out = block(4, 18522);
  audio_gate_fade_out(out.data(), 4);
  EXPECT_EQ(out[0], 9261);
  EXPECT_EQ(audio_gate_fade_in_left(), 0);
}

}  // namespace
