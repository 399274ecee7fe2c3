// Abort classes and their cooldowns, the plans for a peer's refusal (with
// the wire-hole guard) and a peer's abort, and the seal rows of a followed
// episode with their holes and stash, as tables of worked cases.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "netplay/psx_netplay_rb_abort.h"
#include "netplay/psx_netplay_rb_seal.h"

namespace {

// Checks the abort, cooldown and seal-row rules by feeding worked cases to functions that keep
// their state in plain structs, without a session or a socket. An abort updates a streak and
// yields a plan, whose cooldown then blocks rewinds until a given tick. Refusals and peer aborts
// look up snapshots, and refusals also inputs, through callbacks into a small fake world. Where a
// table shares one streak, the rows are a sequence and their order is part of the case. The seal
// tests follow rows from opening through holes to completion, and early blocks through the stash.
TEST(RbAbort, EveryClassHasItsCooldown) {
  // Each pair is a class and its cooldown in ticks. Classes above 3 get the same 24 as class 1, so
  // an unknown number from a peer still has a defined cooldown.
  const uint32_t expect[][2] = {{0, 0}, {1, 24}, {2, 48}, {3, 90}, {4, 24}, {5, 24}, {255, 24}};
  for (const auto &row : expect) EXPECT_EQ(psx_rb_abort_cooldown_ticks(row[0]), row[1]) << "class " << row[0];
}

TEST(RbAbort, ALocalAbortTakesItsClassFromItsCauseAndTheStreak) {
  // The inputs are why, cap and realign; the rest is the expected plan. A realign_out of 0 means
  // that no realignment takes place.
  struct Step {
    const char *what;
    int why;
    uint32_t cap, realign;
    uint32_t cls, cooldown, realign_out;
    int storm;
  } const steps[] = {
      {"first baseline disagreement", PSX_RB_ABORT_BASELINE, 100, 96, 1, 24, 96, 0},
      {"a second one at once", PSX_RB_ABORT_BASELINE, 100, 96, 2, 48, 96, 0},
      {"a third under the same cap", PSX_RB_ABORT_BASELINE, 100, 96, 2, 48, 96, 0},
      {"a fourth under the same cap: unrecoverable", PSX_RB_ABORT_BASELINE, 100, 96, 2, 600, 0, 1},
      {"a post disagreement resets the streak", PSX_RB_ABORT_POST, 0, 120, 0, 0, 120, 0},
      {"a baseline at a new fork starts over", PSX_RB_ABORT_BASELINE, 140, 136, 1, 24, 136, 0},
      {"a re-simulation disagreement right after", PSX_RB_ABORT_RESIM, 140, 136, 2, 48, 136, 0},
      {"any other cause", PSX_RB_ABORT_OTHER, 0, 150, 1, 24, 150, 0},
      {"no snapshot to realign to", PSX_RB_ABORT_OTHER, 0, 0, 3, 90, 0, 0},
      {"a post without a realignment tick", PSX_RB_ABORT_POST, 0, 0, 3, 90, 0, 0},
  };
  // One streak runs through all the rows, so reordering them changes the results. The second
  // baseline row gets class 2 only because the first has already counted.
  PsxRbAbortStreak streak{};
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    const PsxRbAbortPlan p = psx_rb_abort_plan(&streak, s.why, s.cap, s.realign);
    EXPECT_EQ(p.cls, s.cls);
    EXPECT_EQ(p.cooldown, s.cooldown);
    EXPECT_EQ(p.realign, s.realign_out);
    EXPECT_EQ(p.fork_storm, s.storm);
  }
}

