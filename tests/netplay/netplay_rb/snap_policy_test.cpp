// The rollback snapshot policy with its default spacing (interval 16, dense
// window 8): which frame ends it keeps, and which dense snapshots it frees.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_state.h"

namespace {

// Drives the save side of the rollback loop without a machine: each tick asks the policy for a
// snapshot and, if one is wanted, stores a 64-byte image in the ring. The tests then ask which
// ticks the ring still holds. Policy and tests share g_rb, so episode, movie and pin states are
// set by writing its fields. The ring must be open before the first request.
struct SnapPolicy : ::testing::Test {
  void SetUp() override {
    unsetenv("PSX_NET_SNAP_INTERVAL");
    unsetenv("PSX_NET_SNAP_DENSE");
    ASSERT_EQ(psx_netplay_rb_snap_begin(1, 2), 1);
    ASSERT_EQ(psx_netplay_rb_snap_interval(), 16u);
    ASSERT_EQ(psx_netplay_rb_snap_dense(), 8u);
  }
  void TearDown() override { psx_netplay_rb_snap_end(); }
  /* The frame end of `tick`: the request, then the save it asked for (a
     small stand-in image). True when a save was asked for. */
  bool frame(uint32_t tick) {
    // A flag left from an earlier tick would make a refused request look like a save.
    g_rb.pending_save_valid = 0;
    psx_netplay_rb_request_snap(tick);
    uint32_t t = 0;
    if (!psx_netplay_rb_pending_save(&t)) return false;
    EXPECT_EQ(t, tick);
    auto *buf = static_cast<uint8_t *>(std::malloc(64));
    std::memset(buf, int(tick), 64);
    EXPECT_EQ(zib_snap_ring_store(g_rb.ring, tick, buf, 64), 1);
    g_rb.pending_save_valid = 0;
    return true;
  }
};

TEST_F(SnapPolicy, LivePlayKeepsTheIntervalGridAndTheLastEightTicks) {
  for (uint32_t t = 1; t <= 40; t++) EXPECT_TRUE(frame(t)) << t;
  for (uint32_t t = 1; t <= 40; t++) {
    // 16 and 32 lie on the grid and 33 to 40 are the last eight ticks: 10 snapshots, 640 bytes at
    // 64 each.
    const bool kept = t == 16 || t == 32 || t >= 33;
    EXPECT_EQ(psx_netplay_rb_snap_has(t), kept) << t;
  }
  EXPECT_EQ(psx_netplay_rb_snap_count(), 10);
  EXPECT_EQ(psx_netplay_rb_snap_resident_bytes(), 640u);
}

TEST_F(SnapPolicy, TheNinthDensePushFreesTheOldestUnlessItIsProtected) {
  struct Case {
    const char *what;
    void (*protect)();
    bool kept;
  } cases[] = {
      {"nothing", [] {}, false},
      {"pinned key frame", [] { g_rb.pinned_kf_valid = 1, g_rb.pinned_kf_tick = 1; }, true},
      {"agreed span",
       [] { g_rb.agreed_valid = 1, g_rb.agreed_span_low = 1, g_rb.agreed_through = 2; }, true},
  };
  for (const Case &c : cases) {
    psx_netplay_rb_snap_end();
    ASSERT_EQ(psx_netplay_rb_snap_begin(1, 2), 1);
    for (uint32_t t = 1; t <= 8; t++) frame(t);
    EXPECT_TRUE(psx_netplay_rb_snap_has(1)) << c.what;
    c.protect();
    frame(9);
    EXPECT_EQ(psx_netplay_rb_snap_has(1), c.kept) << c.what;
    EXPECT_TRUE(psx_netplay_rb_snap_has(2)) << c.what;
    // A protected tick 1 stays in the ring but still leaves the window, so the count is 8 in every
    // case.
    EXPECT_EQ(g_rb.dense_count, 8u) << c.what;
  }
}

TEST_F(SnapPolicy, AnEpisodeSavesEveryReplayedTickButNeverItsLoadTick) {
  for (uint32_t t = 1; t <= 20; t++) frame(t);
  g_rb.phase = RB_REPLAY;
  // Tick 16 is on the grid, so only its being the load tick explains the refusal.
  g_rb.load_tick = 16;
  EXPECT_FALSE(frame(16));
  const uint32_t dense_before = g_rb.dense_count;
  for (uint32_t t = 17; t <= 20; t++) EXPECT_TRUE(frame(t)) << t;
  EXPECT_EQ(g_rb.dense_count, dense_before);  // replayed ticks stay out of the dense window
  g_rb.phase = RB_LIVE;
  g_rb.auth_snap_through = 20;
  EXPECT_FALSE(frame(20));  // saved while re-simulating
  EXPECT_TRUE(frame(21));
}

TEST_F(SnapPolicy, MovieMediaSavesEveryIntervalTickAndRaisesTheMovieMark) {
  g_rb.media_active = 1;
  g_rb.media_interval = 2;
  EXPECT_FALSE(frame(5));
  EXPECT_TRUE(frame(6));
  EXPECT_EQ(g_rb.fmv_dense_through, 6u);
  g_rb.media_active = 0;
  g_rb.media_aftermath = 1;
  // Tick 7 is no multiple of 2, yet it is saved: in the aftermath the media interval does not hold
  // it back.
  EXPECT_TRUE(frame(7));
  EXPECT_EQ(g_rb.fmv_dense_through, 7u);
  EXPECT_EQ(g_rb.dense_count, 0u);
}

TEST_F(SnapPolicy, APinnedKeyFrameTickIsNotSavedAgain) {
  g_rb.pinned_kf_valid = 1;
  g_rb.pinned_kf_tick = 32;
  // 32 and 48 are both multiples of 16, so the pin alone makes the difference.
  EXPECT_FALSE(frame(32));
  EXPECT_TRUE(frame(48));
}

TEST(SnapResume, ExceptionVectorsAndRamAtBootAreNeverResumeAddresses) {
  CPUState cpu{};
  cpu.pc = 0;
  // A result of 0 means there is no address to resume from.
  EXPECT_EQ(pick_snap_resume_pc(&cpu, 0x80000080u, 5), 0u);
  EXPECT_EQ(pick_snap_resume_pc(&cpu, 0xBFC00180u, 5), 0u);
  EXPECT_EQ(pick_snap_resume_pc(&cpu, 0x80000048u, 5), 0u);
  EXPECT_EQ(pick_snap_resume_pc(nullptr, 0x80010000u, 5), 0u);
}

}  // namespace
