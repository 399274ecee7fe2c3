// The agreed watermark's heal and first live advance over a snapshot ring
// and a digest agreement, with the default interval of 16: which tick it
// moves to, whether it is advertised, and that it never takes a tick no
// digest proved.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "net/vosk_hash_confirm.h"
#include "net/vosk_session.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_agreed.h"
#include "netplay/psx_netplay_rb_episode.h"
#include "netplay/psx_netplay_rb_state.h"
#include "netplay/psx_netplay_state.h"

namespace {

// Drives the watermark code through the process-wide g_rb and g_np state rather than an object of
// its own. The fixture opens a ring and clears the advertising record before each test, because
// hold() stores into g_rb.ring. The heal tests pass in the fixture's own digest record, while the
// live advance takes no arguments and is fed through g_np.hash_confirm. Results are read back from
// g_rb and from the advertisement count and last tick, so values left in these globals can reach a
// later test.
struct Agreed : ::testing::Test {
  void SetUp() override {
    // Cleared before the ring is begun, so that a value from the caller's environment cannot shift
    // the 16-tick spacing the expected ticks are worked out from.
    unsetenv("PSX_NET_SNAP_INTERVAL");
    ASSERT_EQ(psx_netplay_rb_snap_begin(1, 2), 1);
    psx_rb_agreed_reset();
  }
  void TearDown() override { psx_netplay_rb_snap_end(); }
  static void hold(std::initializer_list<uint32_t> ticks) {
    for (uint32_t t : ticks) {
      auto *b = static_cast<uint8_t *>(std::malloc(4));
      // A failed ASSERT here leaves hold() alone, not the calling test. The block is handed to the
      // ring and not freed here; its bytes stay unset because these tests look at ticks, not
      // contents.
      ASSERT_EQ(zib_snap_ring_store(g_rb.ring, t, b, 4), 1);
    }
  }
  // Both seats' digests of `from`..`to`, agreeing.
  void agree(uint32_t from, uint32_t to) {
    for (uint32_t t = from; t <= to; t++) {
      // The digest value is arbitrary: a tick agrees because both seats note the same one.
      vosk_hc_note_local(&hc, t, t * 3);
      vosk_hc_note_peer(&hc, t, t * 3);
    }
  }
  static void set_agreed(uint32_t through) {
    // Writes the fields directly, so the setup itself counts no advertisement.
    g_rb.agreed_valid = 1;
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

TEST_F(Agreed, WithoutAnAgreementNoWatermarkIsSet) {
  hold({0, 16, 32, 33, 34, 35});
  EXPECT_EQ(rb_agreed_heal(&hc), PSX_RB_AGREED_KEPT);  // no digest agrees yet
  EXPECT_FALSE(g_rb.agreed_valid);
  agree(0, 10);  // below every interval snapshot but 0
  EXPECT_EQ(rb_agreed_heal(&hc), PSX_RB_AGREED_KEPT);
  EXPECT_FALSE(g_rb.agreed_valid);
  EXPECT_EQ(psx_rb_agreed_advertised(nullptr), 0u);
}

TEST_F(Agreed, BootstrapLeavesAConfirmedAgreementInsideTheRingToTheLiveAdvance) {
  hold({0, 16, 32, 33});
  agree(0, 20);
  // Digests through 20 do confirm snapshot 16, but 20 lies inside the ring (0..33) and there is no
  // watermark to repair. The same numbers make the live advance take 16 in the last test.
  EXPECT_EQ(rb_agreed_heal(&hc), PSX_RB_AGREED_KEPT);
  EXPECT_FALSE(g_rb.agreed_valid);
}

TEST_F(Agreed, AHeldWatermarkStays) {
  hold({16, 32, 48});
  agree(0, 47);
  for (uint32_t through : {16u, 20u, 60u}) {  // at the oldest, between snapshots, past the newest
    set_agreed(through);
    // Digests through 47 would allow 32, yet none of the three values moves: the heal acts on a
    // watermark below the oldest snapshot (16), and 20 needs no snapshot of its own to be kept.
    EXPECT_EQ(rb_agreed_heal(&hc), PSX_RB_AGREED_KEPT) << through;
    EXPECT_EQ(g_rb.agreed_through, through);
  }
  EXPECT_EQ(psx_rb_agreed_advertised(nullptr), 0u);
}

// Worked values: ring 48, 64, 70..75 (oldest 48); watermark 0 aged out.
struct AgedOut : Agreed {
  void SetUp() override {
    // The base comes first because hold() needs its ring.
    Agreed::SetUp();
    hold({48, 64, 70, 71, 72, 73, 74, 75});
    set_agreed(0);
  }
};

TEST_F(AgedOut, HealsToTheNewestConfirmedIntervalSnapshotAndAdvertisesIt) {
  agree(0, 71);  // H = 71: 64 is the newest interval tick at or below it
  EXPECT_EQ(rb_agreed_heal(&hc), PSX_RB_AGREED_HEALED);
  EXPECT_EQ(g_rb.agreed_through, 64u);
  // The span's low end moves along with the watermark, so after a heal the span is the single tick
  // 64. Ticks 70 and 71 are confirmed too, but are not multiples of 16.
  EXPECT_EQ(g_rb.agreed_span_low, 64u);
  uint32_t last = 0;
  EXPECT_EQ(psx_rb_agreed_advertised(&last), 1u);
  EXPECT_EQ(last, 64u);
}

TEST_F(AgedOut, HealsToTheOldestWhenOnlyItIsConfirmed) {
  agree(0, 50);
  EXPECT_EQ(rb_agreed_heal(&hc), PSX_RB_AGREED_HEALED);
  EXPECT_EQ(g_rb.agreed_through, 48u);
}

TEST_F(AgedOut, WithoutAConfirmedSnapshotItStaysBelowTheRingUnadvertised) {
  agree(0, 40);  // H below the oldest snapshot
  // With H = 40 even the oldest snapshot, 48, is unproven, so the heal prefers an aged watermark
  // to an unproven one.
  EXPECT_EQ(rb_agreed_heal(&hc), PSX_RB_AGREED_KEPT);
  EXPECT_TRUE(g_rb.agreed_valid);
  EXPECT_EQ(g_rb.agreed_through, 0u);
  EXPECT_EQ(psx_rb_agreed_advertised(nullptr), 0u);
}

TEST_F(AgedOut, AStaleGapOfTheAgreementIsSkippedFirst) {
  agree(0, 60);
  agree(66, 70);  // 61..65 never arrived; later ticks agree
  EXPECT_EQ(vosk_hc_resolved_through(&hc), 60u);
  // From H = 60 the heal could reach no further than 48. Moving the agreement past the gap first
  // gives H = 70, and 64 becomes the newest interval snapshot at or below it.
  EXPECT_EQ(rb_agreed_heal(&hc), PSX_RB_AGREED_HEALED);
  EXPECT_EQ(vosk_hc_resolved_through(&hc), 70u);
  EXPECT_EQ(g_rb.agreed_through, 64u);
}

TEST_F(Agreed, TheHeartbeatAdvertisesTheKeptTickAgainEvery100MsUntilThePeerHasIt) {
  const struct Row {
    const char *what;
    uint32_t kept;    // advertised at 1000 ms
    uint32_t peer;    // the peer's resolved tick
    uint64_t now_ms;  // when the heartbeat runs
    int again;
  } table[] = {
      {"nothing advertised", 0, 0, 5000, 0},
      {"the peer has the tick", 160, 160, 5000, 0},
      {"the peer is past it", 160, 170, 5000, 0},
      {"99 ms later", 160, 150, 1099, 0},
      {"100 ms later", 160, 150, 1100, 1},
      {"the time it went out lies ahead", 160, 150, 900, 1},
  };
  for (const Row &r : table) {
    SCOPED_TRACE(r.what);
    psx_rb_agreed_reset();
    if (r.kept) psx_rb_agreed_raise_advertised(r.kept, 1000);
    EXPECT_EQ(psx_rb_agreed_heartbeat(r.peer, r.now_ms), r.again);
    uint32_t last = 0;
    // Raising the kept tick does not count as advertising it, so the count is 1 just where the
    // heartbeat sent.
    EXPECT_EQ(psx_rb_agreed_advertised(&last), uint32_t(r.again));
    EXPECT_EQ(last, r.kept);
    if (!r.again) continue;
    // It went out at `now_ms`: the next one waits 100 ms from there.
    EXPECT_EQ(psx_rb_agreed_heartbeat(r.peer, r.now_ms + 99), 0);
    // The refused call at +99 must leave the send time alone; otherwise this call, 1 ms later,
    // would be refused too.
    EXPECT_EQ(psx_rb_agreed_heartbeat(r.peer, r.now_ms + 100), 1);
  }
}

TEST_F(Agreed, TheKeptTickOnlyRisesUntilAdvertisedAnewAndAResetForgetsIt) {
  psx_rb_agreed_raise_advertised(160, 1000);
  psx_rb_agreed_raise_advertised(150, 1000);
  uint32_t last = 0;
  EXPECT_EQ(psx_rb_agreed_advertised(&last), 0u);  // raised, not advertised
  EXPECT_EQ(last, 160u);
  advertise_agreed_resolved(144);  // an advertisement keeps its own tick
  EXPECT_EQ(psx_rb_agreed_advertised(&last), 1u);
  EXPECT_EQ(last, 144u);
  psx_rb_agreed_reset();
  EXPECT_EQ(psx_rb_agreed_advertised(&last), 0u);
  EXPECT_EQ(last, 0u);
  EXPECT_EQ(psx_rb_agreed_heartbeat(0, 5000), 0);
}

void no_input(uint32_t, VoskInputSlot *out, void *) {
  out->length = 0;
}
void no_publish(uint32_t, const VoskInputSlot *, uint32_t, void *) {}

TEST_F(Agreed, WithNoneYetTheLiveAdvanceTakesTheNewestConfirmedSnapshotDownToTheBootTick) {
  struct Row {
    const char *what;
    std::vector<uint32_t> ring;
    // Inclusive, so 0 still means that tick 0 agrees.
    uint32_t agreed_to;  // both seats' digests agree over 0 .. this
    int valid;
    uint32_t through;
    uint32_t adverts;
  } const table[] = {
      {"only the boot tick agrees", {0, 16, 32, 33}, 0, 1, 0, 0},  // tick 0 is not advertised
      {"an interval snapshot agrees", {0, 16, 32, 33}, 20, 1, 16, 1},
      {"the ring's oldest is the newest agreed one", {48, 64, 70}, 50, 1, 48, 1},
      {"the agreement below the ring", {48, 64}, 40, 0, 0, 0},
  };
  VoskSessionConfig cfg{};
  cfg.seats = 2;
  cfg.session_id = 0x71u;
  cfg.magic = VOSK_PROTO_MAGIC;
  VoskSessionCallbacks cb{no_input, no_publish, nullptr, nullptr, nullptr};
  VoskSession *s = vosk_session_create(&cfg, &cb);
  ASSERT_NE(s, nullptr);
  g_np.session = s;
  for (const Row &r : table) {
    SCOPED_TRACE(r.what);
    // Drops the previous ring first: its snapshots would otherwise stay and change which tick is
    // the oldest.
    psx_netplay_rb_snap_end();
    ASSERT_EQ(psx_netplay_rb_snap_begin(1, 2), 1);
    psx_rb_agreed_reset();
    g_rb.agreed_valid = 0;
    g_rb.agreed_through = g_rb.agreed_span_low = 0;
    for (uint32_t t : r.ring) hold({t});
    vosk_hc_reset(&g_np.hash_confirm);
    for (uint32_t t = 0; t <= r.agreed_to; t++) {
      vosk_hc_note_local(&g_np.hash_confirm, t, t * 5);
      vosk_hc_note_peer(&g_np.hash_confirm, t, t * 5);
    }
    advance_agreed_watermark_from_hc();
    EXPECT_EQ(g_rb.agreed_valid, r.valid);
    EXPECT_EQ(g_rb.agreed_through, r.through);
    EXPECT_EQ(g_rb.agreed_span_low, r.through);
    EXPECT_EQ(psx_rb_agreed_advertised(nullptr), r.adverts);
  }
  // g_np outlives the test, so the pointer is cleared before the session it refers to is
  // destroyed.
  g_np.session = nullptr;
  vosk_hc_reset(&g_np.hash_confirm);
  g_rb.agreed_valid = 0;
  vosk_session_destroy(s);
}

}  // namespace
