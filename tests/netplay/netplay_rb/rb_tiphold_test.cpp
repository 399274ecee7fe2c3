// The admission gate of a tip hold and its release decision, as tables of
// worked cases.
#include <gtest/gtest.h>

#include <string>

#include "netplay/psx_netplay_rb_tiphold.h"

namespace {

// The gate takes each seat's buttons as a signed 32-bit value, which leaves room for a marker that
// no 16-bit button word can equal: -1 has bits above the low sixteen set, while 0xFFFF stays a
// valid word.
constexpr int32_t kMissing = -1;
// Active low: a set bit is a released button, so a word with its sixteen bits set holds nothing
// down. A zeroed word would mean the opposite, every button held.
constexpr int32_t kReleased = 0xFFFF;
constexpr int32_t kCross = 0xBFFF;  // one button held (active low)

// With the target at 100 and a slack of 2, ticks 101 and 102 pass even with a remote input missing
// or a button held, and 103 is the first one judged. From there the gate looks for a missing
// remote input before it looks for a held button, so a tick with both faults reports
// tip_hold_remote. The tag names the reason for the wait, and null lets the tick run.
TEST(RbTipHold, PastTheTargetAndSlackATickWaitsForRealInputsWithNoButtonHeld) {
  struct Case {
    const char *what;
    // The number of entries of `buttons` that count. With 0 there is nothing to wait for, so even
    // tick 150 passes while the entries are marked missing.
    uint32_t tick, seats;
    // Index of the seat played here. A missing entry at this index does not hold the tick back,
    // whereas the same marker at another seat's index does.
    int32_t local;
    // A row that lists two values leaves the third at 0, which in active low reads as every button
    // held. The two-seat rows that expect admission therefore also prove that the gate stops at
    // `seats` entries.
    int32_t buttons[3];
    const char *tag;  // nullptr: admitted
  } const cases[] = {
      {"the target's next tick runs on a prediction", 101, 2, 0, {kCross, kMissing}, nullptr},
      {"the last tick of the slack too", 102, 2, 0, {kCross, kMissing}, nullptr},
      {"past it a missing remote input waits", 103, 2, 0, {kReleased, kMissing}, "tip_hold_remote"},
      {"the missing input is named before a held button", 103, 2, 0, {kCross, kMissing}, "tip_hold_remote"},
      {"every input there, all released: admitted", 103, 2, 0, {kReleased, kReleased}, nullptr},
      {"a local button held waits", 140, 2, 0, {kCross, kReleased}, "tip_hold_buttons"},
      {"a remote button held waits", 140, 2, 0, {kReleased, kCross}, "tip_hold_buttons"},
      {"seat 1 local: seat 0 is the remote one", 103, 2, 1, {kMissing, kReleased}, "tip_hold_remote"},
      {"a missing local input counts as released", 103, 2, 1, {kReleased, kMissing}, nullptr},
      {"a third seat holding a button waits", 103, 3, 0, {kReleased, kReleased, 0xFFEF}, "tip_hold_buttons"},
      {"a third seat missing waits", 103, 3, 0, {kReleased, kReleased, kMissing}, "tip_hold_remote"},
      {"no seats at all: admitted at once", 150, 0, 0, {kMissing, kMissing}, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The members are filled by position: tick, target, slack, seat count, local seat, buttons.
    // Several are plain integers, so swapping two of them would still compile and would shift what
    // the cases test.
    const PsxRbTipHoldGateView v{c.tick, 100, PSX_RB_TIP_HOLD_INVENT_SLACK, c.seats, c.local, c.buttons};
    const char *tag = psx_rb_tip_hold_gate(&v);
    // The tag is streamed only when the check fails, and by then it is not null. In the other
    // branch EXPECT_STREQ accepts a null tag and counts it as a mismatch, so a tick admitted by
    // mistake fails its case without a crash.
    if (!c.tag)
      EXPECT_EQ(tag, nullptr) << tag;
    else
      EXPECT_STREQ(tag, c.tag);
  }
}

// Must not be 0, since an entry time of 0 means that none is known. It is also large enough that
// taking a quiet age off the clock cannot reach 0, the mark for no quiet period.
constexpr uint64_t kEnter = 50000;  // when the holds below began
// kStart is expected where the quiet conditions hold and no period runs yet, kWait where one runs
// but is too short, and kClear where the conditions fail, including when there was no period to
// clear.
constexpr int kWait = PSX_RB_TIP_HOLD_WAIT, kClear = PSX_RB_TIP_HOLD_CLEAR_QUIET,
              kStart = PSX_RB_TIP_HOLD_START_QUIET, kCommit = PSX_RB_TIP_HOLD_COMMIT;
// A note explains why a hold goes on past 250 ms, so in the cases below it comes with kClear. A
// commit made by a cap carries a label and a value instead.
constexpr int kNone = PSX_RB_TIP_HOLD_NOTE_NONE, kRace = PSX_RB_TIP_HOLD_NOTE_RACE,
              kSafety = PSX_RB_TIP_HOLD_NOTE_SAFETY, kDeferPeer = PSX_RB_TIP_HOLD_NOTE_DEFER_PEER;

// A hold at target 100 (slack 2, the host's runway 24: until 124), entered
// `elapsed` ms ago; the simulation at 103 unless a case says otherwise.
struct Hold {
  // Designated initialisers have to follow the order of declaration, so moving a member breaks the
  // cases that name it. Members down to `enter` are input, apart from `what`; those from `action`
  // on are the expected step.
  const char *what;
  uint64_t elapsed = 0;
  // The defaults describe a hold free to go quiet: 103 is past target + slack (102), and a remote
  // tip equal to the target is not ahead. `until` does not follow `runway`: the cases with runway
  // 5, 7 and 10 keep 124, so that just the length of the quiet period changes. An `until` of 0
  // sets no limit, or the runway 0 case, with the simulation at 103, would commit at once.
  uint32_t sim = 103, remote = 100, coalesce = 0, runway = 24, until = 124;
  int held_local = 0, held_remote = 0, wire = 0, block = 0, rereplay = 0;
  int64_t quiet_age = -1;  // ms the quiet period has run; -1 none
  // With 0 the age of the hold is unknown and no cap can run: a local button still held at 5000 ms
  // gives kClear, where a known entry time would have committed at 2000.
  uint64_t enter = kEnter;
  int action = kWait;
  // Stays null for a commit reached by the quiet period or by passing `until`.
  const char *label = nullptr;  // of a cap's commit
  // The limit that was applied, not the time that passed: a hold released at 2100 ms reports 2000.
  // It is in milliseconds except for RACE, where it is the 24 ticks of lead.
  uint32_t value = 0;
  int note = kNone;
  // `pending` is expected while a change on the wire is open, or while a block stands beside a
  // held remote button. A block with nothing behind it gives `clear_block` instead, and the quiet
  // period starts in the same step.
  int pending = 0, clear_block = 0;
};

// Turns a case's ages into the clock readings the decision works on, so that the table can be
// written in milliseconds since entry.
PsxRbTipHoldView view_of(const Hold &h) {
  PsxRbTipHoldView v{};
  // Counted from kEnter and not from `h.enter`, so the case without an entry time still has a
  // plausible clock, 55000.
  v.now_ms = kEnter + h.elapsed;
  v.enter_ms = h.enter;
  // 0 stands for no quiet period. Otherwise the start lies the given age before now: 160 ms into
  // the hold with an age of 149, now is 50160 and the start is 50011.
  v.quiet_t0_ms = h.quiet_age < 0 ? 0 : v.now_ms - uint64_t(h.quiet_age);
  v.target = 100;
  v.sim = h.sim;
  // The cases are written for a slack of 2: a simulation at 102 may start the quiet period and one
  // at 101 may not. Another value of the constant moves that edge and their expectations with it.
  v.slack = PSX_RB_TIP_HOLD_INVENT_SLACK;
  v.runway = h.runway;
  v.until = h.until;
  v.remote_tip = h.remote;
  v.coalesce_n = h.coalesce;
  v.held_local = h.held_local;
  v.held_remote = h.held_remote;
  v.wire_pending = h.wire;
  v.block_quiet = h.block;
  v.rereplay_pending = h.rereplay;
  return v;
}

// Pairs of cases one millisecond or one tick apart fix each edge: a time limit is met when
// reached, while `until` and the 24 ticks of lead have to be exceeded. Where several limits apply,
// a peer 8 or more ticks ahead outweighs a held button, so 400 ms commits although the local
// button alone could last until 2000. A local button in turn outweighs a remote one. The quiet
// period grows with the runway from 100 ms at 5 ticks through 116 at 7 to 150 at 10, and stays
// there at 24.
TEST(RbTipHold, TheReleaseDecisionCommitsAQuietHoldOrOneKeptForItsCap) {
  const Hold cases[] = {
      // Nothing held, the peer not ahead: the quiet period, 150 ms with a runway of 24.
      {.what = "the quiet period starts", .elapsed = 10, .action = kStart},
      {.what = "quiet 149 ms", .elapsed = 160, .quiet_age = 149, .action = kWait},
      {.what = "quiet 150 ms commits", .elapsed = 160, .quiet_age = 150, .action = kCommit},
      {.what = "runway 5: quiet 99 ms", .elapsed = 120, .runway = 5, .quiet_age = 99, .action = kWait},
      {.what = "runway 5: quiet 100 ms commits", .elapsed = 120, .runway = 5, .quiet_age = 100, .action = kCommit},
      {.what = "runway 7: quiet 115 ms", .elapsed = 120, .runway = 7, .quiet_age = 115, .action = kWait},
      {.what = "runway 7: quiet 116 ms commits", .elapsed = 120, .runway = 7, .quiet_age = 116, .action = kCommit},
      {.what = "runway 10: quiet 150 ms commits", .elapsed = 200, .runway = 10, .quiet_age = 150, .action = kCommit},
      {.what = "runway 0: the quiet period never ends",
       .elapsed = 200,
       .runway = 0,
       .until = 0,
       .quiet_age = 190,
       .action = kWait},
      {.what = "before target + slack no quiet period runs", .elapsed = 100, .sim = 101, .quiet_age = 50,
       .action = kClear},
      {.what = "the simulation at target + slack", .elapsed = 10, .sim = 102, .action = kStart},
      // Without the quiet period: SAFETY 250 ms after entry.
      {.what = "249 ms, no quiet period", .elapsed = 249, .sim = 101, .action = kClear},
      {.what = "250 ms: SAFETY", .elapsed = 250, .sim = 101, .action = kCommit, .label = "SAFETY", .value = 250},
      {.what = "2100 ms without anything: ABSOLUTE",
       .elapsed = 2100,
       .sim = 101,
       .action = kCommit,
       .label = "ABSOLUTE",
       .value = 2000},
      // Past `until`: at once, without a quiet period.
      {.what = "past until commits at once", .elapsed = 5, .sim = 125, .action = kCommit},
      {.what = "at until it does not", .elapsed = 5, .sim = 124, .action = kStart},
      {.what = "past until, a local button held", .elapsed = 5, .sim = 125, .held_local = 1, .action = kClear},
      {.what = "past until, the peer ahead", .elapsed = 5, .sim = 125, .remote = 101, .action = kClear},
      // A local button held: up to 2000 ms; a remote one 500 ms.
      {.what = "a local button 1999 ms",
       .elapsed = 1999,
       .held_local = 1,
       .action = kClear,
       .note = kSafety},
      {.what = "a local button 2000 ms",
       .elapsed = 2000,
       .held_local = 1,
       .action = kCommit,
       .label = "ABSOLUTE",
       .value = 2000},
      {.what = "a remote button 499 ms", .elapsed = 499, .held_remote = 1, .action = kClear, .note = kSafety},
      {.what = "a remote button 500 ms",
       .elapsed = 500,
       .held_remote = 1,
       .action = kCommit,
       .label = "REMOTE-HELD",
       .value = 500},
      {.what = "both held: the local cap",
       .elapsed = 1000,
       .held_local = 1,
       .held_remote = 1,
       .action = kClear,
       .note = kSafety},
      {.what = "a button held before 250 ms: no note yet", .elapsed = 200, .held_local = 1, .action = kClear},
      // The peer 8 or more ticks ahead: 400 ms.
      {.what = "peer 8 ahead, a button, 399 ms",
       .elapsed = 399,
       .remote = 108,
       .held_local = 1,
       .action = kClear,
       .note = kDeferPeer},
      {.what = "peer 8 ahead, a button, 400 ms",
       .elapsed = 400,
       .remote = 108,
       .held_local = 1,
       .action = kCommit,
       .label = "DEFER-PEER",
       .value = 400},
      {.what = "peer 8 ahead, a remote button, 2500 ms",
       .elapsed = 2500,
       .remote = 108,
       .held_remote = 1,
       .action = kCommit,
       .label = "PEER-AHEAD",
       .value = 400},
      // The peer fewer than 8 ahead: waited for up to 400 ms unless a button's cap runs.
      {.what = "peer ahead, 300 ms", .elapsed = 300, .remote = 104, .action = kClear, .note = kDeferPeer},
      {.what = "peer ahead, 400 ms", .elapsed = 400, .remote = 104, .action = kCommit, .label = "DEFER-PEER",
       .value = 400},
      {.what = "peer ahead, a local button, 1000 ms",
       .elapsed = 1000,
       .remote = 104,
       .held_local = 1,
       .action = kClear,
       .note = kSafety},
      {.what = "peer ahead, a local button, 2000 ms",
       .elapsed = 2000,
       .remote = 104,
       .held_local = 1,
       .action = kCommit,
       .label = "ABSOLUTE",
       .value = 2000},
      {.what = "peer ahead, a remote button, 2000 ms",
       .elapsed = 2000,
       .remote = 104,
       .held_remote = 1,
       .action = kCommit,
       .label = "REMOTE-HELD",
       .value = 500},
      {.what = "peer ahead, a re-simulation pending, 300 ms",
       .elapsed = 300,
       .remote = 104,
       .rereplay = 1,
       .action = kClear,
       .note = kDeferPeer},
      // Two or more coalesced extensions with nothing else: 100 ms.
      {.what = "2 coalesced, 99 ms", .elapsed = 99, .sim = 101, .coalesce = 2, .action = kClear},
      {.what = "2 coalesced, 100 ms",
       .elapsed = 100,
       .sim = 101,
       .coalesce = 2,
       .action = kCommit,
       .label = "THRASH",
       .value = 100},
      {.what = "1 coalesced, 100 ms", .elapsed = 100, .sim = 101, .coalesce = 1, .action = kClear},
      {.what = "3 coalesced, a remote button", .elapsed = 100, .sim = 101, .coalesce = 3, .held_remote = 1,
       .action = kClear},
      {.what = "3 coalesced, the peer ahead", .elapsed = 100, .sim = 101, .remote = 101, .coalesce = 3,
       .action = kClear},
      // The peer far ahead (more than 24 ticks past the target).
      {.what = "far peer, 249 ms", .elapsed = 249, .remote = 125, .action = kClear},
      {.what = "far peer, 250 ms: RACE",
       .elapsed = 250,
       .remote = 125,
       .action = kCommit,
       .label = "RACE",
       .value = 24},
      {.what = "peer 24 ahead is near: it is waited for",
       .elapsed = 250,
       .remote = 124,
       .action = kClear,
       .note = kDeferPeer},
      {.what = "far peer, a re-simulation pending, 399 ms",
       .elapsed = 399,
       .remote = 125,
       .rereplay = 1,
       .action = kClear,
       .note = kRace},
      {.what = "far peer, 400 ms",
       .elapsed = 400,
       .remote = 125,
       .rereplay = 1,
       .action = kCommit,
       .label = "DEFER-PEER",
       .value = 400},
      {.what = "far peer, 2000 ms, a local button",
       .elapsed = 2000,
       .remote = 160,
       .held_local = 1,
       .action = kCommit,
       .label = "PEER-AHEAD",
       .value = 400},
      // A change the wire shows blocks the quiet period while it stands.
      {.what = "a block without anything pending ends",
       .elapsed = 10,
       .block = 1,
       .action = kStart,
       .clear_block = 1},
      {.what = "a block while a remote button is held stays",
       .elapsed = 10,
       .held_remote = 1,
       .block = 1,
       .action = kClear,
       .pending = 1},
      {.what = "a change pending on the wire", .elapsed = 10, .wire = 1, .action = kClear, .pending = 1},
      {.what = "a change pending, 250 ms",
       .elapsed = 250,
       .wire = 1,
       .action = kCommit,
       .label = "SAFETY",
       .value = 250,
       .pending = 1},
      {.what = "no entry time: only the quiet test", .elapsed = 5000, .held_local = 1, .enter = 0,
       .action = kClear},
  };
  for (const Hold &c : cases) {
    SCOPED_TRACE(c.what);
    const PsxRbTipHoldView v = view_of(c);
    const PsxRbTipHoldStep s = psx_rb_tip_hold_release(&v);
    EXPECT_EQ(s.action, c.action);
    // Building a std::string from a null pointer is undefined, so a missing label is compared as a
    // dash on both sides. That also keeps null apart from an empty label.
    EXPECT_EQ(std::string(s.label ? s.label : "-"), std::string(c.label ? c.label : "-"));
    EXPECT_EQ(s.value, c.value);
    EXPECT_EQ(s.note, c.note);
    // Rows that do not mention these two flags expect 0, so a flag raised where none belongs fails
    // as well.
    EXPECT_EQ(s.pending, c.pending);
    EXPECT_EQ(s.clear_block_quiet, c.clear_block);
    // Worked out from the inputs and not listed per case: either seat's button makes it 1,
    // whatever the action.
    EXPECT_EQ(s.held, c.held_local || c.held_remote ? 1 : 0);
  }
}

// The text is built from the view and the step together, so each case runs the real decision
// first. A label gives a commit line, a note gives a waiting line, and a step with neither gives
// an empty one.
TEST(RbTipHold, TheHoldsLinesAreWrittenAsTheyStand) {
  const struct {
    // Just the input members matter here. The expected ones keep their defaults, which may differ
    // from the real step and are not compared.
    Hold hold;
    // The dash is spelled as its three UTF-8 bytes. The space behind it also ends the last hex
    // escape, which would otherwise take in a following letter such as the c of commit.
    const char *line;
  } cases[] = {
      {{.what = "a cap's commit", .elapsed = 500, .sim = 103, .held_remote = 1, .block = 1},
       "morvathen: rb tip-hold REMOTE-HELD CAP 500 \xE2\x80\x94 commit through=100 held=1 pending=1 held_local=0 "
       "held_remote=1 remote_tip=100 sim=103\n"},
      {{.what = "thrash", .elapsed = 120, .sim = 101, .coalesce = 3},
       "morvathen: rb tip-hold THRASH CAP 100 ms (coalesce_n=3) \xE2\x80\x94 commit through=100\n"},
      {{.what = "race", .elapsed = 250, .remote = 130},
       "morvathen: rb tip-hold RACE CAP 24 \xE2\x80\x94 commit through=100 held=0 pending=0 held_local=0 held_remote=0 "
       "remote_tip=130 sim=103\n"},
      {{.what = "race deferred", .elapsed = 300, .remote = 130, .rereplay = 1},
       "morvathen: rb tip-hold RACE deferred (rereplay pending) through=100 elapsed=300 ms remote_tip=130 "
       "\xE2\x80\x94 wait coalesce (cap 400 ms)\n"},
      {{.what = "safety deferred", .elapsed = 700, .held_local = 1},
       "morvathen: rb tip-hold SAFETY deferred (digital held) through=100 elapsed=700 ms held_local=1 held_remote=0 "
       "remote_tip=100\n"},
      {{.what = "waiting for the peer", .elapsed = 260, .remote = 104},
       "morvathen: rb tip-hold DEFER-PEER wait through=100 elapsed=260 ms remote_tip=104 \xE2\x80\x94 flush after "
       "400 ms (bare peer-ahead; no ABSOLUTE 2000)\n"},
      {{.what = "waiting for the peer, a re-simulation pending", .elapsed = 260, .remote = 104, .rereplay = 1},
       "morvathen: rb tip-hold DEFER-PEER wait through=100 elapsed=260 ms remote_tip=104 \xE2\x80\x94 flush after "
       "400 ms coalesce\n"},
      {{.what = "a quiet commit has no line of its own", .elapsed = 5, .sim = 125}, ""},
      {{.what = "nor a wait without a note", .elapsed = 5}, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.hold.what);
    const PsxRbTipHoldView v = view_of(c.hold);
    const PsxRbTipHoldStep s = psx_rb_tip_hold_release(&v);
    // Left uninitialised on purpose of the empty cases: they pass only if the function writes a
    // terminator even when it has no text.
    char line[320];
    const size_t n = psx_rb_tip_hold_line(&v, &s, line, sizeof line);
    EXPECT_EQ(std::string(line), c.line);
    // The length returned leaves out the terminator.
    EXPECT_EQ(n, std::string(c.line).size());
  }
  // A short buffer holds what fits, terminated.
  const Hold h{.what = "thrash", .elapsed = 120, .sim = 101, .coalesce = 3};
  const PsxRbTipHoldView v = view_of(h);
  const PsxRbTipHoldStep s = psx_rb_tip_hold_release(&v);
  // Room for 11 characters and the terminator, which is exactly the prefix with its colon and
  // space.
  char tiny[12];
  // The count is of what was stored. snprintf would return the length of the whole line here, so
  // its result cannot be passed on as it is.
  EXPECT_EQ(psx_rb_tip_hold_line(&v, &s, tiny, sizeof tiny), 11u);
  EXPECT_STREQ(tiny, "morvathen: ");
}

// A start time of 0 means that no hold has committed, which is why a commit at clock 0 has to be
// stored as 1. The end is exclusive: from 1000 the holdoff covers 1299 but not 1300, and from 1 it
// covers 300 but not 301.
TEST(RbTipHold, TheAgreedHoldoffRunsFor300MsAfterAHoldCommitted) {
  struct Case {
    const char *what;
    // `now` may lie before `t0`. The unsigned difference 999 - 1000 would wrap to a huge age and
    // look expired, yet the holdoff is expected to be still active.
    uint64_t t0, now;
    int active;
  } const cases[] = {
      {"no hold committed", 0, 5000, 0},
      {"at the commit", 1000, 1000, 1},
      {"299 ms later", 1000, 1299, 1},
      {"300 ms later", 1000, 1300, 0},
      {"long after", 1000, 90000, 0},
      {"a clock that went backwards waits", 1000, 999, 1},
      {"committed while the clock read 0 (stored as 1)", 1, 300, 1},
      {"and 300 ms after that", 1, 301, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(psx_rb_tip_hold_holdoff_active(c.t0, c.now), c.active);
  }
}

}  // namespace
