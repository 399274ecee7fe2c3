/*
 * Drives the rollback engine's episode logic by hand, with no real simulation behind it. An
 * episode begins, seals the input rows of its tick span, moves through replay and verify, and ends
 * in commit; the tests make these calls in that order and check what is refused out of turn. The
 * engine gets its input rows from a callback that reads the shared g_in, so tests that change it
 * set it back at their end. Rows can be real or invented, and much of what is checked is which
 * kind wins.
 */
#include "net/vosk_rollback.h"

#include <gtest/gtest.h>

namespace {

// The inputs the host holds: seat 0's real everywhere; seat 1's invented
// unless its tick is listed as real.
struct Inputs {
  // The highest tick as the default means that practically all of seat 1's rows are invented until
  // a test lowers it.
  uint32_t real_from = 0xFFFFFFFFu;  // seat 1 real at and after this tick
} g_in;

// The two simulation callbacks do nothing but return 0: the tests set the phases themselves, so no
// state has to be loaded or advanced.
int32_t load_state(void *, uint32_t) {
  return 0;
}
int32_t advance_sim(void *) {
  return 0;
}
// The low byte of the buttons names the seat, so 0xFF01 in a result proves that the row came from
// here for seat 1. Seats from 2 up report no row.
int get_input_row(void *, uint32_t seat, uint32_t tick, VoskInputFrame *out) {
  *out = VoskInputFrame{tick, uint16_t(0xFF00 | seat), int8_t(seat), 0, 0, 1, 0, 0};
  if (seat == 1 && tick < g_in.real_from) out->invented = 1;
  return seat < 2;
}

VoskRollbackCallbacks callbacks() {
  VoskRollbackCallbacks cb{};
  cb.load_state = load_state;
  cb.advance_sim = advance_sim;
  cb.get_input_row = get_input_row;
  return cb;
}

// Owns the engine for one test. rb is null when the configuration was refused, and the destructor
// then passes that null on.
struct Engine {
  VoskRollback *rb;
  explicit Engine(VoskRollbackConfig c) : rb(nullptr) {
    const VoskRollbackCallbacks cb = callbacks();
    rb = vosk_rb_create(&c, &cb);
  }
  ~Engine() { vosk_rb_destroy(rb); }
};

// Exactly one of the two origin fields is set: with from_peer at 0 the episode counts as our own.
VoskRollbackBegin begin(uint32_t epoch, uint32_t load, uint32_t target, uint8_t from_peer = 0, uint8_t flags = 0) {
  return VoskRollbackBegin{epoch, load + 1, load, target, 1, uint8_t(!from_peer), from_peer, flags, 0};
}

// Too large values are cut down: runway 40 to 32, slack 12 to 8, light depth 40 to 32. A light
// depth of 0 becomes 16. A slack of 0 becomes 2 beside a runway of 40 but stays 0 without a
// runway, and 0xFFFFFFFF asks for no slack outright. A local seat equal to the seat count makes an
// observer; a higher one is refused.
TEST(VoskRollback, CreationNormalisesTheConfiguration) {
  struct Case {
    VoskRollbackConfig in;
    bool created;
    uint32_t runway, slack, light;
    int observer;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, true, 0, 0, 16, 0},
      {{0, 2, 0, 2, 40, 0, 0, 0}, true, 32, 2, 16, 0},
      {{0, 2, 0, 2, 24, 0xFFFFFFFFu, 24, 0}, true, 24, 0, 24, 0},
      {{0, 2, 0, 2, 0, 12, 40, 0}, true, 0, 8, 32, 0},
      {{3, 2, 0, 2, 0, 0, 0, 0}, false, 0, 0, 0, 0},
      {{2, 2, 0, 2, 0, 0, 0, 0}, true, 0, 0, 16, 1},
      {{9, 2, 0, 12, 0, 0, 0, 0}, false, 0, 0, 0, 0},  // seats become 8
  };
  for (const Case &c : cases) {
    Engine e(c.in);
    ASSERT_EQ(e.rb != nullptr, c.created) << c.in.local_seat << " " << c.in.seats;
    // A refused configuration has no engine to question, and the getters would answer with their
    // defaults for null.
    if (!e.rb) continue;
    EXPECT_EQ(vosk_rb_get_tip_runway(e.rb), c.runway);
    EXPECT_EQ(vosk_rb_get_tip_seal_slack(e.rb), c.slack);
    EXPECT_EQ(vosk_rb_get_light_tip_max_depth(e.rb), c.light);
    EXPECT_EQ(vosk_rb_is_observer(e.rb), c.observer);
    EXPECT_EQ(vosk_rb_get_phase(e.rb), uint32_t(VOSK_RB_LIVE));
    EXPECT_EQ(vosk_rb_get_corrected_slot(e.rb), -1);
  }
  VoskRollbackConfig c{};
  VoskRollbackCallbacks cb = callbacks();
  // The engine can't seal anything without a source of input rows, so creation fails when this
  // callback is missing.
  cb.get_input_row = nullptr;
  EXPECT_EQ(vosk_rb_create(&c, &cb), nullptr);
  EXPECT_EQ(vosk_rb_get_light_tip_max_depth(nullptr), 16u);
  EXPECT_EQ(vosk_rb_get_corrected_slot(nullptr), -1);
  EXPECT_EQ(vosk_rb_is_active(nullptr), 0);
}

