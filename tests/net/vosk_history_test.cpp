/*
 * Tests three parts of rollback netplay: the per-seat input history, the agreement on state hashes
 * between two peers, and the rules for replacing a predicted stick input by the real one. The
 * history stores real frames and invents missing ones. The hash confirmation takes a local and a
 * peer digest for each tick and moves a watermark over ticks that agree, so the order in which
 * digests are noted is part of what the tests check. The input contract compares a prediction with
 * the actual frame and returns a verdict.
 */
#include <gtest/gtest.h>

#include "net/vosk_hash_confirm.h"
#include "net/vosk_input_hist.h"

namespace {

TEST(VoskInputHistory, ResetHoldAndIdle) {
  static VoskInputHistory h;
  // The seat count is held between 1 and 8: 0 becomes 1 and 12 becomes 8.
  ASSERT_EQ(vosk_ih_reset(&h, 0), 1);
  EXPECT_EQ(h.seat_count, 1);
  ASSERT_EQ(vosk_ih_reset(&h, 12), 1);
  EXPECT_EQ(h.seat_count, 8);
  EXPECT_EQ(h.neutral[7].buttons, 0xFFFF);
  VoskInputFrame f{};
  f.tick = 133;
  f.buttons = 0x0F0F;
  f.stick_x = 20;
  f.valid = 1;
  ASSERT_EQ(vosk_ih_put(&h, 1, &f), 1);
  VoskInputFrame out;
  // Ticks 133 and 5 are 128 apart. A frame is given out only for its own tick, never for another
  // one that would share its place.
  EXPECT_EQ(vosk_ih_get(&h, 1, 5, &out), 0);
  // Seven ticks after the frame at 133 its buttons and stick are repeated, marked as invented.
  ASSERT_EQ(vosk_ih_invent_hold_last(&h, 1, 140, &out), 1);
  EXPECT_EQ(out.buttons, 0x0F0F);
  EXPECT_EQ(out.stick_x, 20);
  EXPECT_EQ(out.invented, 1);
  f.tick = 60;
  ASSERT_EQ(vosk_ih_put(&h, 2, &f), 1);
  // From 60 to 200 is 140 ticks, too old to hold, so the neutral frame with buttons 0xFFFF is used
  // instead.
  ASSERT_EQ(vosk_ih_invent_hold_last(&h, 2, 200, &out), 1);  // more than 127 ticks back
  EXPECT_EQ(out.buttons, 0xFFFF);
  ASSERT_EQ(vosk_ih_invent_idle(&h, 3, 0, &out), 1);
  EXPECT_EQ(out.buttons, 0xFFFF);
  // The held frame, the neutral one for tick 200 and the idle one each count.
  EXPECT_EQ(h.invented_count, 3u);
  f.valid = 0;
  EXPECT_EQ(vosk_ih_put(&h, 1, &f), 0);
  EXPECT_EQ(vosk_ih_put(&h, 8, &f), 0);
  f.valid = 1;
  f.invented = 1;
  // Promotion stores the frame as real input: the invented flag set on it is cleared.
  ASSERT_EQ(vosk_ih_promote(&h, 2, &f), 1);
  ASSERT_EQ(vosk_ih_get(&h, 2, 60, &out), 1);
  EXPECT_EQ(out.invented, 0);
  EXPECT_EQ(h.promoted_count, 1u);
}

TEST(VoskInputHistory, TheContractsViewOfAFrame) {
  VoskInputFrame f{};
  f.tick = 77;
  f.buttons = 0xFFEF;
  f.stick_x = -128;
  f.stick_y = 40;
  f.invented = 1;
  f.valid = 1;
  f.analog = 1;
  VoskContractInput c;
  vosk_ih_frame_to_contract(&f, &c);
  EXPECT_EQ(c.tick, 77u);
  EXPECT_EQ(c.buttons, 0xFFEF);
  EXPECT_EQ(c.stick_x, -128);
  EXPECT_EQ(c.stick_y, 40);
  EXPECT_EQ(c.invented, 1);
  // A null frame gives all zeros, not the neutral 0xFFFF for the buttons.
  vosk_ih_frame_to_contract(nullptr, &c);
  EXPECT_EQ(c.tick, 0u);
  EXPECT_EQ(c.buttons, 0);
  EXPECT_EQ(c.stick_x, 0);
  EXPECT_EQ(c.stick_y, 0);
  EXPECT_EQ(c.invented, 0);
}

TEST(VoskHashConfirm, WatermarkAdvancesOnlyOverAgreement) {
  static VoskHashConfirm hc;
  vosk_hc_reset(&hc);
  EXPECT_FALSE(vosk_hc_confirm_through(&hc, 0));
  // Ticks 1 to 5 agree, but tick 0 is still missing, so nothing is confirmed. Noting it below
  // releases all six at once.
  for (uint32_t t = 1; t <= 5; t++) {
    vosk_hc_note_local(&hc, t, t * 3);
    vosk_hc_note_peer(&hc, t, t * 3);
  }
  EXPECT_FALSE(vosk_hc_confirm_through(&hc, 0));
  vosk_hc_note_local(&hc, 0, 9);
  vosk_hc_note_peer(&hc, 0, 9);
  EXPECT_EQ(vosk_hc_resolved_through(&hc), 5u);
  // Tick 6 disagrees and holds the watermark at 5, although tick 7 agrees. The mismatch stays
  // readable with both digests.
  vosk_hc_note_local(&hc, 6, 1);
  vosk_hc_note_peer(&hc, 6, 2);
  vosk_hc_note_local(&hc, 7, 1);
  vosk_hc_note_peer(&hc, 7, 1);
  EXPECT_EQ(vosk_hc_resolved_through(&hc), 5u);
  uint32_t tick = 0, l = 0, p = 0;
  ASSERT_TRUE(vosk_hc_peek_mismatch(&hc, &tick, &l, &p));
  EXPECT_EQ(tick, 6u);
  EXPECT_EQ(l, 1u);
  EXPECT_EQ(p, 2u);
  // Priming puts the watermark at 100 whatever came before, past the mismatch at 6, and agreement
  // goes on from 101.
  vosk_hc_prime_after(&hc, 100);
  vosk_hc_note_local(&hc, 100, 1);
  vosk_hc_note_peer(&hc, 100, 1);
  EXPECT_EQ(vosk_hc_resolved_through(&hc), 100u);
  vosk_hc_note_local(&hc, 101, 4);
  vosk_hc_note_peer(&hc, 101, 4);
  EXPECT_EQ(vosk_hc_resolved_through(&hc), 101u);
}

TEST(VoskHashConfirm, ARestartKeepsTheDigestsOfLaterTicks) {
  // The peer's digests of ticks 11 and 12 came before this seat restarted
  // the agreement after tick 10; they are not sent again.
  static VoskHashConfirm hc;
  vosk_hc_reset(&hc);
  for (uint32_t t = 8; t <= 12; t++) vosk_hc_note_peer(&hc, t, t);
  vosk_hc_note_local(&hc, 8, 0);
  vosk_hc_prime_after(&hc, 10);
  EXPECT_EQ(vosk_hc_resolved_through(&hc), 10u);
  uint32_t tick = 0, l = 0, p = 0;
  EXPECT_FALSE(vosk_hc_peek_mismatch(&hc, &tick, &l, &p));  // tick 8's disagreement is before the restart
  // Only the local digests arrive now; they pair with the peer's stored ones and move the
  // watermark to 12.
  vosk_hc_note_local(&hc, 11, 11);
  vosk_hc_note_local(&hc, 12, 12);
  EXPECT_EQ(vosk_hc_resolved_through(&hc), 12u);
}

TEST(VoskHashConfirm, HealsAGapWhoseEntriesWereOverwritten) {
  static VoskHashConfirm hc;
  vosk_hc_prime_after(&hc, 10);
  // All 140 local digests come before the first of the peer's, so the early local ones are
  // overwritten by the time their partners arrive, and the watermark stays at 10.
  for (uint32_t t = 11; t <= 150; t++) vosk_hc_note_local(&hc, t, t);
  for (uint32_t t = 11; t <= 150; t++) vosk_hc_note_peer(&hc, t, t);
  EXPECT_EQ(vosk_hc_resolved_through(&hc), 10u);
  ASSERT_TRUE(vosk_hc_heal_stale_gap(&hc));
  EXPECT_EQ(vosk_hc_resolved_through(&hc), 150u);
  vosk_hc_prime_after(&hc, 10);
  for (uint32_t t = 11; t <= 150; t++) vosk_hc_note_local(&hc, t, t);
  // A disagreement at tick 140 stops the healing, which would otherwise jump the watermark over a
  // real mismatch.
  for (uint32_t t = 11; t <= 150; t++) vosk_hc_note_peer(&hc, t, t == 140 ? 0 : t);
  EXPECT_FALSE(vosk_hc_heal_stale_gap(&hc));
  EXPECT_FALSE(vosk_hc_heal_stale_gap(nullptr));
}

}  // namespace

