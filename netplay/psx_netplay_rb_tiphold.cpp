// The admission gate of a tip hold and its release decision; see the header.
#include "netplay/psx_netplay_rb_tiphold.h"

#include <cstdio>
#include <cstring>

namespace {

// Decides for a verified but uncommitted episode whether live play may take another tick, and
// whether the hold goes on waiting or commits. The release decision first settles what is held,
// pending and ahead, then tries the time caps in a fixed order and falls back to the quiet test.
// No state is kept here: the caller has to carry out the returned action, such as storing the
// start of the quiet period, and pass the result in with the next view.
constexpr uint64_t kSafetyMs = 250;   // nothing held: the shortest cap
constexpr uint64_t kPeerMs = 400;     // the peer's inputs well ahead
constexpr uint64_t kRemoteMs = 500;   // only a remote button held
constexpr uint64_t kAbsoluteMs = 2000;
constexpr uint64_t kThrashMs = 100;   // extensions coalesced over and over
constexpr uint32_t kThrashAfter = 2;  // coalesced extensions
constexpr uint32_t kPeerAhead = 8;    // ticks past the target: the peer is well ahead
constexpr uint32_t kFarPeer = 24;     // ticks past the target: the peer is far ahead

// How long nothing may change before a quiet hold commits.
uint64_t quiet_ms(uint32_t runway) {
  // The division drops the fraction: a runway of 7 gives 116 ms and 8 gives 133. 6 gives 100 and 9
  // gives 150, so the slope meets both fixed ends.
  if (runway <= 5) return 100;
  if (runway >= 10) return 150;
  return runway * 1000u / 60u;
}

PsxRbTipHoldStep commit(PsxRbTipHoldStep s, const char *label, uint64_t value) {
  s.action = PSX_RB_TIP_HOLD_COMMIT;
  s.label = label;
  s.value = uint32_t(value);
  return s;
}

PsxRbTipHoldStep quiet_test(PsxRbTipHoldStep s, const PsxRbTipHoldView *v, bool ahead) {
  const bool held = s.held != 0;
  // Comes before the pending test, so an expected wire change does not keep a hold past `until`
  // from committing, while a held button or a peer ahead does.
  if (v->until && v->sim > v->until && !ahead && !held) return commit(s, nullptr, 0);
  if (v->sim < v->target + v->slack || held || ahead || s.pending) {
    s.action = PSX_RB_TIP_HOLD_CLEAR_QUIET;
    return s;
  }
  if (!v->quiet_t0_ms) {
    s.action = PSX_RB_TIP_HOLD_START_QUIET;
    return s;
  }
  if (!v->runway || v->now_ms - v->quiet_t0_ms < quiet_ms(v->runway)) {
    s.action = PSX_RB_TIP_HOLD_WAIT;
    return s;
  }
  return commit(s, nullptr, 0);
}

}  // namespace

