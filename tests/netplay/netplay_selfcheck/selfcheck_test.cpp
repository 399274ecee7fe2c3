// The determinism self-check on the demo machine: re-simulating a window of
// frames from its snapshot reproduces every frame's digests, a requested
// fault shows as exactly one cold mismatch, and a device that reads host
// time is caught as a warm divergence.
#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "config/host_options.h"
#include "core/memory.h"
#include "core/psx_bios_backend.h"
#include "core/safe_point.h"
#include "devices/sio.h"
#include "machine/machine.h"
#include "netplay/psx_selfcheck.h"
#include "tests/snapshots/demo_boot.h"

namespace {

constexpr u32 kEntry = 0x80010000u;
constexpr u16 kLeft = 0x8000, kCross = 0x4000;
constexpr u32 kPlantedWord = 0x1F0000;  // a RAM word the demo leaves alone

std::function<void()> s_extra;

/* The player: a direction and a button now and then (never Start, so the
   scene runs on), noted for the check like any host pad write. */
u16 player_word(u64 frame) {
  u16 pressed = (frame / 8) % 3 == 0 ? kLeft : 0;
  if (frame % 13 < 2) pressed |= kCross;
  return u16(~pressed);
}

void frame_cb(void *) {
  if (!psx_selfcheck_replay_input()) {
    const u16 word = player_word(psx_machine_frame_count());
    sio_set_pad_state_slot(0, word);
    psx_selfcheck_note_pad(0, word, 0x80, 0x80, 0x80, 0x80, 0);
  }
  if (s_extra) s_extra();
  psx_selfcheck_finish_frame(0);
  psx_selfcheck_flush_load();
}

struct SelfcheckDemo : ::testing::Test {
  void start(const char *span, const char *fault) {
    setenv("PSX_RB_SELFCHECK", "1", 1);
    setenv("PSX_RB_SELFCHECK_INTERVAL", "120", 1);
    setenv("PSX_RB_SELFCHECK_SPAN", span, 1);
    setenv("PSX_RB_SELFCHECK_FAULT", fault, 1);
    setenv("PSX_RB_SELFCHECK_PRIME", "1", 1);
    psx_host_options_set(nullptr);
    ASSERT_NE(demoboot::boot_demo_machine(MORV_TEST_BIOS, MORV_TEST_DISC, frame_cb), nullptr);
    sio_set_pad_connected(0, 1);
    psx_selfcheck_init(psx_machine_cpu(), memory_get_bios_checksum(), kEntry);
    ASSERT_TRUE(psx_selfcheck_enabled());
  }
  void TearDown() override {
    psx_state_request_cancel();
    psx_selfcheck_shutdown();
    psx_machine_shutdown();
    s_extra = nullptr;
    for (const char *v : {"PSX_RB_SELFCHECK", "PSX_RB_SELFCHECK_INTERVAL", "PSX_RB_SELFCHECK_SPAN",
                          "PSX_RB_SELFCHECK_FAULT", "PSX_RB_SELFCHECK_PRIME"})
      unsetenv(v);
    psx_host_options_set(nullptr);
  }
  /* Runs until `windows` windows ended or the game reached `frames`. */
  PsxSelfcheckTotals run(u32 windows, u64 frames) {
    auto extra = s_extra;
    s_extra = [extra, windows, frames] {
      if (extra) extra();
      PsxSelfcheckTotals t;
      psx_selfcheck_totals(&t);
      if (t.windows_passed + t.windows_failed + t.windows_aborted >= windows || psx_machine_frame_count() > frames)
        psx_machine_stop();
    };
    psx_machine_run();
    PsxSelfcheckTotals t;
    psx_selfcheck_totals(&t);
    return t;
  }
};

TEST_F(SelfcheckDemo, EveryReplayedFrameOfTheDemoMatchesItsRecord) {
  start("120", "0");
  // The first window opens at frame 900, the second an interval after the
  // first closed: the run reaches past frame 1,200 of the game.
  const PsxSelfcheckTotals t = run(2, 1500);
  EXPECT_EQ(t.windows_aborted, 0u);
  EXPECT_EQ(t.windows_passed, 2u);
  EXPECT_EQ(t.windows_failed, 0u);
  EXPECT_EQ(t.frames_compared, 240u);
  EXPECT_EQ(t.warm_mismatches, 0u);
  EXPECT_EQ(t.cold_mismatches, 0u);
  EXPECT_EQ(t.restore_drifts, 0u);
  EXPECT_GT(psx_machine_frame_count(), 1200u);
}

TEST_F(SelfcheckDemo, ARequestedFaultIsOneColdMismatchAndTheWindowStillPasses) {
  start("8", "1");
  const PsxSelfcheckTotals t = run(1, 1200);
  EXPECT_EQ(t.windows_passed, 1u);
  EXPECT_EQ(t.cold_mismatches, 1u);
  EXPECT_EQ(t.warm_mismatches, 0u);
}

TEST_F(SelfcheckDemo, ADeviceThatReadsHostTimeIsCaught) {
  start("8", "0");
  s_extra = [] {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const u32 now = u32(ts.tv_nsec) ^ u32(ts.tv_sec);
    std::memcpy(g_psx_mem.ram + kPlantedWord, &now, 4);
  };
  const PsxSelfcheckTotals t = run(1, 1200);
  EXPECT_EQ(t.windows_failed, 1u);
  EXPECT_EQ(t.windows_passed, 0u);
  EXPECT_EQ(t.warm_mismatches, 8u);
}

}  // namespace