#include "net/vosk_input_contract.h"

namespace {

VoskContractInput in(int8_t x, int8_t y, uint16_t buttons = 0xFFFF, uint8_t invented = 0) {
  return VoskContractInput{7, buttons, x, y, invented};
}

TEST(VoskInputContract, DecisionTable) {
  VoskInputContractParams p;
  vosk_input_contract_params_init_defaults(&p);
  EXPECT_EQ(p.non_analog_marker, 85);
  // The first ten-odd rows differ in one property at a time. For a simulated tick a change of (2,
  // 1) is jitter, (8, 4) is drift and (14, 0) needs a correction; for one not yet simulated, (10,
  // 0) is insignificant. A changed button needs a correction even when the stick is the same.
  struct Case {
    VoskContractInput pred, actual;
    int simulated, expect;
  } cases[] = {
      {in(60, 0), in(5, 0), 1, VOSK_STICK_CORRECT},          // release
      {in(60, 0), in(5, 0), 0, VOSK_STICK_CORRECT},
      {in(40, 10), in(42, 11), 1, VOSK_STICK_JITTER},
      {in(40, 10), in(48, 14), 1, VOSK_STICK_DRIFT},
      {in(40, 10), in(54, 10), 1, VOSK_STICK_CORRECT},       // 14 beyond the drift delta
      {in(60, 0), in(-60, 0), 1, VOSK_STICK_CORRECT},        // other direction
      {in(50, 0), in(60, 0), 1, VOSK_STICK_CORRECT},         // across the dash gate
      {in(85, 0), in(80, 0), 1, VOSK_STICK_CORRECT},         // marker value
      {in(40, 10), in(50, 10), 0, VOSK_STICK_INSIGNIFICANT},
      {in(40, 10), in(40, 10, 0xFFFE), 0, VOSK_STICK_CORRECT},
      {in(40, 10), in(40, 10), 1, VOSK_STICK_IDENTICAL},
      {in(40, 10, 0xFFFF, 1), in(42, 11), 1, VOSK_STICK_CORRECT},  // invented, no hooks
  };
  for (const Case &c : cases)
    EXPECT_EQ(vosk_input_contract_stick_replace_decide(&c.pred, &c.actual, c.simulated, &p, nullptr), c.expect)
        << (int)c.pred.stick_x << "," << (int)c.pred.stick_y << " -> " << (int)c.actual.stick_x << ","
        << (int)c.actual.stick_y;
  // The same pair as the table's last row, which is corrected without hooks. Here the hook's
  // answer alone turns it into an accepted invention.
  VoskInputContractHooks hooks{};
  hooks.invented_within_drift = [](void *) { return 1; };
  const VoskContractInput pred = in(40, 10, 0xFFFF, 1), actual = in(42, 11);
  EXPECT_EQ(vosk_input_contract_stick_replace_decide(&pred, &actual, 1, &p, &hooks), VOSK_STICK_INVENTED_ACCEPTED);
  const VoskContractInput a = in(40, 10), b = in(42, 11);
  // The small change (2, 1) is class 3; leaving the centre for (30, 0) is class 2.
  EXPECT_EQ(vosk_input_contract_classify_correction(&a, &b, &p), 3);
  const VoskContractInput c0 = in(0, 0), c1 = in(30, 0);
  EXPECT_EQ(vosk_input_contract_classify_correction(&c0, &c1, &p), 2);
}

}  // namespace
