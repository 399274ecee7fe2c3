// The agreed watermark's bootstrap and heal over a snapshot ring and a digest
// agreement, with the default interval of 16: which tick it moves to, whether
// it is advertised, and that a forced floor is no follower frontier.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>

#include "net/vosk_hash_confirm.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_agreed.h"
#include "netplay/psx_netplay_rb_follow.h"
#include "netplay/psx_netplay_rb_state.h"

namespace {

struct Agreed : ::testing::Test {
  void SetUp() override {
    unsetenv("PSX_NET_SNAP_INTERVAL");
    ASSERT_EQ(psx_netplay_rb_snap_begin(1, 2), 1);
    psx_rb_agreed_reset();
  }
  void TearDown() override { psx_netplay_rb_snap_end(); }
  static void hold(std::initializer_list<uint32_t> ticks) {
    for (uint32_t t : ticks) {
      auto *b = static_cast<uint8_t *>(std::malloc(4));
      ASSERT_EQ(zib_snap_ring_store(g_rb.ring, t, b, 4), 1);
    }
  }
  // Both seats' digests of `from`..`to`, agreeing.
  void agree(uint32_t from, uint32_t to) {
    for (uint32_t t = from; t <= to; t++) {
      vosk_hc_note_local(&hc, t, t * 3);
      vosk_hc_note_peer(&hc, t, t * 3);
    }
  }
  static void set_agreed(uint32_t through) {
    g_rb.agreed_valid = 1;
    g_rb.agreed_forced = 0;
    g_rb.agreed_through = g_rb.agreed_span_low = through;
  }
  VoskHashConfirm hc{};
};

TEST_F(Agreed, NoRingNoAgreementOrNoSnapshotDoesNothing) {
  EXPECT_EQ(rb_agreed_heal(&hc), PSX_RB_AGREED_KEPT);  // ring empty
  hold({16, 32});
  EXPECT_EQ(rb_agreed_heal(nullptr), PSX_RB_AGREED_KEPT);
  EXPECT_FALSE(g_rb.agreed_valid);
}

TEST_F(Agreed, BootstrapForcesTheNewestIntervalSnapshotWithoutAdvertising) {
  hold({0, 16, 32, 33, 34, 35});
  EXPECT_EQ(rb_agreed_heal(&hc), PSX_RB_AGREED_FORCED);  // no digest agrees yet
  EXPECT_TRUE(g_rb.agreed_valid);
  EXPECT_TRUE(g_rb.agreed_forced);
  EXPECT_EQ(g_rb.agreed_through, 32u);
  EXPECT_EQ(g_rb.agreed_span_low, 32u);
  EXPECT_EQ(psx_rb_agreed_advertised(nullptr), 0u);
  // Held at its tick: nothing more to do.
  EXPECT_EQ(rb_agreed_heal(&hc), PSX_RB_AGREED_KEPT);
  EXPECT_EQ(g_rb.agreed_through, 32u);
}

TEST_F(Agreed, BootstrapLeavesAConfirmedAgreementInsideTheRingToTheLiveAdvance) {
  hold({0, 16, 32, 33});
  agree(0, 20);
  EXPECT_EQ(rb_agreed_heal(&hc), PSX_RB_AGREED_KEPT);
  EXPECT_FALSE(g_rb.agreed_valid);
}

TEST_F(Agreed, AHeldWatermarkStays) {
  hold({16, 32, 48});
  agree(0, 47);
  for (uint32_t through : {16u, 20u, 60u}) {  // at the oldest, between snapshots, past the newest
    set_agreed(through);
    EXPECT_EQ(rb_agreed_heal(&hc), PSX_RB_AGREED_KEPT) << through;
    EXPECT_EQ(g_rb.agreed_through, through);
  }
  EXPECT_EQ(psx_rb_agreed_advertised(nullptr), 0u);
}

// Worked values: ring 48, 64, 70..75 (oldest 48); watermark 0 aged out.
struct AgedOut : Agreed {
  void SetUp() override {
    Agreed::SetUp();
    hold({48, 64, 70, 71, 72, 73, 74, 75});
    set_agreed(0);
  }
};

TEST_F(AgedOut, HealsToTheNewestConfirmedIntervalSnapshotAndAdvertisesIt) {
  agree(0, 71);  // H = 71: 64 is the newest interval tick at or below it
  EXPECT_EQ(rb_agreed_heal(&hc), PSX_RB_AGREED_HEALED);
  EXPECT_EQ(g_rb.agreed_through, 64u);
  EXPECT_EQ(g_rb.agreed_span_low, 64u);
  EXPECT_FALSE(g_rb.agreed_forced);
  uint32_t last = 0;
  EXPECT_EQ(psx_rb_agreed_advertised(&last), 1u);
  EXPECT_EQ(last, 64u);
}

TEST_F(AgedOut, HealsToTheOldestWhenOnlyItIsConfirmed) {
  agree(0, 50);
  EXPECT_EQ(rb_agreed_heal(&hc), PSX_RB_AGREED_HEALED);
  EXPECT_EQ(g_rb.agreed_through, 48u);
}

TEST_F(AgedOut, WithoutAConfirmedSnapshotIsForcedToTheNewestIntervalOneUnadvertised) {
  agree(0, 40);  // H below the oldest snapshot
  EXPECT_EQ(rb_agreed_heal(&hc), PSX_RB_AGREED_FORCED);
  EXPECT_EQ(g_rb.agreed_through, 64u);
  EXPECT_TRUE(g_rb.agreed_forced);
  EXPECT_EQ(psx_rb_agreed_advertised(nullptr), 0u);
}

TEST_F(AgedOut, AStaleGapOfTheAgreementIsSkippedFirst) {
  agree(0, 60);
  agree(66, 70);  // 61..65 never arrived; later ticks agree
  EXPECT_EQ(vosk_hc_resolved_through(&hc), 60u);
  EXPECT_EQ(rb_agreed_heal(&hc), PSX_RB_AGREED_HEALED);
  EXPECT_EQ(vosk_hc_resolved_through(&hc), 70u);
  EXPECT_EQ(g_rb.agreed_through, 64u);
}

TEST_F(Agreed, TheForcedRaiseTakesAnyHeldTickWithIntervalOneAndNeverLowers) {
  hold({40, 41, 43});
  EXPECT_EQ(raise_agreed_to_newest_interval_snap(40, 43, 1, "HEAL-FORCE", 0), 1);
  EXPECT_EQ(g_rb.agreed_through, 43u);
  EXPECT_EQ(raise_agreed_to_newest_interval_snap(40, 43, 1, "HEAL-FORCE", 0), 0);
  set_agreed(50);
  EXPECT_EQ(raise_agreed_to_newest_interval_snap(40, 43, 1, "HEAL-FORCE", 0), 0);
  EXPECT_EQ(g_rb.agreed_through, 50u);
  EXPECT_EQ(raise_agreed_to_newest_interval_snap(40, 43, 16, "HEAL-FORCE", 0), 0);  // no interval tick held
}

TEST_F(Agreed, AForcedFloorIsNoFollowerFrontier) {
  hold({0, 16, 32});
  ASSERT_EQ(rb_agreed_heal(&hc), PSX_RB_AGREED_FORCED);
  const PsxRbFollowFrontierView v = psx_rb_follow_view(0);
  EXPECT_FALSE(v.agreed_valid);
  EXPECT_EQ(psx_rb_follow_nack_frontier(&v), 0u);
  EXPECT_EQ(psx_rb_follow_load_frontier(&v), 0u);
}

}  // namespace