TEST(VoskRollback, SuggestedTargetsAndLightTips) {
  Engine e({0, 2, 0, 2, 24, 0, 24, 0});  // slack 2
  // The result is the larger of 100 + slack 2 and 90.
  EXPECT_EQ(vosk_rb_suggest_target(e.rb, 100, 90), 102u);
  // Adding the slack would wrap past the highest tick to 0, so the tick is returned as it stands.
  EXPECT_EQ(vosk_rb_suggest_target(e.rb, 0xFFFFFFFEu, 0), 0xFFFFFFFEu);
  // Without an engine there is no slack, and the larger of 5 and 9 is left.
  EXPECT_EQ(vosk_rb_suggest_target(nullptr, 5, 9), 9u);
  // A light tip must not load below the resolved tick: 100 passes with 100 resolved and fails with
  // 101. The depth limit is inclusive, so 100..116 passes at 16 and 100..117 doesn't. With nothing
  // resolved only a depth of up to 2 passes, as 102 and 103 show.
  struct Case {
    uint32_t load, target, resolved, depth;
    int light;
  } cases[] = {
      {100, 110, 100, 16, 1}, {100, 110, 101, 16, 0}, {100, 117, 90, 16, 0}, {100, 116, 90, 16, 1},
      {100, 99, 0, 16, 0},    {100, 102, 0, 16, 1},   {100, 103, 0, 16, 0},  {10, 34, 10, 24, 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(vosk_rb_is_light_tip_candidate_ex(c.load, c.target, c.resolved, c.depth), c.light)
        << c.load << ".." << c.target << " resolved " << c.resolved;
  EXPECT_EQ(vosk_rb_is_light_tip_candidate(100, 117, 90), 0);
  // Our own episode is recommended light by the engine's resolved tick; a
  // peer's keeps the flag its begin carried.
  vosk_rb_set_peer_convergence(e.rb, 200);
  VoskRollbackBegin b = begin(8, 200, 210);
  vosk_rb_begin_episode(e.rb, &b);
  EXPECT_EQ(vosk_rb_recommend_light_tip(e.rb), 1);
  EXPECT_EQ(vosk_rb_get_phase(e.rb), uint32_t(VOSK_RB_SEAL));
  // Loading at 199 would go back before the resolved tick 200, so this episode isn't light
  // although its depth is only 11.
  b = begin(9, 199, 210);
  vosk_rb_begin_episode(e.rb, &b);
  EXPECT_EQ(vosk_rb_recommend_light_tip(e.rb), 0);
  // The load tick 150 is also below the resolved 200, so the engine's own rule would say no; the
  // flag carried by the peer's begin decides.
  b = begin(17, 150, 210, 1, VOSK_RB_CORR_LIGHT_TIP);
  vosk_rb_begin_episode(e.rb, &b);
  EXPECT_EQ(vosk_rb_recommend_light_tip(e.rb), 1);
  EXPECT_EQ(vosk_rb_is_from_peer_notify(e.rb), 1);
}

TEST(VoskRollback, SealingTakesTheLocalRowsAndOnlyRealRemoteOnes) {
  Engine e({0, 2, 0, 2, 24, 0, 24, 0});
  g_in.real_from = 40;
  // 10..73 is 64 ticks, the longest span that can be sealed.
  VoskRollbackBegin b = begin(8, 10, 73);
  vosk_rb_begin_episode(e.rb, &b);
  vosk_rb_seal_inputs(e.rb, 10, 73, 0);
  ASSERT_EQ(vosk_rb_inputs_sealed(e.rb), 1);
  EXPECT_EQ(vosk_rb_get_seal_span(e.rb), 64u);
  EXPECT_EQ(vosk_rb_get_seal_base_tick(e.rb), 10u);
  EXPECT_EQ(vosk_rb_tick_in_sealed_span(e.rb, 73), 1);
  EXPECT_EQ(vosk_rb_tick_in_sealed_span(e.rb, 74), 0);
  VoskInputFrame f{};
  EXPECT_EQ(vosk_rb_get_sealed_frame(e.rb, 0, 20, &f), 1);
  EXPECT_EQ(f.tick, 20u);
  EXPECT_EQ(vosk_rb_get_sealed_frame(e.rb, 1, 20, &f), 0);  // invented: zeros
  // The tick is filled in even when no row is held, so a return value of 0 is the only sign that
  // the zeros aren't input.
  EXPECT_EQ(f.tick, 20u);
  EXPECT_EQ(f.buttons, 0);
  EXPECT_EQ(vosk_rb_get_sealed_frame(e.rb, 1, 40, &f), 1);
  EXPECT_EQ(f.buttons, 0xFF01);
  EXPECT_EQ(vosk_rb_seat_row_authoritative(e.rb, 0, 20), 1);
  EXPECT_EQ(vosk_rb_seat_row_authoritative(e.rb, 1, 20), 0);
  EXPECT_EQ(vosk_rb_seat_row_authoritative(e.rb, 1, 40), 1);
  // Seat 1's rows for 10..39 were invented at sealing and so are still missing.
  EXPECT_EQ(vosk_rb_peer_seal_rows_complete(e.rb, 1), 0);
  // One bit per remote seat: 2 is bit 1 for seat 1, and our own seat 0 isn't waited for.
  EXPECT_EQ(vosk_rb_expected_peer_mask(e.rb), 2u);
  EXPECT_EQ(vosk_rb_all_peer_seal_rows_complete(e.rb), 0);
  // Fresh remote input for 10..39 re-signs those rows.
  g_in.real_from = 0;
  // The rows are fetched again through the callback, which now calls them real. That completes the
  // seat without a message from the peer.
  EXPECT_EQ(vosk_rb_resign_slot_range(e.rb, 1, 10, 39), 1);
  EXPECT_EQ(vosk_rb_peer_seal_rows_complete(e.rb, 1), 1);
  EXPECT_EQ(vosk_rb_all_peer_seal_rows_complete(e.rb), 1);
  // A range that ends before it starts and a seat outside the table are both refused.
  EXPECT_EQ(vosk_rb_resign_slot_range(e.rb, 1, 40, 39), 0);
  EXPECT_EQ(vosk_rb_resign_slot_range(e.rb, 8, 10, 20), 0);
  // 10..74 is one tick too long.
  vosk_rb_seal_inputs(e.rb, 10, 74, 0);
  // A seal that fails also drops the earlier good one; the old span isn't kept.
  EXPECT_EQ(vosk_rb_inputs_sealed(e.rb), 0);
  g_in.real_from = 0xFFFFFFFFu;
}

TEST(VoskRollback, PeerSealRowsExtendTheSpanAndNeverReplaceARealRowByAnInventedOne) {
  Engine e({0, 2, 0, 2, 24, 0, 24, 0});
  g_in.real_from = 105;
  VoskRollbackBegin b = begin(8, 100, 110);
  vosk_rb_begin_episode(e.rb, &b);
  vosk_rb_seal_inputs(e.rb, 100, 110, 0);
  VoskInputFrame rows[14]{};
  // Rows 0..5 are real and 6..13 invented, while our own rows for seat 1 are real from tick 105,
  // index 5. Index 3 thus tests real over invented and index 7 the reverse. The tick in each row
  // is 0, so the right tick below must come from the row's position.
  for (uint32_t i = 0; i < 14; i++) rows[i] = VoskInputFrame{0, 0x1234, 0, 0, uint8_t(i >= 6), 1, 0, 0};
  EXPECT_EQ(vosk_rb_apply_peer_seal_rows(e.rb, 9, 100, 113, 1, 0, rows, 14), 0);  // foreign epoch
  EXPECT_EQ(vosk_rb_apply_peer_seal_rows(e.rb, 8, 101, 113, 1, 0, rows, 14), 0);  // foreign base
  EXPECT_EQ(vosk_rb_apply_peer_seal_rows(e.rb, 8, 100, 109, 1, 0, rows, 14), 0);  // below our target
  // The three refused calls changed nothing.
  EXPECT_EQ(vosk_rb_get_target_tick(e.rb), 110u);
  EXPECT_EQ(vosk_rb_apply_peer_seal_rows(e.rb, 8, 100, 113, 1, 0, rows, 14), 1);
  // The peer sealed three ticks further than we did, and accepting its rows moves our target and
  // span along, from 11 ticks to 14.
  EXPECT_EQ(vosk_rb_get_target_tick(e.rb), 113u);
  EXPECT_EQ(vosk_rb_get_seal_span(e.rb), 14u);
  VoskInputFrame f{};
  vosk_rb_get_sealed_frame(e.rb, 1, 103, &f);
  EXPECT_EQ(f.buttons, 0x1234);  // real over invented
  EXPECT_EQ(f.tick, 103u);
  vosk_rb_get_sealed_frame(e.rb, 1, 107, &f);
  EXPECT_EQ(f.buttons, 0xFF01);                            // an invented row leaves the real one
  EXPECT_EQ(vosk_rb_peer_seal_rows_complete(e.rb, 1), 1);  // but covers the index
  uint32_t n = 0;
  VoskInputFrame out[24];
  EXPECT_EQ(vosk_rb_export_seal_rows_chunk(e.rb, 0, 10, 24, out, &n), 1);
  // Asking for up to 24 rows from index 10 of 14 gives the 4 that remain.
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(out[0].tick, 110u);
  // An index just past the end succeeds with no rows, so a sender can step through the chunks
  // until it gets none.
  EXPECT_EQ(vosk_rb_export_seal_rows_chunk(e.rb, 0, 14, 24, out, &n), 1);
  EXPECT_EQ(n, 0u);
  g_in.real_from = 0xFFFFFFFFu;
}

TEST(VoskRollback, PhasesAndTheResolvedWatermark) {
  Engine e({0, 2, 0, 2, 24, 0, 24, 0});
  VoskRollbackBegin b = begin(8, 100, 110);
  vosk_rb_begin_episode(e.rb, &b);
  EXPECT_EQ(vosk_rb_extend_target(e.rb, 112), 0);  // not sealed
  vosk_rb_seal_inputs(e.rb, 100, 110, 0);
  vosk_rb_set_phase(e.rb, VOSK_RB_REPLAY);
  EXPECT_EQ(vosk_rb_is_resimulating(e.rb), 1);
  EXPECT_EQ(vosk_rb_enter_tip_hold(e.rb), 0);  // only from verify
  vosk_rb_set_phase(e.rb, VOSK_RB_VERIFY);
  EXPECT_EQ(vosk_rb_extend_target(e.rb, 105), 1);  // not above: only back to replay
  EXPECT_EQ(vosk_rb_get_phase(e.rb), uint32_t(VOSK_RB_REPLAY));
  EXPECT_EQ(vosk_rb_get_target_tick(e.rb), 110u);
  // 100..164 would be 65 ticks, one over the limit; 163 just fits.
  EXPECT_EQ(vosk_rb_can_extend_target(e.rb, 164), 0);
  EXPECT_EQ(vosk_rb_extend_target(e.rb, 163), 1);
  EXPECT_EQ(vosk_rb_get_seal_span(e.rb), 64u);
  vosk_rb_set_phase(e.rb, VOSK_RB_VERIFY);
  EXPECT_EQ(vosk_rb_enter_tip_hold(e.rb), 1);
  EXPECT_EQ(vosk_rb_is_tip_holding(e.rb), 1);
  // The resolved mark now stands at the extended target.
  EXPECT_EQ(vosk_rb_resolved_through(e.rb), 163u);
  // Demoting can only lower the mark: 170 is above it and has no effect, 150 is taken.
  vosk_rb_demote_resolved_through(e.rb, 170);
  EXPECT_EQ(vosk_rb_resolved_through(e.rb), 163u);
  vosk_rb_demote_resolved_through(e.rb, 150);
  EXPECT_EQ(vosk_rb_resolved_through(e.rb), 150u);
  // A mismatch during the hold goes back to verify and leaves the episode open, so a later match
  // can still commit it.
  vosk_rb_on_post_diverge(e.rb);
  EXPECT_EQ(vosk_rb_get_phase(e.rb), uint32_t(VOSK_RB_VERIFY));
  vosk_rb_on_post_match(e.rb);
  EXPECT_EQ(vosk_rb_get_phase(e.rb), uint32_t(VOSK_RB_COMMIT));
  // Committing raises the mark from the demoted 150 to the target again.
  EXPECT_EQ(vosk_rb_resolved_through(e.rb), 163u);
  EXPECT_EQ(vosk_rb_extend_target(e.rb, 120), 0);  // committed
  vosk_rb_session_reset(e.rb);
  EXPECT_EQ(vosk_rb_is_active(e.rb), 0);
  EXPECT_EQ(vosk_rb_inputs_sealed(e.rb), 0);
  EXPECT_EQ(vosk_rb_get_corrected_slot(e.rb), -1);
  // The reset ends the episode and drops the seal, but the resolved mark outlives it.
  EXPECT_EQ(vosk_rb_resolved_through(e.rb), 163u);
}

// The first byte numbers the events, which shows that they leave in order and that a full queue
// loses the newest one, not the oldest.
TEST(VoskRollback, TheEventQueueHoldsSevenAndDropsTheEighth) {
  Engine e({0, 2, 0, 2, 24, 0, 24, 0});
  for (uint8_t i = 0; i < 8; i++) {
    VoskRollbackEvent ev{};
    ev.bytes[0] = i;
    vosk_rb_enqueue_event(e.rb, &ev);
  }
  VoskRollbackEvent out{};
  for (uint8_t i = 0; i < 7; i++) {
    ASSERT_EQ(vosk_rb_drain_next_event(e.rb, &out), 1);
    EXPECT_EQ(out.bytes[0], i);
  }
  EXPECT_EQ(vosk_rb_has_pending_events(e.rb), 0);
  EXPECT_EQ(vosk_rb_drain_next_event(e.rb, &out), 0);
}

int hooked(void *) {
  return 1;
}

TEST(VoskRollback, TheStickReplaceDecisionHandsTheContractItsHooks) {
  Engine plain({0, 2, 0, 2, 24, 0, 24, 0});
  // pred and same differ only in the last field, which marks pred as invented. pressed differs
  // from both in one button bit, 0xFFFF against 0xFFEF.
  const VoskContractInput pred{5, 0xFFFF, 40, 0, 1}, same{5, 0xFFFF, 40, 0, 0}, pressed{5, 0xFFEF, 40, 0, 0};
  struct Case {
    const VoskContractInput *actual;
    uint8_t simulated;
    int decision;
  } cases[] = {{&same, 0, VOSK_STICK_IDENTICAL},
               {&same, 1, VOSK_STICK_IDENTICAL},
               {&pressed, 0, VOSK_STICK_CORRECT},
               {&pressed, 1, VOSK_STICK_CORRECT}};
  // The simulated flag changes none of these results; only the input itself does.
  for (const Case &c : cases)
    EXPECT_EQ(vosk_rb_decide_stick_replace(plain.rb, &pred, c.actual, c.simulated), c.decision);
  // An invented prediction met by the same input: the hook asks for a correction.
  VoskRollbackConfig cfg{0, 2, 0, 2, 24, 0, 24, 0};
  VoskRollbackCallbacks cb = callbacks();
  // The pair that counted as identical in the engine without hooks now gives a correction, so the
  // hook reached the contract through the engine.
  cb.contract.identical_invented = hooked;
  VoskRollback *rb = vosk_rb_create(&cfg, &cb);
  EXPECT_EQ(vosk_rb_decide_stick_replace(rb, &pred, &same, 0), int(VOSK_STICK_CORRECT_HOOKED));
  vosk_rb_destroy(rb);
  EXPECT_EQ(vosk_rb_decide_stick_replace(nullptr, &pred, &same, 0), 0);
}

}  // namespace
