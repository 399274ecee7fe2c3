// Runtime performance accounting over a synthetic counter of 1000 ticks per
// second: the interval and window variables, the one benchmark line and the
// cadence log.
#include <gtest/gtest.h>

#include <string>

#include "frontend/runtime_perf.h"

namespace {

// The parser's contract: plain digits are clamped to 250 to 600000, so "100" gives 250 and
// "9999999" gives 600000. A sign, a unit, an empty text or a space on either side is refused.
TEST(RuntimePerf, IntervalVariable) {
  const struct {
    const char *text;
    int ok;
    uint32_t ms;
  } cases[] = {{"100", 1, 250},     {"250", 1, 250},   {"1000", 1, 1000}, {"600000", 1, 600000},
               {"9999999", 1, 600000}, {"5s", 0, 7},  {"", 0, 7},        {"-300", 0, 7},
               {" 300", 0, 7},      {"300 ", 0, 7}};
  for (const auto &c : cases) {
    // Preset to 7, which lies below the clamp's floor, so a refused text that still wrote its
    // output would show.
    uint32_t ms = 7;
    EXPECT_EQ(runtime_perf_parse_interval(c.text, &ms), c.ok) << c.text;
    EXPECT_EQ(ms, c.ms) << c.text;
  }
}

// Each refused text breaks one rule: a start of zero or below, an end not past the start, a
// missing side, or characters that are not digits. Only the accepted text has its outputs checked.
TEST(RuntimePerf, BenchWindowVariable) {
  const char *rejected[] = {"0:10", "10:10", "10:", "a:b", ":10", "10", "20:10", "5:6x", "", "-1:4"};
  for (const char *text : rejected) {
    uint64_t s = 0, e = 0;
    EXPECT_EQ(runtime_perf_parse_bench_window(text, &s, &e), 0) << text;
  }
  uint64_t s = 0, e = 0;
  ASSERT_EQ(runtime_perf_parse_bench_window("600:1200", &s, &e), 1);
  EXPECT_EQ(s, 600u);
  EXPECT_EQ(e, 1200u);
}

TEST(RuntimePerf, InvalidValuesAreIgnoredWithAMessage) {
  runtime_perf_reset();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // Both captures must already be running, since the refusals go to standard error and the enabled
  // line to standard output from this one call. The refused interval becomes 5000 ms, and the
  // refused window leaves no bench part in the line.
  runtime_perf_configure(1, "5s", "10:10", 1000);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "morvathen: ignoring invalid PSX_RUNTIME_PERF_DIAG_MS='5s'\n"
            "morvathen: ignoring invalid PSX_BENCH_WINDOW='10:10' (expected start:end, start >= 1, end > start)\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "morvathen: runtime perf diagnostics enabled: interval=5000 ms\n");
  EXPECT_EQ(runtime_perf_enabled(), 1);
  runtime_perf_reset();
}

TEST(RuntimePerf, OffLogsNothing) {
  runtime_perf_reset();
  testing::internal::CaptureStdout();
  // Both values are valid here, so the silence can come only from the first argument being 0.
  runtime_perf_configure(0, "250", "1:2", 1000);
  EXPECT_EQ(runtime_perf_enabled(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  runtime_perf_reset();
}

// Each frame: the VBlank at 16 ticks per frame, 4 ticks of host work of
// which 3 are a pacing wait; guest work is the other 12.
std::string run_frames(uint64_t frames) {
  // GoogleTest allows one standard output capture at a time, so a caller has to end its own before
  // calling this.
  testing::internal::CaptureStdout();
  for (uint64_t f = 1; f <= frames; f++) {
    // One tick is one millisecond at the tests' 1000 ticks per second. Frame 1 has its VBlank at
    // 16 and ends host work at 20; frame 2's VBlank at 32 leaves 12 ticks for the guest.
    const uint64_t now = f * 16;
    runtime_perf_vblank(now, f);
    runtime_perf_add_pacer(3);
    runtime_perf_host_work_end(now + 4);
  }
  return testing::internal::GetCapturedStdout();
}

size_t count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

TEST(RuntimePerf, OneBenchLineAtTheWindowEnd) {
  runtime_perf_reset();
  testing::internal::CaptureStdout();
  runtime_perf_configure(1, "600000", "600:1200", 1000);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "morvathen: runtime perf diagnostics enabled: interval=600000 ms, bench=600:1200\n");
  // The window covers 1200 - 600 = 600 frames: 600 * 16 = 9600 ms of wall time, 600 * 12 = 7200 of
  // guest work and 600 * 3 = 1800 of pacing. All 3000 frames take 48000 ms, well under the 600000
  // ms interval, so no cadence line mixes in.
  const std::string bench = run_frames(3000);
  EXPECT_EQ(bench,
            "[BENCH] window=600:1200 frames=600 wall_ms=9600.000 guest_work_ms=7200.000 pacer_ms=1800.000 "
            "autocapture_main_ms=0.000 provider_poll_ms=0.000 dirty_insns=+0 dirty_dispatches=+0 overlay_native=+0 "
            "overlay_interp=+0 overlay_loads=+0 overlay_invalidations=+0 overlay_unregistered=+0 overlay_stale=+0 "
            "overlay_revalidations=+0 capture_triggers=+0 capture_overlays=+0 capture_last_dispatch_delta=0\n");
  // Frame numbers and ticks start again from 1 and pass 600 to 1200 a second time, with no reset
  // between the runs.
  EXPECT_EQ(run_frames(3000), "") << "the window is measured once";
  runtime_perf_reset();
}

TEST(RuntimePerf, CadenceLogOncePerInterval) {
  runtime_perf_reset();
  testing::internal::CaptureStdout();
  runtime_perf_configure(1, "100", nullptr, 1000);  // clamped to 250 ms
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "morvathen: runtime perf diagnostics enabled: interval=250 ms\n");
  // Baseline at frame 1 (tick 16); the first line at frame 17 (256 ticks
  // later: 16 frames, 62.5 Hz), the next at frame 33.
  const std::string out = run_frames(40);
  // A third line would be due at frame 49, beyond the 40 that were run.
  EXPECT_EQ(count(out, "morvathen: runtime cadence: "), 2u) << out;
  // A reverse search from position 0 can match only at the start, so this checks a prefix and
  // leaves the rest of the line free.
  EXPECT_EQ(out.rfind("morvathen: runtime cadence: guest=62.50 Hz, spu=0.0 Hz, audio_fill=0.0 ms, underruns=+0, "
                      "overflows=+0, corr=+0.00000; GL upload=0.0 calls/s",
                      0),
            0u)
      << out;
  // 12 ticks of guest work and 3 of pacing per 16: 750 and 187.5 ms/s.
  EXPECT_NE(out.find("work guest=750.0 pacer=187.5 autocapture=0.0 provider_poll=0.0 ms/s"), std::string::npos) << out;
  runtime_perf_reset();
}

}  // namespace