// Runs of aborts, each a table of (kind, fork cap after the abort's own
// lowering, realignment tick) with the fork tick and repeats they leave and
// whether the last one is a storm.
TEST(RbAbort, AForkStormCountsBaselineDisagreementsAtTheForkCap) {
  struct Abort {
    int why;
    uint32_t cap, realign;
  };
  // The repeats are counted per fork tick, which is the cap or, where the cap is 0, the
  // realignment tick. In the falling-cap run each new cap restarts the count, so five aborts end
  // at 76 with a count of 1.
  struct Run {
    const char *what;
    std::vector<Abort> aborts;
    uint32_t fork_tick, repeats;
    int storm;
  } const runs[] = {
      {"four under one cap, each realigning elsewhere: a storm at the cap",
       {{PSX_RB_ABORT_BASELINE, 100, 96}, {PSX_RB_ABORT_BASELINE, 100, 88}, {PSX_RB_ABORT_BASELINE, 100, 80},
        {PSX_RB_ABORT_BASELINE, 100, 72}},
       100, 4, 1},
      {"three under one cap are not yet one",
       {{PSX_RB_ABORT_BASELINE, 100, 96}, {PSX_RB_ABORT_BASELINE, 100, 96}, {PSX_RB_ABORT_BASELINE, 100, 96}},
       100, 3, 0},
      {"one realignment tick under a cap that keeps falling: never a storm",
       {{PSX_RB_ABORT_BASELINE, 100, 64}, {PSX_RB_ABORT_BASELINE, 96, 64}, {PSX_RB_ABORT_BASELINE, 90, 64},
        {PSX_RB_ABORT_BASELINE, 84, 64}, {PSX_RB_ABORT_BASELINE, 76, 64}},
       76, 1, 0},
      {"a new cap restarts the count, the old one's repeats are gone",
       {{PSX_RB_ABORT_BASELINE, 100, 96}, {PSX_RB_ABORT_BASELINE, 100, 96}, {PSX_RB_ABORT_BASELINE, 100, 96},
        {PSX_RB_ABORT_BASELINE, 90, 80}, {PSX_RB_ABORT_BASELINE, 90, 80}},
       90, 2, 0},
      {"without a cap the realignment tick is the fork tick",
       {{PSX_RB_ABORT_BASELINE, 0, 120}, {PSX_RB_ABORT_BASELINE, 0, 120}, {PSX_RB_ABORT_BASELINE, 0, 120},
        {PSX_RB_ABORT_BASELINE, 0, 120}},
       120, 4, 1},
      {"other aborts while the cap stands keep the count",
       {{PSX_RB_ABORT_BASELINE, 100, 96}, {PSX_RB_ABORT_POST, 100, 96}, {PSX_RB_ABORT_BASELINE, 100, 96},
        {PSX_RB_ABORT_RESIM, 100, 96}, {PSX_RB_ABORT_OTHER, 100, 0}, {PSX_RB_ABORT_BASELINE, 100, 96},
        {PSX_RB_ABORT_BASELINE, 100, 96}},
       100, 4, 1},
      {"another abort without a cap clears the count",
       {{PSX_RB_ABORT_BASELINE, 0, 120}, {PSX_RB_ABORT_BASELINE, 0, 120}, {PSX_RB_ABORT_BASELINE, 0, 120},
        {PSX_RB_ABORT_POST, 0, 120}, {PSX_RB_ABORT_BASELINE, 0, 120}},
       120, 1, 0},
  };
  for (const Run &r : runs) {
    SCOPED_TRACE(r.what);
    // A new streak for each run keeps counts from carrying over. Only the plan of the last abort
    // is kept, so the storm column speaks for that one alone.
    PsxRbAbortStreak streak{};
    PsxRbAbortPlan p{};
    for (const Abort &a : r.aborts) p = psx_rb_abort_plan(&streak, a.why, a.cap, a.realign);
    EXPECT_EQ(streak.fork_tick, r.fork_tick);
    EXPECT_EQ(streak.fork_repeats, r.repeats);
    EXPECT_EQ(p.fork_storm, r.storm);
  }
}

