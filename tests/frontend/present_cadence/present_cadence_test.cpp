// Present cadence against a fake host: a clock the test moves, a window on
// a display of a chosen refresh rate and a guest whose video standard the
// test switches. Expected periods are 1000 / Hz worked by hand.
#include "frontend/present_cadence.h"

#include <gtest/gtest.h>

#include <vector>

#include "config/host_options.h"
#include "frontend/video_state.h"

namespace {

// What the host callbacks report and record. It sits at namespace scope so that lambdas without
// captures can reach it. A swap of -1 means that no interval was applied yet, which differs from
// 0, an applied "vsync off".
struct Fake {
  uint64_t now = 5000;
  int window = 1;
  int display = 0;
  double hz = 60.0;
  int swap = -1;       // last swap interval applied
  int applied = 0;     // applications
  int netplay = 0;
  uint32_t generation = 0;
  int pal = 0;
} f;

// The entries are matched by position with the members of CadenceHost. The rate callback ignores
// the display index it is given, so a test that moves the window to another display sets f.hz as
// well.
const CadenceHost kFake = {
    [] { return f.now; },
    [] { return f.window; },
    [] { return f.display; },
    [](int) { return f.hz; },
    [](int mode) {
      f.swap = mode;
      f.applied++;
    },
    [] { return f.netplay; },
    [] { return f.generation; },
    [] { return f.pal; },
};

class Cadence : public ::testing::Test {
 protected:
  // Also called by hand at the top of table rows, so it has to bring back the full starting state:
  // clock at 5000, NTSC guest, 60 Hz panel, no netplay.
  void SetUp() override {
    f = Fake{};
    present_cadence_set_host(&kFake);
    present_cadence_reset();
    host_driver_vsync_forget();
    // With trust asked, the WSL signs of the machine running the tests no longer count, so the
    // vsync expectations hold on any of them.
    PsxHostOptions trusted;  // this machine might be WSL
    psx_host_options_defaults(&trusted);
    trusted.trust_driver_vsync = 1;
    psx_host_options_set(&trusted);
  }
  void TearDown() override {
    psx_host_options_set(nullptr);
    host_driver_vsync_forget();
    present_cadence_set_host(nullptr);
  }
};

// The tolerance is two percent of the guest's rate, not of the panel's: 59.94 * 0.02 = 1.1988 Hz
// for NTSC and 50 * 0.02 = 1.0 Hz for PAL. On a match the frame period becomes the panel's own, so
// a PAL guest at 50.8 Hz runs at about 19.69 ms instead of 20.
TEST_F(Cadence, PanelWithinTwoPercentOfTheGuestOwnsTheCadence) {
  struct Case {
    int pal;
    double hz;
    bool match;
    double period;
  } cases[] = {
      {0, 60.0, true, 1000.0 / 60.0},                 // |60 - 59.94| = 0.06 <= 1.1988
      {0, 75.0, false, PSX_NTSC_FRAME_MS},            // no match: the guest period stays
      {1, 50.8, true, 1000.0 / 50.8},                 // 0.8 <= 1.0
      {1, 51.1, false, PSX_PAL_FRAME_MS},             // 1.1 > 1.0
      {0, 58.0, false, PSX_NTSC_FRAME_MS},            // 1.94 > 1.1988
  };
  for (const Case &c : cases) {
    SetUp();
    f.pal = c.pal;
    f.generation = 1;
    sync_guest_cadence_to_video_standard();
    // Set only after the sync, which can itself probe the panel at the default 60 Hz. The refresh
    // with 1, 1 then reads the row's rate although the clock has not moved.
    f.hz = c.hz;
    refresh_host_display_cadence(1, 1);
    EXPECT_DOUBLE_EQ(g_frame_period_ms, c.period) << c.hz;
    EXPECT_EQ(present_vsync_owns_cadence(), c.match ? 1 : 0) << c.hz;
    EXPECT_EQ(present_effective_swap_interval(), c.match ? 1 : 0) << c.hz;
    EXPECT_EQ(f.swap, c.match ? 1 : 0) << c.hz;
  }
}

// Starts from a matching panel with vsync on. Each condition is put back before the next is set,
// so each check shows that one condition alone is enough to take the cadence away.
TEST_F(Cadence, NothingElseMayOwnTheCadenceForVsyncToOwnIt) {
  refresh_host_display_cadence(1, 1);
  ASSERT_EQ(present_vsync_owns_cadence(), 1);
  g_video.vsync = 0;
  EXPECT_EQ(present_vsync_owns_cadence(), 0);
  g_video.vsync = 1;
  g_present_vsync_disabled = 1;
  EXPECT_EQ(present_vsync_owns_cadence(), 0);
  g_present_vsync_disabled = 0;
  g_frame_interpolation = 1;
  EXPECT_EQ(present_vsync_owns_cadence(), 0);
  g_frame_interpolation = 0;
  f.netplay = 1;
  EXPECT_EQ(present_vsync_owns_cadence(), 0);
  EXPECT_EQ(present_effective_swap_interval(), 0);
  f.netplay = 0;
  g_netplay_vsync_forced_off = 1;
  EXPECT_EQ(present_effective_swap_interval(), 0);
  g_netplay_vsync_forced_off = 0;
  EXPECT_EQ(present_effective_swap_interval(), 1);
}

// The 2D renderer's slow-present guard: presents over 250 ms count while
// render vsync is on; from the third, vsync is switched off once that works.
TEST_F(Cadence, TheThirdSlowPresentSwitchesRenderVsyncOff) {
  // Static, so the lambda can use them without a capture. They outlive a row, hence the reset at
  // the top of the loop.
  static int calls, answer;
  const auto set_vsync = [](int on) {
    EXPECT_EQ(on, 0);
    ++calls;
    return answer;
  };
  struct Case {
    const char *name;
    std::vector<double> presents;
    int answer;
    int calls, disabled;
    // The limit is strict and the count need not be consecutive: 250.0 is not counted, while 251,
    // 300 and 400 reach three despite the fast presents between them. An answer of 0 means vsync
    // was switched off and ends the counting; with -1 the third and the fourth present both ask,
    // giving two calls and a count of 4.
    uint32_t counted;
  } cases[] = {
      {"fast presents", {16.7, 33.0, 250.0, 250.0, 250.0}, 0, 0, 0, 0},
      {"two slow ones", {300.0, 16.7, 900.0}, 0, 0, 0, 2},
      {"the third slow one", {251.0, 16.7, 300.0, 16.7, 400.0}, 0, 1, 1, 3},
      {"none counted once off", {300.0, 300.0, 300.0, 300.0, 300.0}, 0, 1, 1, 3},
      {"asked again while it fails", {300.0, 300.0, 300.0, 300.0}, -1, 2, 0, 4},
  };
  for (const Case &c : cases) {
    SetUp();
    calls = 0;
    answer = c.answer;
    for (double ms : c.presents) present_slow_guard_note(ms, set_vsync);
    EXPECT_EQ(calls, c.calls) << c.name;
    uint32_t counted = 0, disabled = 0;
    present_slow_guard_read(&counted, &disabled);
    EXPECT_EQ(counted, c.counted) << c.name;
    EXPECT_EQ(disabled, uint32_t(c.disabled)) << c.name;
    EXPECT_EQ(g_present_vsync_disabled, c.disabled) << c.name;
  }
  // Clears the failed attempts of the last row, so that three new slow presents are needed here.
  SetUp();
  refresh_host_display_cadence(1, 1);
  ASSERT_EQ(present_vsync_owns_cadence(), 1);
  answer = 0;
  for (int i = 0; i < 3; i++) present_slow_guard_note(300.0, set_vsync);
  EXPECT_EQ(present_vsync_owns_cadence(), 0);  // driver vsync no longer paces
}

TEST_F(Cadence, ProbesAreThrottledToOneASecondUnlessTheDisplayChanges) {
  refresh_host_display_cadence(1, 1);
  ASSERT_DOUBLE_EQ(g_host_refresh_hz, 60.0);
  f.hz = 75.0;
  // The first probe was at 5000, so this is 5999, one millisecond short; the next step to 6000 is
  // exactly a second and is enough.
  f.now += 999;
  refresh_host_display_cadence(0, 0);  // within the second: not probed
  EXPECT_DOUBLE_EQ(g_host_refresh_hz, 60.0);
  f.now += 1;
  refresh_host_display_cadence(0, 0);
  EXPECT_DOUBLE_EQ(g_host_refresh_hz, 75.0);
  EXPECT_DOUBLE_EQ(g_frame_period_ms, PSX_NTSC_FRAME_MS);
  f.display = 1;  // moved to another display: probed at once
  f.hz = 60.0;
  f.now += 10;
  refresh_host_display_cadence(0, 0);
  EXPECT_EQ(g_host_refresh_display_idx, 1);
  EXPECT_DOUBLE_EQ(g_frame_period_ms, 1000.0 / 60.0);
}

// The clock moves by two seconds each time, past the probe throttle, so only the size of the
// change decides. 60.05 is within 0.05 of the applied 60.0 and leaves even the stored rate alone;
// 60.2 is applied and stored.
TEST_F(Cadence, AWobbleOfAtMostAHundredthOfAHertzTimesFiveIsNotReapplied) {
  refresh_host_display_cadence(1, 1);
  const int applied = f.applied;
  f.hz = 60.05;
  f.now += 2000;
  refresh_host_display_cadence(0, 0);
  EXPECT_EQ(f.applied, applied);
  EXPECT_DOUBLE_EQ(g_host_refresh_hz, 60.0);
  f.hz = 60.2;
  f.now += 2000;
  refresh_host_display_cadence(0, 0);
  EXPECT_EQ(f.applied, applied + 1);
  EXPECT_DOUBLE_EQ(g_host_refresh_hz, 60.2);
}

// An unknown rate still applies a swap interval, namely 0, rather than leaving the earlier one in
// force.
TEST_F(Cadence, AnUnknownRefreshKeepsTheGuestPeriodAndVsyncOff) {
  f.hz = 0;
  refresh_host_display_cadence(1, 1);
  EXPECT_DOUBLE_EQ(g_host_refresh_hz, 0.0);
  EXPECT_DOUBLE_EQ(g_frame_period_ms, PSX_NTSC_FRAME_MS);
  EXPECT_EQ(present_vsync_owns_cadence(), 0);
  EXPECT_EQ(f.swap, 0);
  f.display = -1;  // the display cannot be read
  f.now += 5000;
  refresh_host_display_cadence(1, 0);
  EXPECT_EQ(g_host_refresh_display_idx, -1);
  EXPECT_DOUBLE_EQ(g_frame_period_ms, PSX_NTSC_FRAME_MS);
}

TEST_F(Cadence, WithoutAWindowNothingIsProbed) {
  f.window = 0;
  refresh_host_display_cadence(1, 1);
  // -2 is the index when no display was probed, distinct from the -1 of a display that cannot be
  // read.
  EXPECT_EQ(g_host_refresh_display_idx, -2);
  EXPECT_EQ(f.applied, 0);
}

// No refresh is called here: the sync does the probing itself.
TEST_F(Cadence, TheGuestStandardIsFollowedUnlessAModFixedTheRate) {
  f.pal = 1;
  f.generation = 1;
  sync_guest_cadence_to_video_standard();
  EXPECT_DOUBLE_EQ(g_guest_frame_period_ms, 20.0);
  EXPECT_DOUBLE_EQ(g_host_refresh_hz, 60.0);  // the window's panel was probed on the change
  EXPECT_DOUBLE_EQ(g_frame_period_ms, 20.0);  // 60 Hz does not match 50 Hz
  g_mod_native_vblank_rate = 1;
  f.pal = 0;
  f.generation = 2;
  sync_guest_cadence_to_video_standard();
  EXPECT_DOUBLE_EQ(g_guest_frame_period_ms, 20.0);
  // While this flag is set the guest period stays at 20 ms, so it must be cleared before the last
  // sync. The generation moves on as well, so that sync sees a change whatever the skipped one
  // recorded.
  g_mod_native_vblank_rate = 0;
  f.generation = 3;
  f.now += 500;  // within the probe's second: a change of standard probes all the same
  sync_guest_cadence_to_video_standard();
  EXPECT_DOUBLE_EQ(g_guest_frame_period_ms, PSX_NTSC_FRAME_MS);
  EXPECT_DOUBLE_EQ(g_frame_period_ms, 1000.0 / 60.0);  // NTSC on the 60 Hz panel
}

// Any one sign of WSL is enough, and "microsoft" is found in either case of its first letter.
// Asked-for trust overrides all three signs together, and a missing version text counts as no
// sign.
TEST(DriverVsyncTrust, WslIsDistrustedUnlessTrustIsAsked) {
  struct Case {
    int trust;
    const char *interop, *distro, *version;
    int unreliable;
  } cases[] = {
      {0, nullptr, nullptr, "Linux version 6.8.0-generic", 0},
      {0, "/run/WSL/1_interop", nullptr, "Linux version 6.8.0", 1},
      {0, nullptr, "Ubuntu", "Linux version 6.8.0", 1},
      {0, nullptr, nullptr, "Linux version 5.15.153.1-microsoft-standard-WSL2", 1},
      {0, nullptr, nullptr, "Linux version 4.4.0-19041-Microsoft", 1},
      {0, nullptr, nullptr, nullptr, 0},  // /proc/version unreadable
      {1, "/run/WSL/1_interop", "Ubuntu", "microsoft", 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(driver_vsync_unreliable_from(c.trust, c.interop, c.distro, c.version), c.unreliable)
        << (c.version ? c.version : "(none)");
}

}  // namespace
