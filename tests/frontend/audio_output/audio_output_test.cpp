// The guest's sound through the pump and SDL2's real audio device layer,
// with SDL's "disk" driver writing what the device callback produced to a
// file. The SPU renders a CD-input tone into the machine's audio ring; the
// file must hold exactly what the output ring makes of that render when it
// is pulled in the device's 1,024-frame requests, and that must follow the
// render itself (same channel order, same rate).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "config/host_options.h"
#include "devices/spu.h"
#include "frontend/audio_drift_ring.h"
#include "frontend/audio_gate.h"
#include "frontend/audio_output.h"
#include "frontend/load_accel.h"
#include "machine/machine.h"
#include "machine/machine_internal.h"

namespace {

constexpr int kFrames = 11025;  // 250 ms
constexpr int kDeviceFrames = 1024;
const AudioChoices kDefaultChoices{};

/* The SPU playing a 441 Hz CD-input tone (sine left, cosine right) at full
   CD and main volume for `tone` frames (all of them when negative), then
   silence; its render, also committed to the machine's ring. */
std::vector<s16> spu_tone_into_machine_ring(int frames, int tone = -1) {
  spu_init();
  spu_write(0x1F801D80, 0x3FFF);
  spu_write(0x1F801D82, 0x3FFF);
  spu_write(0x1F801DB0, 0x7FFF);
  spu_write(0x1F801DB2, 0x7FFF);
  spu_write(0x1F801DAA, 0x8001);  // enabled, CD audio on
  std::vector<s16> cd(2 * (size_t)frames);
  for (int n = 0; n < (tone < 0 ? frames : tone); ++n) {
    const double ph = 2.0 * 3.14159265358979323846 * 441.0 * n / 44100.0;
    cd[2 * n] = (s16)std::lround(12000.0 * std::sin(ph));
    cd[2 * n + 1] = (s16)std::lround(12000.0 * std::cos(ph));
  }
  spu_cd_audio_push(cd.data(), frames);
  std::vector<s16> render(2 * (size_t)frames);
  for (int done = 0; done < frames;) {
    const int n = frames - done < SPU_RENDER_MAX_FRAMES ? frames - done : SPU_RENDER_MAX_FRAMES;
    spu_render(&render[2 * (size_t)done], n);
    done += n;
  }
  psx_audio_ring_reset();
  for (int done = 0; done < frames;) {
    int n = 0;
    s16 *room = psx_audio_ring_room(frames - done, &n);
    std::copy(&render[2 * (size_t)done], &render[2 * (size_t)(done + n)], room);
    psx_audio_ring_commit(n);
    done += n;
  }
  return render;
}

long file_size(const std::string &path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? (long)st.st_size : -1;
}

std::vector<s16> read_all(const std::string &path) {
  std::vector<s16> v;
  if (FILE *f = std::fopen(path.c_str(), "rb")) {
    s16 buf[4096];
    for (size_t n; (n = std::fread(buf, sizeof(s16), 4096, f)) > 0;) v.insert(v.end(), buf, buf + n);
    std::fclose(f);
  }
  return v;
}

struct DiskDriver : ::testing::Test {
  std::string path = std::string(MORV_BINARY_DIR) + "/tests/audio_output_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw";
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    std::remove(path.c_str());
  }
  void TearDown() override {
    audio_output_close();
    std::remove(path.c_str());
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }
  /* Blocks until the device wrote `frames` frames (a guard, not a timing). */
  void wait_for(long frames) {
    for (int i = 0; i < 6000 && file_size(path) < frames * 4; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(file_size(path), frames * 4);
  }
};

TEST_F(DiskDriver, DeviceOutputIsTheRingsResamplingOfTheSpuRender) {
  const std::vector<s16> render = spu_tone_into_machine_ring(kFrames);
  int peak = 0;
  for (s16 s : render) peak = std::max(peak, std::abs((int)s));
  ASSERT_GT(peak, 11000);  // the tone came through the SPU

  ASSERT_EQ(audio_output_open(&kDefaultChoices), 0);
  ASSERT_EQ(audio_output_is_open(), 1);
  EXPECT_EQ(psx_machine_audio_available(), 0);  // the pump took what was waiting
  // 250 ms, then at least 200 ms of starvation (and the paused lead-in)
  wait_for(24 * kDeviceFrames);
  RabStats stats;
  audio_output_stats(&stats);
  EXPECT_EQ(stats.frames_pushed, (uint64_t)kFrames);
  EXPECT_GT(stats.underrun_frames, 0u);
  audio_output_close();
  EXPECT_EQ(audio_output_is_open(), 0);

  // SDL plays silence while the device is still paused: whole blocks of
  // zeros ahead of the first callback's (which opens with the fade-in).
  std::vector<s16> disk = read_all(path);
  size_t lead = 0;
  while (lead + 2 * kDeviceFrames <= disk.size() &&
         std::all_of(disk.begin() + (long)lead, disk.begin() + (long)(lead + 2 * kDeviceFrames),
                     [](s16 s) { return s == 0; }))
    lead += 2 * kDeviceFrames;
  disk.erase(disk.begin(), disk.begin() + (long)lead);
  const size_t blocks = disk.size() / (2 * kDeviceFrames);
  ASSERT_GE(blocks, 20u);
  RabConfig c;
  rab_config_defaults(&c);
  c.in_rate = 44100.0;
  c.out_rate = 44100.0;
  Rab ref{};
  ASSERT_EQ(rab_init(&ref, &c), 0);
  rab_push(&ref, render.data(), kFrames);
  std::vector<s16> expect(blocks * 2 * kDeviceFrames);
  for (size_t b = 0; b < blocks; ++b) rab_pull(&ref, &expect[b * 2 * kDeviceFrames], kDeviceFrames);
  rab_free(&ref);
  for (size_t i = 0; i < expect.size(); ++i) ASSERT_EQ(disk[i], expect[i]) << "sample " << i;

  // 250 ms are buffered at the first request, so output starts at once:
  // frame n plays the render's frame 15 + n (the first read point), both
  // channels in order; the rate correction moves it by well under a frame
  // in the first 1,500 frames.
  for (int n = 150; n < 1500; ++n) {
    ASSERT_NEAR(disk[2 * n], render[2 * (n + 15)], 300) << n;
    ASSERT_NEAR(disk[2 * n + 1], render[2 * (n + 15) + 1], 300) << n;
  }
  for (size_t i = disk.size() - 2 * kDeviceFrames; i < disk.size(); ++i) ASSERT_EQ(disk[i], 0) << i;
}

TEST_F(DiskDriver, ReadyMovesTheMachinesNewFrames) {
  spu_tone_into_machine_ring(100);
  ASSERT_EQ(audio_output_open(&kDefaultChoices), 0);
  spu_tone_into_machine_ring(3000);  // more than one 2,048-frame block
  audio_output_ready(nullptr);
  EXPECT_EQ(psx_machine_audio_available(), 0);
  RabStats stats;
  audio_output_stats(&stats);
  EXPECT_EQ(stats.frames_pushed, 3100u);
}

// Muted and sink VBlanks drain the machine's frames without delivering
// them; the VBlank a mute starts delivers the waiting frames faded out.
TEST_F(DiskDriver, GatedFramesAreDrainedNotPlayed) {
  audio_gate_reset();
  g_turbo_audio_sink_enabled = 1;
  spu_tone_into_machine_ring(100);
  ASSERT_EQ(audio_output_open(&kDefaultChoices), 0);
  double fill = -1, target = -1, corr = 9;
  uint64_t under = 9, over = 9;
  int legacy = 9, rate = 0;
  ASSERT_EQ(psx_audio_out_stats(&fill, &target, &under, &over, &corr, &legacy, &rate), 1);
  EXPECT_DOUBLE_EQ(target, AUDIO_OUTPUT_DEFAULT_TARGET_MS);
  EXPECT_EQ(legacy, 0);
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(psx_audio_out_stats(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  RabStats stats;
  audio_output_update(0, 1);  // accelerated loading with the sink on
  EXPECT_EQ(audio_gate_current(), AUDIO_GATE_SINK);
  const uint64_t sunk = g_turbo_audio_sink_frames;
  spu_tone_into_machine_ring(3000);
  audio_output_ready(nullptr);
  EXPECT_EQ(psx_machine_audio_available(), 0);
  EXPECT_EQ(g_turbo_audio_sink_frames, sunk + 3000);
  audio_output_stats(&stats);
  EXPECT_EQ(stats.frames_pushed, 100u);
  spu_tone_into_machine_ring(2000);
  audio_output_update(1, 0);  // a movie skip starts: 1,764 frames fade out
  EXPECT_EQ(audio_gate_current(), AUDIO_GATE_MUTED);
  EXPECT_EQ(psx_machine_audio_available(), 2000 - AUDIO_GATE_FADE_FRAMES);
  audio_output_ready(nullptr);
  EXPECT_EQ(psx_machine_audio_available(), 0);
  audio_output_stats(&stats);
  EXPECT_EQ(stats.frames_pushed, 100u + AUDIO_GATE_FADE_FRAMES);
  audio_gate_reset();
  g_turbo_audio_sink_enabled = 0;
}

TEST(AudioOutput, WithoutADeviceTheRunStaysSilentAndTheMachineRingIsLeft) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  spu_tone_into_machine_ring(500);
  EXPECT_EQ(audio_output_open(&kDefaultChoices), -1);
  EXPECT_EQ(audio_output_is_open(), 0);
  audio_output_ready(nullptr);
  EXPECT_EQ(psx_machine_audio_available(), 500);
  RabStats stats;
  audio_output_stats(&stats);
  EXPECT_EQ(stats.frames_pushed, 0u);
  int rate = 0;
  EXPECT_EQ(psx_audio_out_stats(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &rate), 0);
  EXPECT_EQ(rate, 0);
  audio_output_close();
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace

// The legacy queue plays the render itself: no ring, no resampling, the
// frames the pump moved queued in order behind the device's paused lead-in.
TEST_F(DiskDriver, TheLegacyQueuePlaysTheSpuRenderUnchanged) {
  setenv("MORVATHEN_AUDIO_LEGACY", "1", 1);
  psx_host_options_set(nullptr);
  const std::vector<s16> render = spu_tone_into_machine_ring(kFrames / 2);
  const int opened = audio_output_open(&kDefaultChoices);
  unsetenv("MORVATHEN_AUDIO_LEGACY");  // read as the device opens
  psx_host_options_set(nullptr);
  ASSERT_EQ(opened, 0);
  EXPECT_EQ(psx_machine_audio_available(), 0);
  int legacy = 9;
  double target = -1, corr = 9;
  ASSERT_EQ(psx_audio_out_stats(nullptr, &target, nullptr, nullptr, &corr, &legacy, nullptr), 1);
  EXPECT_EQ(legacy, 1);
  EXPECT_EQ(target, 0.0);
  EXPECT_EQ(corr, 0.0);
  wait_for(kFrames / 2 + 4 * kDeviceFrames);
  audio_output_close();
  std::vector<s16> disk = read_all(path);
  size_t lead = 0;  // whole blocks of silence while the device was paused
  while (lead + 2 * kDeviceFrames <= disk.size() &&
         std::all_of(disk.begin() + (long)lead, disk.begin() + (long)(lead + 2 * kDeviceFrames),
                     [](s16 s) { return s == 0; }))
    lead += 2 * kDeviceFrames;
  ASSERT_GE(disk.size(), lead + render.size());
  for (size_t i = 0; i < render.size(); ++i) ASSERT_EQ(disk[lead + i], render[i]) << "sample " << i;
}

// The ring steers towards the fill the choices give; one not above 0 is the
// default 180 ms.
TEST_F(DiskDriver, TheRingSteersTowardsTheChosenFill) {
  const struct { double chosen, target; } cases[] = {{90.0, 90.0}, {500.0, 500.0}, {0.0, 180.0}, {-5.0, 180.0}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.chosen);
    AudioChoices choices;
    choices.target_ms = k.chosen;
    ASSERT_EQ(audio_output_open(&choices), 0);
    double target = -1;
    ASSERT_EQ(psx_audio_out_stats(nullptr, &target, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(target, k.target);
    audio_output_close();
  }
}

namespace {

/* Rises of the left channel from below -2,000 to above 2,000 (a sixth of
   the tone's level, above the converters' ringing where it stops): their
   count and the frames from the first to the last. */
struct Crossings {
  int count = 0;
  size_t first = 0, last = 0;
};

Crossings left_crossings(const std::vector<s16> &disk) {
  Crossings c;
  bool below = false;
  for (size_t n = 0; 2 * n < disk.size(); ++n) {
    const s16 v = disk[2 * n];
    if (v > 2000 && below) {
      if (!c.count++) c.first = n;
      c.last = n;
    }
    if (v > 2000 || v < -2000) below = v < 0;
  }
  return c;
}

/* The file's frames once the tone has played out: sound, then two device
   blocks of silence (a guard, not a timing). */
bool played_out(const std::string &path) {
  const std::vector<s16> disk = read_all(path);
  size_t end = disk.size();
  while (end && disk[end - 1] == 0) --end;
  return end && disk.size() - end >= 4 * kDeviceFrames;
}

}  // namespace

// At another device rate both paths convert the SPU's 44,100 Hz: t seconds
// of the 441 Hz tone are 441 t cycles whatever the rate, each R / 441
// device frames long (72.6 at 32,000 Hz, 108.8 at 48,000 Hz, 100 if the
// frames were played unconverted). The ring waits for its 180 ms before it
// plays, so it gets 250 ms of tone; the legacy queue takes at most 200 ms
// and its converter holds some frames back until more come, so it gets
// 125 ms of tone and 35 ms of silence behind.
TEST_F(DiskDriver, AnotherSampleRateKeepsThePitchAndTheLength) {
  const struct {
    int rate;
    const char *legacy;
    int frames, tone, cycles;
  } cases[] = {{32000, "0", kFrames, kFrames, 110},
               {48000, "0", kFrames, kFrames, 110},
               {32000, "1", 7056, kFrames / 2, 55},
               {48000, "1", 7056, kFrames / 2, 55}};
  for (const auto &k : cases) {
    SCOPED_TRACE(std::to_string(k.rate) + (k.legacy[0] == '1' ? " legacy" : " pull"));
    std::remove(path.c_str());
    AudioChoices choices;
    choices.frequency = k.rate;
    setenv("MORVATHEN_AUDIO_LEGACY", k.legacy, 1);
    psx_host_options_set(nullptr);
    spu_tone_into_machine_ring(k.frames, k.tone);
    const int opened = audio_output_open(&choices);
    unsetenv("MORVATHEN_AUDIO_LEGACY");
    psx_host_options_set(nullptr);
    ASSERT_EQ(opened, 0);
    int rate = 0;
    ASSERT_EQ(psx_audio_out_stats(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &rate), 1);
    EXPECT_EQ(rate, k.rate);
    for (int i = 0; i < 6000 && !played_out(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    audio_output_close();
    const Crossings c = left_crossings(read_all(path));
    EXPECT_NEAR(c.count, k.cycles, 1);
    ASSERT_GT(c.count, 1);
    const double period = double(c.last - c.first) / (c.count - 1);
    EXPECT_NEAR(period, k.rate / 441.0, k.rate / 441.0 * 0.01);
  }
}
