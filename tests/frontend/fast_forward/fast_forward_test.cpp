// Manual fast forward decisions over sequences of frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/fast_forward.h"
#include "frontend/host_osd.h"

namespace {

// What one step decided: whether fast forward ran, how long to wait and whether to show the frame.
struct Frame {
  int active;
  double wait_ms;
  int present;
};

// Steps through one held flag per frame. The frame counter lives in the module and carries over
// between calls, so a test resets it first.
std::vector<Frame> run(const std::vector<int> &held, int m, double period) {
  std::vector<Frame> out;
  for (int h : held) {
    Frame f{};
    f.active = fast_forward_step(h, m, period, &f.wait_ms, &f.present);
    out.push_back(f);
  }
  return out;
}

}  // namespace

// The wait is the period divided by the multiplier, 16 / 5 = 3.2 ms for example, and the largest
// multiplier does not wait at all. In these cases one frame in two is shown up to 4x, and one in
// four from 5x on.
TEST(FastForward, PacingAndPresentsPerMultiplier) {
  const struct {
    int m;
    double wait;
    int divisor;
  } cases[] = {{2, 8.0, 2}, {4, 4.0, 2}, {5, 3.2, 4}, {16, 1.0, 4}, {FAST_FORWARD_MAX, 0.0, 4}};
  for (const auto &c : cases) {
    fast_forward_reset();
    // The latch is a global of its own; left on by another test it would run fast forward without
    // a key held.
    g_manual_turbo_latched = 0;
    const std::vector<Frame> frames = run(std::vector<int>(8, 1), c.m, 16.0);
    for (size_t i = 0; i < frames.size(); i++) {
      EXPECT_EQ(frames[i].active, 1);
      EXPECT_DOUBLE_EQ(frames[i].wait_ms, c.wait) << "m " << c.m;
      // The counter moves first: frames D, 2D, ... are shown.
      EXPECT_EQ(frames[i].present, (i + 1) % size_t(c.divisor) == 0) << "m " << c.m << " frame " << i;
    }
    EXPECT_EQ(psx_presentation_fast_forward(), 1);
  }
}

// At 4x one frame in two is shown. The first held frame counts 1 and is hidden, and the released
// frame is shown and clears the counter. The next held frame therefore counts 1 again and is
// hidden; had the counter gone on, it would count 2 and be shown.
TEST(FastForward, ReleasingRestoresNormalFramesAndCounter) {
  fast_forward_reset();
  g_manual_turbo_latched = 0;
  const std::vector<Frame> f = run({1, 0, 1, 1}, 4, 16.0);
  EXPECT_EQ(f[0].present, 0);
  EXPECT_EQ(f[1].active, 0);
  EXPECT_EQ(f[1].present, 1);
  EXPECT_DOUBLE_EQ(f[1].wait_ms, 0.0);  // normal pacing is the caller's
  EXPECT_EQ(psx_presentation_fast_forward(), 1);
  EXPECT_EQ(f[2].present, 0);  // counter started again
  EXPECT_EQ(f[3].present, 1);
}

TEST(FastForward, LatchRunsWithoutHoldingAndNoPeriodMeansNoWait) {
  fast_forward_reset();
  g_manual_turbo_latched = 0;
  fast_forward_toggle_flip();
  EXPECT_EQ(g_manual_turbo_latched, 1);
  // Nothing is held here, so the latch alone makes these frames fast. A period of 0 leaves nothing
  // to divide and gives no wait.
  const std::vector<Frame> f = run({0, 0}, 3, 0.0);
  EXPECT_EQ(f[0].active, 1);
  EXPECT_DOUBLE_EQ(f[0].wait_ms, 0.0);
  EXPECT_EQ(f[1].present, 1);
  fast_forward_toggle_flip();
  EXPECT_EQ(g_manual_turbo_latched, 0);
  // With the latch flipped back and nothing held, the step is normal again.
  EXPECT_EQ(run({0}, 3, 16.0)[0].active, 0);
  EXPECT_EQ(psx_presentation_fast_forward(), 0);
}

