// Audio trace: tap counters, the event ring and the host pump counters.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "devices/audio_trace.h"
#include "spu_test_util.h"

namespace {

// Feeds known samples and events to the audio trace and compares its counters, event ring and tap
// rates with totals worked out by hand. The trace is global, so the fixture initialises it before
// each test and the expected totals count from zero. Most tests call the trace directly; the last
// one goes through the SPU to show that its register writes, CD pushes and rendering reach the
// trace.
class AudioTrace : public ::testing::Test {
 protected:
  void SetUp() override { audio_trace_init(); }
};

TEST_F(AudioTrace, SilentBlockCountsFramesOnly) {
  const s16 zeros[2 * 64] = {};
  audio_trace_pcm(0, zeros, 64);
  AudioTraceStats s;
  audio_trace_get_stats(&s);
  EXPECT_EQ(s.frames[0], 64u);
  EXPECT_EQ(s.nonsilent[0], 0u);
  EXPECT_EQ(s.loud[0], 0u);
  EXPECT_EQ(s.peaks[0], 0);
}

TEST_F(AudioTrace, MagnitudesCountNonSilentLoudAndPeak) {
  // Five stereo pairs, judged by the larger magnitude. (256, -256) is non-silent but not loud,
  // since loud starts above 256, and (5, 3) is only non-silent. The magnitude of -32768 doesn't
  // fit in s16, so the peak needs a wider type.
  const s16 frames[] = {0, 0, 256, -256, -257, 0, 0, -32768, 5, 3};
  audio_trace_pcm(2, frames, 5);
  EXPECT_EQ(audio_trace_tap_total(2), 5u);
  AudioTraceStats s;
  audio_trace_get_stats(&s);
  EXPECT_EQ(s.nonsilent[2], 4u);
  EXPECT_EQ(s.loud[2], 2u);  // 257 and 32768
  EXPECT_EQ(s.peaks[2], 32768);
  audio_trace_pcm(4, frames, 5);  // no such tap
  audio_trace_pcm(1, nullptr, 5);
  audio_trace_pcm(1, frames, 0);
  EXPECT_EQ(audio_trace_tap_total(1), 0u);
  EXPECT_EQ(audio_trace_tap_total(4), 0u);
}

TEST_F(AudioTrace, TapTwoCountsEveryFrameFedFromTwoThreads) {
  // The remaining values are zero, so one frame in ten is audible: 2 threads * 100000 calls * 10
  // frames give 2000000 frames and 200000 non-silent ones. A lost concurrent update would lower
  // these totals.
  const s16 frames[2 * 10] = {300, 0};
  auto feed = [&] {
    for (int i = 0; i < 100000; ++i) audio_trace_pcm(2, frames, 10);
  };
  std::thread a(feed), b(feed);
  a.join();
  b.join();
  AudioTraceStats s;
  audio_trace_get_stats(&s);
  EXPECT_EQ(s.frames[2], 2000000u);
  EXPECT_EQ(s.nonsilent[2], 200000u);
  EXPECT_EQ(s.loud[2], 200000u);
  EXPECT_EQ(s.peaks[2], 300);
}

TEST_F(AudioTrace, RingKeepsTheNewestEventsOldestFirst) {
  for (int i = 0; i < 600000; ++i) audio_trace_event(AUDIO_TRACE_XA_DELIVERY, i, -i);
  std::vector<AudioTraceEvent> out(1000000);
  // The ring holds 524288 events, so the oldest one left is 600000 - 524288 = 75712. A smaller
  // request returns the newest events, still oldest first: three start at 599997.
  ASSERT_EQ(audio_trace_events_get(out.data(), 1000000), 524288u);
  EXPECT_EQ(out[0].sequence, 75712u);
  EXPECT_EQ(out[0].value, 75712);
  EXPECT_EQ(out[0].level, -75712);
  EXPECT_EQ(out[524287].sequence, 599999u);
  EXPECT_EQ(audio_trace_events_total(), 600000u);
  EXPECT_EQ(audio_trace_events_get(out.data(), 3), 3u);
  EXPECT_EQ(out[0].sequence, 599997u);
  EXPECT_EQ(audio_trace_events_get(nullptr, 3), 0u);
  EXPECT_EQ(audio_trace_events_get(out.data(), 0), 0u);
}

TEST_F(AudioTrace, PumpEventsKeepTheirCounters) {
  AudioTraceStats s;
  audio_trace_get_stats(&s);
  EXPECT_EQ(s.queue_lowater, 0);  // never set
  audio_trace_note_frame(42);
  // The order 500, 200, 800 moves each water mark after the first sample. The low mark must take
  // 500 first; a plain minimum against the initial 0 would stay at 0.
  audio_trace_event(AUDIO_TRACE_PUMP_RENDER, 735, 500);
  audio_trace_event(AUDIO_TRACE_PUMP_RENDER, 735, 200);
  audio_trace_event(AUDIO_TRACE_PUMP_RENDER, 735, 800);
  audio_trace_event(AUDIO_TRACE_PUMP_SKIP, 4096, 0);
  audio_trace_event(AUDIO_TRACE_UNDERRUN, 128, 1);
  audio_trace_event(AUDIO_TRACE_MUTE, 10, 2);
  audio_trace_event(AUDIO_TRACE_UNMUTE, 10, 0);
  audio_trace_event(AUDIO_TRACE_UNMUTE, 10, 0);
  audio_trace_get_stats(&s);
  EXPECT_EQ(s.pump_calls, 3u);
  EXPECT_EQ(s.queue_hiwater, 800);
  EXPECT_EQ(s.queue_lowater, 200);
  EXPECT_EQ(s.pump_skips, 1u);
  EXPECT_EQ(s.underruns, 1u);
  EXPECT_EQ(s.mute_events, 1u);
  EXPECT_EQ(s.unmute_events, 2u);
  EXPECT_EQ(s.event_head, 8u);
  AudioTraceEvent e;
  ASSERT_EQ(audio_trace_events_get(&e, 1), 1u);
  EXPECT_EQ(e.frame, 42);
  EXPECT_EQ(e.type, AUDIO_TRACE_UNMUTE);
}

TEST_F(AudioTrace, TapRatesDefaultTo44100) {
  EXPECT_EQ(audio_trace_tap_rate(2), 44100);
  audio_trace_set_tap_rate(2, 48000);
  audio_trace_set_tap_rate(2, 0);
  audio_trace_set_tap_rate(7, 22050);
  EXPECT_EQ(audio_trace_tap_rate(2), 48000);
  EXPECT_EQ(audio_trace_tap_rate(7), 44100);
  // Puts the default back, so a later test can't inherit 48000 from this one.
  audio_trace_set_tap_rate(2, 44100);
  EXPECT_EQ(audio_trace_dump_wav(0, "x.wav"), -1);
}

TEST_F(AudioTrace, SpuRegisterWritesAndCdPushesAreEvents) {
  spu_test::fresh_spu();
  spu_write(spu_test::kSpucnt, 0x8000);
  AudioTraceEvent e;
  // Asking for one event returns the newest, so whatever fresh_spu logged earlier doesn't matter.
  ASSERT_EQ(audio_trace_events_get(&e, 1), 1u);
  EXPECT_EQ(e.type, AUDIO_TRACE_SPU_WRITE);
  EXPECT_EQ((u32)e.value, spu_test::kSpucnt);
  EXPECT_EQ(e.level, 0x8000);
  const s16 cd[6] = {1, 2, 3, 4, 5, 6};
  spu_cd_audio_push(cd, 3);
  ASSERT_EQ(audio_trace_events_get(&e, 1), 1u);
  EXPECT_EQ(e.type, AUDIO_TRACE_CD_PUSH);
  EXPECT_EQ(e.level, 3);
  EXPECT_EQ(audio_trace_tap_total(1), 3u);
  spu_test::run(10);
  ASSERT_EQ(audio_trace_events_get(&e, 1), 1u);
  EXPECT_EQ(e.tap0_frames, 0u);  // stamped before the render
  EXPECT_EQ(audio_trace_tap_total(0), 10u);
  EXPECT_EQ(audio_trace_tap_total(3), 10u);
}

}  // namespace