TEST(RbAbort, AForkStormKeepsLiveForSixHundredTicksAndLeavesTheMismatchStreak) {
  PsxRbAbortStreak streak{};
  // Three aborts bring the count to just below the storm. The fourth declares it and leaves the
  // mismatch streak at 3, whereas the fork's own count goes on, to 5 after the fifth abort.
  for (int i = 0; i < 3; i++) psx_rb_abort_plan(&streak, PSX_RB_ABORT_BASELINE, 100, 96);
  EXPECT_EQ(streak.mismatch, 3u);
  const PsxRbAbortPlan p = psx_rb_abort_plan(&streak, PSX_RB_ABORT_BASELINE, 100, 96);
  ASSERT_TRUE(p.fork_storm);
  EXPECT_EQ(p.cls, 2u);
  EXPECT_EQ(p.realign, 0u);  // no realignment: the machine stays live
  EXPECT_EQ(p.cooldown, PSX_RB_FORK_STORM_COOLDOWN);
  EXPECT_EQ(streak.mismatch, 3u);
  // Declared at live tick 500: no local rewind until tick 1100.
  PsxRbCooldown c{};
  // The cooldown ends at the live tick plus its length, 500 + 600 = 1100. That end is exclusive:
  // 1099 is still held and 1100 is free.
  psx_rb_cooldown_apply(&c, 500, p.cooldown, "DESYNC fork storm");
  EXPECT_EQ(c.until, 1100u);
  EXPECT_TRUE(c.sweep);
  EXPECT_TRUE(psx_rb_cooldown_active(&c, 501));
  EXPECT_TRUE(psx_rb_cooldown_active(&c, 1099));
  EXPECT_FALSE(psx_rb_cooldown_active(&c, 1100));
  // A fifth disagreement at the same fork stays a storm.
  EXPECT_TRUE(psx_rb_abort_plan(&streak, PSX_RB_ABORT_BASELINE, 100, 96).fork_storm);
  EXPECT_EQ(streak.fork_repeats, 5u);
}

TEST(RbAbort, TheCooldownHoldsRewindsUntilItsTickAndNeverShrinks) {
  PsxRbCooldown c{};
  EXPECT_FALSE(psx_rb_cooldown_active(&c, 100));
  psx_rb_cooldown_apply(&c, 100, 48, "class 2");
  EXPECT_EQ(c.until, 148u);
  EXPECT_TRUE(c.sweep);
  psx_rb_cooldown_apply(&c, 110, 24, "class 1 later");  // 134 < 148: stays
  EXPECT_EQ(c.until, 148u);
  EXPECT_TRUE(psx_rb_cooldown_active(&c, 147));
  EXPECT_FALSE(psx_rb_cooldown_active(&c, 148));
  // A zero cooldown is the exception to never shrinking. It clears both the end tick and the sweep
  // flag at once, although 28 ticks were still left.
  psx_rb_cooldown_apply(&c, 120, 0, "class 0");
  EXPECT_EQ(c.until, 0u);
  EXPECT_FALSE(c.sweep);
  EXPECT_FALSE(psx_rb_cooldown_active(&c, 120));
}

TEST(RbAbort, APeersAbortCountsIntoTheStreakAndSetsItsClassesCooldown) {
  // The columns ours and honoured say whether the abort belongs to our episode and, when idle,
  // whether it is followed. A cooldown of -1 means leave it as it is, which differs from 0, the
  // value that clears it.
  struct Step {
    const char *what;
    uint32_t cls;
    int ours, honoured;
    int32_t cooldown;
    uint32_t streak;
  } const steps[] = {
      {"class 0 of our episode clears", 0, 1, 0, 0, 0},
      {"class 2 after class 0 leaves the streak at 2", 2, 1, 0, 48, 2},
      {"class 1 counts on", 1, 1, 0, 24, 3},
      {"class 5 sets 24", 5, 1, 0, 24, 4},
      {"idle, honoured class 3 does not count", 3, 0, 1, 90, 4},
      {"idle, honoured class 0 clears", 0, 0, 1, 0, 0},
      {"idle, declined class 1 changes nothing", 1, 0, 0, -1, 0},
      {"idle, declined class 2 sets its cooldown", 2, 0, 0, 48, 0},
      {"idle, declined class 3 sets its cooldown", 3, 0, 0, 90, 0},
  };
  // The rows share this streak. Class 0 sets it to 0, class 2 then lifts it straight to 2, and
  // classes 1 and 5 add one each to reach 4. While idle, an honoured class 3 leaves it there and
  // an honoured class 0 empties it.
  PsxRbAbortStreak streak{};
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(psx_rb_peer_abort_cooldown(&streak, s.cls, s.ours, s.honoured), s.cooldown);
    EXPECT_EQ(streak.mismatch, s.streak);
  }
}

// Snapshots and the other seat's wire inputs of one case.
struct World {
  std::set<uint32_t> snaps;
  std::set<uint32_t> missing_inputs;
};

int snap_has(uint32_t tick, void *ctx) {
  return static_cast<World *>(ctx)->snaps.count(tick) ? 1 : 0;
}
int input_has(uint32_t tick, void *ctx) {
  return static_cast<World *>(ctx)->missing_inputs.count(tick) ? 0 : 1;
}

