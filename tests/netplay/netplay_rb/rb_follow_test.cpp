// The decisions on a peer's BEGIN as tables of worked cases: the tie-break
// of two episodes opened at once by seat and phase, zombie refusals, the
// one kept BEGIN, the refusal lines' suppression, the NACK's retransmission
// count and the frontiers and snapshot check a load tick must pass.
#include <gtest/gtest.h>

#include <string>

#include "netplay/psx_netplay_rb_follow.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Exercises the follow decisions as plain calls on values and small structs, with no session,
// socket or ring behind them. The tie-break, zombie, frontier and snapshot tests run independent
// table rows. The logging, stash and NACK tests instead carry one state struct through a sequence
// of calls, so the order of those calls is part of what they check. Log output is captured from
// stderr and compared as text, with this helper counting how often a line occurs.
int count_of(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

TEST(RbFollow, TwoEpisodesOpenedAtOnceAreSettledBySeatAndPhase) {
  struct Row {
    const char *what;
    uint32_t ours_seat, peer_seat;
    // 1 while the peer has not yet answered our BEGIN. It matters just for the higher seat, which
    // yields in that phase and goes on afterwards.
    int unanswered;
    int expect;
  } const table[] = {
      {"seat 1, unanswered, meets seat 0: yields", 1, 0, 1, PSX_RB_TIE_YIELD},
      {"seat 1, answered (re-simulating), meets seat 0: goes on", 1, 0, 0, PSX_RB_TIE_GO_ON},
      {"seat 0, unanswered, meets seat 1: wins", 0, 1, 1, PSX_RB_TIE_WIN},
      {"seat 0, answered, meets seat 1: wins in any phase", 0, 1, 0, PSX_RB_TIE_WIN},
      {"seat 2, unanswered, meets seat 1: yields", 2, 1, 1, PSX_RB_TIE_YIELD},
      {"seat 1 meets seat 2: wins", 1, 2, 1, PSX_RB_TIE_WIN},
  };
  for (const Row &r : table) {
    SCOPED_TRACE(r.what);
    // The peer gets the higher counter in every row, so a rule that compared whole epochs instead
    // of seats would fail. In the first row ours is 5 * 8 + 1 = 41 and the peer's 9 * 8 + 0 = 72,
    // and seat 0 still prevails.
    const uint32_t ours = psx_rb_epoch_make(5, r.ours_seat), peer = psx_rb_epoch_make(9, r.peer_seat);
    EXPECT_EQ(psx_rb_follow_tie_break(ours, peer, r.unanswered), r.expect);
  }
}

TEST(RbFollow, TheWinnersDropLineCountsRepeatsOfOnePair) {
  PsxRbTieBreakLog log{};
  // An epoch is the counter times 8 plus the seat: 24, 25 and 33 here, the numbers the log lines
  // show.
  const uint32_t ours = psx_rb_epoch_make(3, 0), peer = psx_rb_epoch_make(3, 1), next = psx_rb_epoch_make(4, 1);
  CaptureStderr();
  for (int i = 0; i < 5; i++) psx_rb_follow_log_win(&log, ours, peer);
  // The first of the five calls printed its line and the other four were counted. A new pair first
  // reports those 4 repeats, then prints its own line.
  psx_rb_follow_log_win(&log, ours, next);
  const std::string out = GetCapturedStderr();
  EXPECT_EQ(count_of(out, "morvathen: rb tie-break WIN our epoch=24 over peer epoch=25 (slot 0 beats 1) "
                          "\xE2\x80\x94 drop\n"),
            1);
  EXPECT_NE(out.find("morvathen: rb tie-break WIN (suppressed 4 repeats)\n"
                     "morvathen: rb tie-break WIN our epoch=24 over peer epoch=33 (slot 0 beats 1) \xE2\x80\x94 drop\n"),
            std::string::npos)
      << out;
}

TEST(RbFollow, AZombieEpochOrLoadIsRefused) {
  struct Row {
    const char *what;
    uint32_t epoch, load, last_commit;
    int agreed_valid;
    uint32_t agreed;
    const char *reason;  // nullptr: followed
  } const table[] = {
      {"the epoch last committed", 17, 150, 17, 0, 0, "already committed (zombie epoch)"},
      {"nothing committed yet", 17, 150, PSX_RB_NO_EPOCH, 0, 0, nullptr},
      {"loading below the agreed watermark", 25, 140, 17, 1, 144, "behind agreed tip=144 (zombie load)"},
      {"loading at the agreed watermark", 25, 144, 17, 1, 144, nullptr},
      {"a watermark that is not valid", 25, 140, 17, 0, 144, nullptr},
      {"the committed epoch comes first", 17, 140, 17, 1, 144, "already committed (zombie epoch)"},
  };
  for (const Row &r : table) {
    SCOPED_TRACE(r.what);
    char why[64] = "";
    // The epoch is compared first, which decides the reason when both tests would refuse. The load
    // must be strictly below a valid watermark: 140 is behind 144, while 144 itself passes.
    // PSX_RB_NO_EPOCH stands for no commit, so epoch 17 is then followed.
    const int z = psx_rb_follow_zombie(r.epoch, r.load, r.last_commit, r.agreed_valid, r.agreed, why, sizeof why);
    EXPECT_EQ(z, r.reason ? 1 : 0);
    if (r.reason) {
      EXPECT_STREQ(why, r.reason);
    }
  }
}

TEST(RbFollow, OneBeginIsKeptTheNewestWinsAndItIsTakenOnceIdle) {
  PsxRbBeginStash st{};
  const PsxRbSyncMsg a{17, 141, 140, 150, 0, PSX_RB_SYNC_BEGIN, 0, 1}, b{25, 161, 160, 170, 0, PSX_RB_SYNC_BEGIN, 0, 1};
  PsxRbSyncMsg out{};
  CaptureStderr();
  psx_rb_follow_stash(&st, &a);
  psx_rb_follow_stash(&st, &a);  // announced again
  // The overwrite prints no line, because the stash has been logged already and not yet taken.
  psx_rb_follow_stash(&st, &b);  // a newer one overwrites
  ASSERT_TRUE(psx_rb_follow_unstash(&st, PSX_RB_NO_EPOCH, &out));
  EXPECT_EQ(out.epoch, 25u);
  EXPECT_FALSE(psx_rb_follow_unstash(&st, PSX_RB_NO_EPOCH, &out));  // taken
  psx_rb_follow_stash(&st, &a);
  // The second argument is the last committed epoch. A kept BEGIN that matches it is discarded
  // rather than returned, and the stash is left empty.
  EXPECT_FALSE(psx_rb_follow_unstash(&st, 17, &out));  // committed meanwhile: dropped
  EXPECT_FALSE(st.valid);
  psx_rb_follow_stash(&st, &b);
  psx_rb_follow_stash_drop(&st, 17);  // another epoch stays
  EXPECT_TRUE(st.valid);
  psx_rb_follow_stash_drop(&st, 25);
  EXPECT_FALSE(st.valid);
  const std::string out_text = GetCapturedStderr();
  // Logged once until taken, then again for the next stash.
  EXPECT_EQ(count_of(out_text, "morvathen: rb BEGIN stashed "), 3) << out_text;
  // Epoch 17 is logged for its first stash and for the one after the unstash; the third line
  // belongs to epoch 25, stashed after the drop.
  EXPECT_EQ(count_of(out_text, "morvathen: rb BEGIN stashed epoch=17 load=140 target=150 (local episode still active "
                               "\xE2\x80\x94 apply when idle)\n"),
            2)
      << out_text;
  EXPECT_EQ(count_of(out_text, "morvathen: rb BEGIN unstash epoch=25 load=160 target=170\n"), 1) << out_text;
  // Neither the call on an empty stash nor the one that discarded epoch 17 prints an unstash line.
  EXPECT_EQ(count_of(out_text, "morvathen: rb BEGIN unstash "), 1) << out_text;
}

TEST(RbFollow, RepeatedRefusalsOfOneEpochAndLoadAreLoggedOncePer32) {
  PsxRbRefuseLog log{};
  CaptureStderr();
  EXPECT_EQ(psx_rb_follow_refuse_log(&log, 17, 140, "already committed (zombie epoch)"), 1);
  int newly = 0;
  for (int i = 0; i < 31; i++) newly += psx_rb_follow_refuse_log(&log, 17, 140, "already committed (zombie epoch)");
  EXPECT_EQ(newly, 0);
  const std::string quiet = GetCapturedStderr();
  EXPECT_EQ(count_of(quiet, "morvathen: rb follow REFUSED"), 1) << quiet;
  EXPECT_NE(quiet.find("morvathen: rb follow REFUSED epoch=17 load=140 \xE2\x80\x94 already committed (zombie epoch)\n"),
            std::string::npos);
  // A second capture starts with 31 repeats already counted in the log struct, so the next one
  // completes the 32.
  CaptureStderr();
  psx_rb_follow_refuse_log(&log, 17, 140, "already committed (zombie epoch)");  // the 32nd repeat
  for (int i = 0; i < 3; i++) psx_rb_follow_refuse_log(&log, 17, 140, "");
  // A new epoch and load first flushes the count of the old pair, 32 + 3 = 35, and then prints its
  // own refusal. The flush matters because those last three repeats had not been reported.
  EXPECT_EQ(psx_rb_follow_refuse_log(&log, 25, 160, "behind agreed tip=170 (zombie load)"), 1);
  // Returns 1 as a new refusal although it prints nothing. Epoch 25 had no repeats, so there is no
  // count to flush either.
  EXPECT_EQ(psx_rb_follow_refuse_log(&log, 33, 180, ""), 1);  // no reason: no line of its own
  const std::string out = GetCapturedStderr();
  EXPECT_EQ(out,
            "morvathen: rb follow REFUSED (+32 similar epoch=17 load=140) \xE2\x80\x94 already committed (zombie epoch)\n"
            "morvathen: rb follow REFUSED (+35 similar epoch=17 load=140)\n"
            "morvathen: rb follow REFUSED epoch=25 load=160 \xE2\x80\x94 behind agreed tip=170 (zombie load)\n");
}

TEST(RbFollow, APendingNackIsSentTwentyFourTimesInAll) {
  PsxRbFollowNack n{};
  ASSERT_TRUE(psx_rb_follow_nack_store(&n, 17, 141, 140, 150, 1));
  // Storing leaves the count at 0, so the sender of the first copy has to count it; otherwise one
  // copy too many would go out.
  n.sends = 1;  // the first copy went out with the refusal
  // Returning 0 for a refusal already pending keeps its count, so a peer repeating its BEGIN does
  // not restart the retransmissions.
  EXPECT_FALSE(psx_rb_follow_nack_store(&n, 17, 141, 140, 150, 1));  // the same one is pending
  uint32_t copies = 1;
  // Far more calls than copies: each call adds 1 while a copy is due and 0 once the limit is
  // reached.
  for (int call = 0; call < 100; call++) copies += uint32_t(psx_rb_follow_nack_due(&n));
  EXPECT_EQ(copies, PSX_RB_FOLLOW_NACK_SENDS);
  EXPECT_FALSE(n.pending);
  // Another refusal replaces it and starts over.
  EXPECT_TRUE(psx_rb_follow_nack_store(&n, 25, 161, 160, 170, 1));
  EXPECT_EQ(n.sends, 0u);
  EXPECT_TRUE(psx_rb_follow_nack_store(&n, 25, 161, 162, 170, 1));  // same epoch, another load
}

TEST(RbFollow, TheFrontiersReadTheWatermarkTheAgreementAndTheRing) {
  struct Row {
    const char *what;
    PsxRbFollowFrontierView v;
    uint32_t nack, load;
  } const table[] = {
      // agreed valid/through, hc confirmed/through, ring count/oldest, resolved
      {"nothing agreed", {0, 0, 0, 0, 10, 100, 190}, 0, 0},
      {"the watermark", {1, 160, 1, 175, 10, 100, 170}, 160, 170},
      {"the watermark behind the ring", {1, 90, 1, 175, 10, 100, 170}, 175, 0},
      {"the agreement without a watermark", {0, 0, 1, 175, 10, 100, 170}, 175, 175},
      {"an agreement that does not hold", {0, 0, 0, 175, 10, 100, 170}, 0, 0},
      {"the agreement behind the ring", {0, 0, 1, 90, 10, 100, 170}, 0, 0},
      {"no ring", {1, 90, 0, 0, 0, 0, 95}, 90, 95},
      {"the resolved tick below the watermark", {1, 160, 0, 0, 10, 100, 150}, 160, 160},
  };
  for (const Row &r : table) {
    SCOPED_TRACE(r.what);
    // Takes the watermark if the ring still reaches back to it, else the confirmed agreement under
    // the same condition, else 0. With the oldest snapshot at 100, watermark 90 gives way to 175.
    // With an empty ring, 90 stands.
    EXPECT_EQ(psx_rb_follow_nack_frontier(&r.v), r.nack);
    // Unlike the NACK frontier, a valid watermark behind the ring gives 0 here even when the
    // agreement stands at 175. Otherwise the resolved tick can raise the result, as from 160 to
    // 170, but not lower it, and it does not count when nothing is agreed: 190 alone still gives
    // 0.
    EXPECT_EQ(psx_rb_follow_load_frontier(&r.v), r.load);
  }
}

TEST(RbFollow, ALoadTickMissingFromTheRingIsRefusedButForAPinnedTipOrAKeyFrame) {
  struct Row {
    const char *what;
    PsxRbFollowSnapView v;
    // 1: the ring has the snapshot; 2: the load is accepted without one; 0: refused.
    int expect;
  } const table[] = {
      // ring has load, skip-snap, agreed valid/through, load, key frames on, key-frame episode
      {"in the ring", {1, 0, 0, 0, 140, 0, 0}, 1},
      {"missing", {0, 0, 1, 140, 140, 0, 0}, 0},
      {"an ownership chain's pinned tip", {0, 1, 1, 140, 140, 0, 0}, 2},
      {"a pin of another tick", {0, 1, 1, 139, 140, 0, 0}, 0},
      {"a pin without a watermark", {0, 1, 0, 140, 140, 0, 0}, 0},
      {"a key-frame episode", {0, 0, 0, 0, 140, 1, 1}, 2},
      {"a key-frame episode with key frames off", {0, 0, 0, 0, 140, 0, 1}, 0},
  };
  for (const Row &r : table) {
    // A pin counts when the watermark is valid and equals the load tick exactly, so 139 does not
    // serve for 140. A key-frame episode needs key frames switched on as well.
    SCOPED_TRACE(r.what);
    EXPECT_EQ(psx_rb_follow_snap_check(&r.v), r.expect);
  }
}

}  // namespace