TEST(FastForward, GamepadToggleFlipsOnEachPressOnly) {
  g_manual_turbo_latched = 0;
  // Starts from a released button. The toggle remembers the last state, and a press left over from
  // elsewhere would swallow the first one below.
  fast_forward_pad_toggle(0);
  // Held for three frames, released, pressed again.
  const int down[] = {1, 1, 1, 0, 1, 0, 0};
  const int flipped[] = {1, 0, 0, 0, 1, 0, 0};
  const int latched[] = {1, 1, 1, 1, 0, 0, 0};
  // A flip needs a change from up to down: frame 0 latches, frames 1 and 2 only hold, and the
  // press at frame 4 unlatches.
  for (size_t i = 0; i < sizeof down / sizeof down[0]; ++i) {
    EXPECT_EQ(fast_forward_pad_toggle(down[i]), flipped[i]) << "frame " << i;
    EXPECT_EQ(g_manual_turbo_latched, latched[i]) << "frame " << i;
  }
}

// Held means keys together with focus, or the gamepad by itself: {1, 0, 1} is held through the pad
// although the window has no focus.
TEST(FastForward, TurboKeysNeedTheWindowFocusTheGamepadDoesNot) {
  const struct {
    int keys, focused, pad, held;
  } cases[] = {{1, 1, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}, {1, 0, 1, 1}, {0, 0, 0, 0}};
  for (const auto &c : cases)
    EXPECT_EQ(fast_forward_held(c.keys, c.focused, c.pad), c.held) << c.keys << c.focused << c.pad;
  // Unfocused Turbo keys leave a frame normal; the latch still runs fast.
  g_manual_turbo_latched = 0;
  fast_forward_reset();
  double wait = -1;
  int present = 0;
  EXPECT_EQ(fast_forward_step(fast_forward_held(1, 0, 0), 4, 16.0, &wait, &present), 0);
  EXPECT_EQ(psx_presentation_fast_forward(), 0);
  g_manual_turbo_latched = 1;
  EXPECT_EQ(fast_forward_step(fast_forward_held(1, 0, 0), 4, 16.0, &wait, &present), 1);
  // Clears the latch so that it does not reach the tests that follow.
  g_manual_turbo_latched = 0;
  fast_forward_reset();
}

namespace {

// Milliseconds shown to the on-screen display, moved by hand so that no real time has to pass.
uint32_t s_clock_ms;
uint32_t fake_clock() {
  return s_clock_ms;
}

}  // namespace

/* Held or latched, fast forward keeps its mark on screen however long it
   runs; the mark goes soon after it ends. */
TEST(FastForward, TheMarkStaysWhileFastForwardRuns) {
  for (const int latched : {0, 1}) {
    SCOPED_TRACE(latched ? "latched" : "held");
    s_clock_ms = 1000;
    host_osd_set_clock(fake_clock);
    host_osd_reset();
    fast_forward_reset();
    g_manual_turbo_latched = latched;
    double wait = 0;
    int present = 0;
    for (int i = 0; i < 40; i++) {
      // The held flag is the opposite of the latch, so each pass checks one way of running on its
      // own.
      fast_forward_step(!latched, 4, 16.0, &wait, &present);
      s_clock_ms += 100;  // four seconds in all
      uint32_t *px = nullptr;
      // Checked after every 100 ms step: a mark that was set once and not renewed could expire
      // within the four seconds.
      ASSERT_EQ(host_osd_image(&px, nullptr, nullptr), 1) << "frame " << i;
    }
    g_manual_turbo_latched = 0;
    fast_forward_step(0, 4, 16.0, &wait, &present);
    s_clock_ms += 1000;
    EXPECT_EQ(host_osd_image(nullptr, nullptr, nullptr), 0);
  }
  host_osd_reset();
  // Detaches the fake clock, which would stand still for any later test.
  host_osd_set_clock(nullptr);
}