extern "C" {

const char *psx_rb_tip_hold_gate(const PsxRbTipHoldGateView *v) {
  if (!v->seats || v->tick <= v->target + v->slack) return nullptr;
  for (uint32_t seat = 0; seat < v->seats; seat++)
    if (int32_t(seat) != v->local_seat && v->buttons[seat] < 0) return "tip_hold_remote";
  // A second loop, so that a missing remote input is reported ahead of a button held by an earlier
  // seat. Released is 0xFFFF, hence 0xFFFE counts as a button held. A negative word can only be
  // the local seat's by now and is skipped.
  for (uint32_t seat = 0; seat < v->seats; seat++)
    if (v->buttons[seat] >= 0 && (v->buttons[seat] & 0xFFFF) != 0xFFFF) return "tip_hold_buttons";
  return nullptr;
}

PsxRbTipHoldStep psx_rb_tip_hold_release(const PsxRbTipHoldView *v) {
  PsxRbTipHoldStep s{};
  const uint32_t t = v->target, r = v->remote_tip;
  const bool held = v->held_local || v->held_remote;
  s.held = held;
  s.clear_block_quiet = !held && v->block_quiet && !v->wire_pending;
  // Uses the block as it stands after the clearing above, so a block that ends in this step no
  // longer counts as pending in the same pump.
  const bool block = v->block_quiet && !s.clear_block_quiet;
  s.pending = v->wire_pending || block;
  const bool ahead = t < r;
  if (!v->enter_ms) return quiet_test(s, v, ahead);
  const uint64_t e = v->now_ms - v->enter_ms;
  s.elapsed_ms = uint32_t(e);
  uint64_t cap = v->held_local ? kAbsoluteMs : v->held_remote ? kRemoteMs : kAbsoluteMs;
  const bool well_ahead = ahead && r - t >= kPeerAhead;
  // Replaces a button's cap too: a local button held with the peer 8 ticks ahead gets 400 ms, not
  // 2000.
  if (well_ahead) cap = kPeerMs;
  if (!v->wire_pending && !block && !ahead && !held && v->coalesce_n >= kThrashAfter)
    return e >= kThrashMs ? commit(s, "THRASH", kThrashMs) : quiet_test(s, v, ahead);
  if (e < kSafetyMs) return quiet_test(s, v, ahead);
  // Called only with the peer ahead, so r - t cannot wrap. With a remote button held and the peer
  // 3 ticks ahead, 600 ms gives DEFER-PEER 400 and 2100 ms gives REMOTE-HELD 500.
  const auto peer_rule = [&]() {
    if (e < kAbsoluteMs) return commit(s, "DEFER-PEER", kPeerMs);
    if (cap == kAbsoluteMs) return commit(s, "ABSOLUTE", kAbsoluteMs);
    return commit(s, r - t < kPeerAhead ? "REMOTE-HELD" : "PEER-AHEAD", cap);
  };
  // Limiting the elapsed time to 1999 keeps a cap of 2000 in the first branch however late the
  // pump comes. Nothing held at 250 ms gives SAFETY 250, even with a wire change pending; a remote
  // button at 500 ms fails 500 < 500 and gives REMOTE-HELD 500.
  const auto plain_rule = [&]() {
    if ((e < kAbsoluteMs ? e : kAbsoluteMs - 1) < cap)
      return e < kAbsoluteMs ? commit(s, "SAFETY", kSafetyMs) : commit(s, "ABSOLUTE", kAbsoluteMs);
    return commit(s, well_ahead ? "PEER-AHEAD" : "REMOTE-HELD", cap);
  };
  const auto safety_note = [&]() {
    s.note = PSX_RB_TIP_HOLD_NOTE_SAFETY;
    s.action = PSX_RB_TIP_HOLD_CLEAR_QUIET;
    return s;
  };
  // A peer ahead caps the hold at 400 ms at least: before that its cap
  // cannot have run out.
  if (e >= kPeerMs && ahead) return held && e < cap ? safety_note() : peer_rule();
  if (r > t + kFarPeer) {
    if (!v->rereplay_pending) return commit(s, "RACE", kFarPeer);
    s.note = PSX_RB_TIP_HOLD_NOTE_RACE;
    return quiet_test(s, v, ahead);
  }
  if (ahead) {
    s.note = PSX_RB_TIP_HOLD_NOTE_DEFER_PEER;
    return quiet_test(s, v, ahead);
  }
  return held && e < cap ? safety_note() : plain_rule();
}

size_t psx_rb_tip_hold_line(const PsxRbTipHoldView *v, const PsxRbTipHoldStep *s, char *out, size_t cap) {
  if (!cap) return 0;
  out[0] = '\0';
  int n = 0;
  const uint32_t t = v->target, r = v->remote_tip;
  if (s->action == PSX_RB_TIP_HOLD_COMMIT && s->label && !std::strcmp(s->label, "THRASH")) {
    n = std::snprintf(out, cap, "morvathen: rb tip-hold THRASH CAP %u ms (coalesce_n=%u) \xE2\x80\x94 commit through=%u\n",
                      s->value, v->coalesce_n, t);
  } else if (s->action == PSX_RB_TIP_HOLD_COMMIT && s->label) {
    n = std::snprintf(out, cap,
                      "morvathen: rb tip-hold %s CAP %u \xE2\x80\x94 commit through=%u held=%d pending=%d held_local=%d "
                      "held_remote=%d remote_tip=%u sim=%u\n",
                      s->label, s->value, t, s->held, s->pending, v->held_local ? 1 : 0, v->held_remote ? 1 : 0, r,
                      v->sim);
  } else if (s->note == PSX_RB_TIP_HOLD_NOTE_RACE) {
    n = std::snprintf(out, cap,
                      "morvathen: rb tip-hold RACE deferred (rereplay pending) through=%u elapsed=%u ms remote_tip=%u "
                      "\xE2\x80\x94 wait coalesce (cap %u ms)\n",
                      t, s->elapsed_ms, r, unsigned(kPeerMs));
  } else if (s->note == PSX_RB_TIP_HOLD_NOTE_SAFETY) {
    n = std::snprintf(out, cap,
                      "morvathen: rb tip-hold SAFETY deferred (digital held) through=%u elapsed=%u ms held_local=%d "
                      "held_remote=%d remote_tip=%u\n",
                      t, s->elapsed_ms, v->held_local ? 1 : 0, v->held_remote ? 1 : 0, r);
  } else if (s->note == PSX_RB_TIP_HOLD_NOTE_DEFER_PEER) {
    n = v->rereplay_pending
            ? std::snprintf(out, cap,
                            "morvathen: rb tip-hold DEFER-PEER wait through=%u elapsed=%u ms remote_tip=%u \xE2\x80\x94 "
                            "flush after %u ms coalesce\n",
                            t, s->elapsed_ms, r, unsigned(kPeerMs))
            : std::snprintf(out, cap,
                            "morvathen: rb tip-hold DEFER-PEER wait through=%u elapsed=%u ms remote_tip=%u \xE2\x80\x94 "
                            "flush after %u ms (bare peer-ahead; no ABSOLUTE 2000)\n",
                            t, s->elapsed_ms, r, unsigned(kPeerMs));
  }
  if (n <= 0) return 0;
  // snprintf returns the length the full text would need; a 150-byte line in a 64-byte buffer is
  // reported as the 63 bytes really there.
  return size_t(n) < cap ? size_t(n) : cap - 1;
}

int psx_rb_tip_hold_holdoff_active(uint64_t t0_ms, uint64_t now_ms) {
  // The order test comes first because the unsigned difference would wrap for an earlier now_ms.
  // Started at 1000, the holdoff runs through 1299.
  return t0_ms && (now_ms < t0_ms || now_ms - t0_ms < PSX_RB_TIP_HOLD_HOLDOFF_MS);
}

}  // extern "C"
