// The demo's opening movie run headless: its XA sound (file 1, channel 0 of
// MOVIE.XA, a chord of G 196 Hz, B 246.94 Hz and D 293.66 Hz) streams while
// the MDEC decodes the frames, stops with the movie, and reaches the SPU's
// output through the CD input. The scene's CD-DA track that follows is
// another chord (A 220 Hz below C# and E), so the two are told apart by
// their lowest notes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "devices/mdec.h"
#include "machine/machine.h"
#include "media/cdrom.h"
#include "tests/snapshots/demo_boot.h"

namespace {

constexpr u32 kTicks = 200;  // the scene runs by then; the demo ends near tick 230

struct Tick {
  bool xa = false;
  u32 decodes = 0;
  int peak = 0;         // of the SPU output that arrived in the tick
  size_t audio_at = 0;  // its first frame in `audio`
};

struct MovieRun {
  Tick ticks[kTicks + 1];
  std::vector<s16> audio;  // left channel of every frame out of the SPU
} *s_run;

void on_frame(void *) {
  MovieRun &r = *s_run;
  const u64 tick = psx_machine_frame_count();
  if (tick > kTicks) return psx_machine_stop();
  Tick &t = r.ticks[tick];
  t.xa = cdrom_xa_stream_active() != 0;
  t.decodes = mdec_get_decode_count();
  t.audio_at = r.audio.size();
  s16 buf[2 * 4096];
  for (int n; (n = psx_machine_audio_read(buf, 4096)) > 0;)
    for (int i = 0; i < n; ++i) {
      r.audio.push_back(buf[2 * i]);
      t.peak = std::max(t.peak, std::abs(int(buf[2 * i])));
    }
  if (tick == kTicks) psx_machine_stop();
}

/* The power of `f` Hz in frames [from, to) at 44.1 kHz (Goertzel). */
double power_at(const std::vector<s16> &x, size_t from, size_t to, double f) {
  const double w = 2 * M_PI * f / 44100.0, c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (size_t i = from; i < to; ++i) {
    const double s = x[i] + c * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return s1 * s1 + s2 * s2 - c * s1 * s2;
}

TEST(DemoMovie, TheXaSoundPlaysWithTheMovieAndEndsWithIt) {
  auto *r = new MovieRun{};
  s_run = r;
  ASSERT_NE(demoboot::boot_demo_machine(MORV_TEST_BIOS, MORV_TEST_DISC, on_frame), nullptr);
  psx_machine_run();
  psx_machine_shutdown();
  s_run = nullptr;

  // The movie's ticks: from its first MDEC decode to its last.
  u32 first = 0, last = 0;
  for (u32 t = 1; t <= kTicks; ++t)
    if (r->ticks[t].decodes != r->ticks[t - 1].decodes) {
      if (!first) first = t;
      last = t;
    }
  ASSERT_GT(first, 0u);
  ASSERT_GE(last, first + 7 * 3) << "eight frames three VBlanks apart";
  ASSERT_LT(last + 20, kTicks);
  std::printf("movie decodes at ticks %u-%u\n", first, last);

  // The stream starts as the movie does (its first sector comes within two
  // sector times of ReadS) and is gone a few ticks after the last frame, when
  // the game pauses the drive; the scene's CD-DA is no XA stream.
  for (u32 t = 1; t < first - 1; ++t) EXPECT_FALSE(r->ticks[t].xa) << t;
  for (u32 t = first + 2; t <= last; ++t) EXPECT_TRUE(r->ticks[t].xa) << t;
  for (u32 t = last + 10; t <= kTicks; ++t) EXPECT_FALSE(r->ticks[t].xa) << t;

  // Silence before the movie; the chord through the SPU while it plays (the
  // inputs of 3000 each, at CD volume 7FFFh and main volume 3FFFh, peak
  // far above 1000 in any 735-frame tick).
  for (u32 t = 1; t + 2 < first; ++t) EXPECT_EQ(r->ticks[t].peak, 0) << t;
  for (u32 t = first + 3; t <= last; ++t) EXPECT_GT(r->ticks[t].peak, 1000) << t;
  const size_t from = r->ticks[first + 3].audio_at, to = r->ticks[last].audio_at;
  ASSERT_GT(to, from + 10000);
  const double g = power_at(r->audio, from, to, 196.0), a = power_at(r->audio, from, to, 220.0);
  std::printf("movie sound: power at 196 Hz / 220 Hz = %.1f\n", g / a);
  EXPECT_GT(g, 50 * a);
  delete r;
}

}  // namespace