TEST(RbAbort, ARefusalRealignsWhereTheSnapshotsAndTheWireAllow) {
  // With the frontier behind the load, demote is the newest snapshot at or below the frontier, so
  // 90 gives 88. A frontier of 0 uses the tick before the load, 99, which gives 96. When no
  // snapshot is that old, as with frontier 40, demote stays at 40 and the plan is to keep live.
  struct Case {
    const char *what;
    uint32_t load, frontier, live;
    World world;
    bool ring;
    int path;
    uint32_t demote, cls, realign_wire, realign;
    int32_t cooldown;
    // A gap counts as a hole only when inputs follow it. Ticks 92 to 98 missing with 99 present is
    // one, and realignment moves past it to 100; 108 to 110 missing with live at 110 is just the
    // tip not yet received.
    int hole;
  } const cases[] = {
      {"the peer's frontier reaches the load: it is ahead", 100, 112, 130, {{96, 104, 112, 120}, {}}, true,
       PSX_RB_NACK_PEER_AHEAD, 112, 1, 0, 112, 0, 0},
      {"behind, a clean wire: realign to the demote tick", 100, 90, 105, {{88, 96}, {}}, true,
       PSX_RB_NACK_REALIGN, 88, 0, 88, 88, 0, 0},
      {"no frontier: the tick before the load, lowered to a snapshot", 100, 0, 105, {{96}, {}}, true,
       PSX_RB_NACK_REALIGN, 96, 0, 96, 96, 0, 0},
      {"a closed hole after the demote tick: realign at its end", 100, 90, 110,
       {{88, 96, 100, 104}, {92, 93, 94, 95, 96, 97, 98}}, true, PSX_RB_NACK_REALIGN, 88, 0, 100, 100, 0, 1},
      {"a closed hole after every snapshot: the newest", 100, 90, 110, {{88}, {92, 93, 94}}, true,
       PSX_RB_NACK_REALIGN, 88, 0, 88, 88, 0, 1},
      {"inputs missing only at the tip are no hole", 100, 90, 110, {{88, 96}, {108, 109, 110}}, true,
       PSX_RB_NACK_REALIGN, 88, 0, 88, 88, 0, 0},
      {"far behind live: realign to the demote tick too", 100, 90, 140, {{88, 96}, {}}, true, PSX_RB_NACK_REALIGN, 88,
       0, 88, 88, 0, 0},
      {"live not yet past the load: realign too", 100, 90, 100, {{88, 96}, {}}, true, PSX_RB_NACK_REALIGN, 88, 0, 88,
       88, 0, 0},
      {"a NACK past the ring: keep live, cooldown 24", 100, 40, 105, {{88, 96}, {}}, true, PSX_RB_NACK_KEEP, 40,
       1, 0, 0, 24, 0},
      {"no ring at all", 100, 90, 105, {{}, {}}, false, PSX_RB_NACK_KEEP, 90, 1, 0, 0, 24, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The callbacks take a non-const context pointer, so the const row is copied. The copy has to
    // outlive the plan call, since the view holds its address.
    World w = c.world;
    // The newest snapshot is passed as 0 for an empty set, because reading through rbegin of an
    // empty set is undefined. A null snapshot callback stands for having no ring.
    PsxRbNackView v{c.load, c.frontier, c.live, c.ring ? snap_has : nullptr,
                    w.snaps.empty() ? 0u : *w.snaps.rbegin(), input_has, &w};
    const PsxRbNackPlan p = psx_rb_nack_plan(&v);
    EXPECT_EQ(p.path, c.path);
    EXPECT_EQ(p.demote, c.demote);
    EXPECT_EQ(p.cls, c.cls);
    EXPECT_EQ(p.realign_wire, c.realign_wire);
    EXPECT_EQ(p.realign, c.realign);
    EXPECT_EQ(p.cooldown, c.cooldown);
    EXPECT_EQ(p.hole, c.hole);
    // A realignment never lands inside the hole.
    if (p.hole && p.realign && p.realign >= p.hole_lo) {
      EXPECT_GT(p.realign, p.hole_hi);
    }
  }
}

TEST(RbAbort, APeersAbortIsHonouredAtTheNewestSnapshotBelowItsTick) {
  World w{{80, 96, 104}, {}};
  // From tick 100 the result is 96, as 104 is above it. If the abort was not applied, live also
  // has to be clearly ahead of that snapshot: 120 realigns, while 97, one tick past 96, gives 0.
  struct Case {
    const char *what;
    uint32_t tick;
    int applied;
    uint32_t live, expect;
  } const cases[] = {
      {"loaded: the newest snapshot at or below", 100, 1, 101, 96},
      {"not loaded, live well ahead", 100, 0, 120, 96},
      {"not loaded, live only one ahead of the snapshot", 100, 0, 97, 0},
      {"no realignment tick", 0, 1, 120, 0},
      {"no snapshot below", 70, 1, 120, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(psx_rb_peer_abort_realign(c.tick, c.applied, c.live, snap_has, &w), c.expect);
  }
  // Without a snapshot callback there is nothing to realign to, so the answer is 0 even for a tick
  // that succeeded above.
  EXPECT_EQ(psx_rb_peer_abort_realign(100, 1, 120, nullptr, nullptr), 0u);
}

TEST(RbSeal, AHoleInTheSealRowsIsFoundAndFilledByARepeat) {
  PsxRbSeals s{};
  psx_rb_seals_open(&s, 17, 100, 150);  // rows 0..49: ticks 101..150
  // The arguments are the first row and a count, so these two calls cover rows 0 to 23 and rows 48
  // and 49. What is left is the hole from 24 to 47, reported with both ends included.
  psx_rb_seals_note(&s, 0, 24);
  psx_rb_seals_note(&s, 48, 2);
  uint32_t lo = 0, hi = 0;
  EXPECT_FALSE(psx_rb_seals_complete(&s, &lo, &hi));
  EXPECT_EQ(lo, 24u);
  EXPECT_EQ(hi, 47u);
  psx_rb_seals_note(&s, 24, 24);
  // Both result pointers may be null when only the yes or no answer is wanted.
  EXPECT_TRUE(psx_rb_seals_complete(&s, nullptr, nullptr));
  // An extension keeps the rows; its new ones are missing.
  psx_rb_seals_open(&s, 17, 100, 160);
  EXPECT_FALSE(psx_rb_seals_complete(&s, &lo, &hi));
  EXPECT_EQ(lo, 50u);
  EXPECT_EQ(hi, 59u);
  // A moved load tick forgets them.
  psx_rb_seals_open(&s, 17, 110, 160);
  // The new range from 110 to 160 again has 50 rows. Since a row number counts from the load tick,
  // the old marks would now stand for other ticks, and all of 0 to 49 is missing.
  EXPECT_FALSE(psx_rb_seals_complete(&s, &lo, &hi));
  EXPECT_EQ(lo, 0u);
  EXPECT_EQ(hi, 49u);
}

TEST(RbSeal, EarlyRowsAreStashedInEightSlotsAndHandedOverForTheirEpoch) {
  PsxRbSeals s{};
  for (uint32_t i = 0; i < 9; i++) {
    PsxRbSealBlock b{};
    // Blocks 0 to 4 belong to epoch 25 and blocks 5 to 8 to epoch 33. The ninth finds all eight
    // slots taken and goes into slot 7, so block 7, with first row 168, is lost.
    b.epoch = i < 5 ? 25 : 33;
    b.base = 100;
    b.target = 200;
    b.first = i * 24;
    b.count = 24;
    EXPECT_EQ(psx_rb_seals_stash(&s, &b), i < 8 ? i : 7u);
  }
  std::set<uint32_t> firsts;
  // The lambda captures nothing, so it converts to a plain function pointer, and the result set
  // travels through the context argument instead.
  psx_rb_seals_unstash(
      &s, 33,
      [](const PsxRbSealBlock *b, uint32_t, void *ctx) { static_cast<std::set<uint32_t> *>(ctx)->insert(b->first); },
      &firsts);
  // The ninth block replaced the eighth in slot 7.
  EXPECT_EQ(firsts, (std::set<uint32_t>{120, 144, 192}));
  // Every slot is empty afterwards, including those of epoch 25, whose blocks were dropped without
  // being handed over. Unstashing for one epoch therefore gives up the rows kept for the others.
  for (const PsxRbSealBlock &b : s.stash) EXPECT_FALSE(b.valid);
}

}  // namespace
