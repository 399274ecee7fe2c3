// The tip hold of our verified episode: its extensions, deferred re-simulation and release decision.
#include <cstdio>
#include <cstring>

#include "netplay/psx_netplay_rb_episode_impl.h"
#include "util/psx_log.h"

namespace psx_rb_ep {

constexpr uint32_t kHoldResolvedSends = 8;

// Our episode verified at its tip and holds there: both seats' states agree
// through it. The digest agreement starts after it, the engine counts it
// resolved, and the peer hears so at once (with our post again after each
// RB_RESOLVED, should it have lost it), so its load ceiling and its own
// verification need not wait for the next digest agreement.
void advertise_hold_tip(const Own &o) {
  vosk_hc_prime_after(&g_np.hash_confirm, o.target);
  vosk_rb_set_peer_convergence(ep.rb, o.target);
  if (!g_np.session) return;
  for (uint32_t i = 0; i < kHoldResolvedSends; i++) {
    vosk_session_send_rb_resolved(g_np.session, o.target);
    if (o.post_sent && o.local_post.valid)
      vosk_session_send_rb_post(g_np.session, o.epoch, o.target, o.local_post.core, o.local_post.av, 1);
  }
  psx_rb_agreed_raise_advertised(o.target, clock_ms());
}

// Our held episode commits through its target; a deferred re-simulation
// still pending from below it keeps the commit there (the ticks after it
// are not the ones both seats verified). The tip-hold agreed holdoff starts.
void finalize_hold() {
  Own &o = ep.own;
  if (own_phase() != kHold) return;
  uint32_t through = o.target;
  if (o.rereplay.pending && o.rereplay.from && o.rereplay.from < o.target) {
    psx_log(PSX_LOG_WARN, "morvathen: rb tip-hold commit clamp %u\xE2\x86\x92%u (deferred extension dropped)\n",
            o.target, o.rereplay.from);
    through = o.rereplay.from;
  }
  psx_log(PSX_LOG_INFO, "morvathen: rb episode commit through=%u (tip-hold)\n", through);
  std::fflush(stderr);
  commit_own(3, through);
  ep.holdoff_t0_ms = clock_ms();
}

// One more extension taken into the hold, asking for `new_target`.
void hold_note_extension(uint32_t new_target) {
  Own &o = ep.own;
  Hold &h = o.hold;
  h.coalesce_n++;
  if (h.until < new_target + PSX_RB_TIP_HOLD_RUNWAY) h.until = new_target + PSX_RB_TIP_HOLD_RUNWAY;
  h.block_quiet = 0;
  if (new_target > o.reach) o.reach = new_target;
}

// The hold's release with a re-simulation deferred: instead of committing,
// the episode re-simulates from the earliest corrected tick (the driver's
// records saw no earlier one go wrong after the verified target) through the
// newest tick run, announced again, and verifies there. 0 when none is
// pending, or it cannot be made (too long a span, no snapshot to load): the
// hold then commits, and the driver opens a fresh episode for the ticks
// still unconfirmed.
bool flush_tip_hold_deferred_rereplay() {
  Own &o = ep.own;
  if (own_phase() != kHold || !o.rereplay.pending) return false;
  const uint32_t from = o.rereplay.from ? o.rereplay.from : o.target, m = o.rereplay.mismatch;
  uint32_t target = ran_through();
  if (target < o.target) target = o.target;
  if (target < o.reach) target = o.reach;
  const uint32_t first_bad = m > from + 1 && m <= target ? m : from + 1;
  uint32_t loaded = 0;
  if (target - o.load > kExtendSpan || !ep.ops.resimulate || !ep.ops.resimulate(first_bad - 1, &loaded)) return false;
  psx_log(PSX_LOG_INFO,
          "morvathen: rb tip-hold deferred rereplay flush from=%u first_bad=%u tip=%u coalesce_n=%u parked=%d "
          "prefer_plus=%u\n",
          from, first_bad, target, o.hold.coalesce_n, 0, loaded + 1);
  std::fflush(stderr);
  o.rereplay = {};
  o.hold = Hold{};  // the hold ends; a fresh one follows the verification
  o.extend_from = from;
  if (o.mismatch > first_bad) o.mismatch = first_bad;
  grow_own(o, target, kReplay);
  return true;
}

// Every commit of our held episode: a deferred re-simulation is made first.
void commit_hold() {
  if (!flush_tip_hold_deferred_rereplay()) finalize_hold();
}

// The peer holds a button at `tick` and its inputs on the wire within the
// runway after it already show another button word.
bool wire_pending_release(uint32_t tick) {
  const int32_t at = wire_buttons(peer_seat(), tick);
  if (!tick || at < 0 || at == 0xFFFF) return false;
  for (uint32_t t = tick + 1; t <= tick + PSX_RB_TIP_HOLD_RUNWAY; t++) {
    const int32_t b = wire_buttons(peer_seat(), t);
    if (b < 0) return false;
    if (b != at) return true;
  }
  return false;
}

// The release decision of our hold on this pump; true when it committed
// (or went to make its deferred re-simulation).
bool release_hold() {
  Own &o = ep.own;
  Hold &h = o.hold;
  VoskSessionStats st{};
  vosk_session_get_stats(g_np.session, &st);
  uint16_t live = 0xFFFF;
  const int32_t remote = wire_buttons(peer_seat(), o.target);
  PsxRbTipHoldView v{};
  v.now_ms = clock_ms();
  v.enter_ms = h.enter_ms;
  v.quiet_t0_ms = h.quiet_t0_ms;
  v.target = o.target;
  v.sim = now_tick();
  v.slack = PSX_RB_TIP_HOLD_INVENT_SLACK;
  v.runway = PSX_RB_TIP_HOLD_RUNWAY;
  v.until = h.until;
  v.remote_tip = st.remote_wire;
  v.coalesce_n = h.coalesce_n;
  v.held_local = psx_netplay_live_pad_buttons(&live) && live != 0xFFFF;
  v.held_remote = remote >= 0 && remote != 0xFFFF;
  v.wire_pending = wire_pending_release(o.target);
  v.block_quiet = h.block_quiet;
  v.rereplay_pending = o.rereplay.pending;
  const PsxRbTipHoldStep step = psx_rb_tip_hold_release(&v);
  if (step.clear_block_quiet) h.block_quiet = 0;
  char line[320];
  if (step.note && h.noted[step.note] != o.target) {
    h.noted[step.note] = o.target;
    if (psx_rb_tip_hold_line(&v, &step, line, sizeof line)) psx_log(PSX_LOG_DEBUG, "%s", line);
  }
  switch (step.action) {
    case PSX_RB_TIP_HOLD_CLEAR_QUIET:
      h.quiet_t0_ms = 0;
      return false;
    case PSX_RB_TIP_HOLD_START_QUIET:
      h.quiet_t0_ms = v.now_ms;
      return false;
    case PSX_RB_TIP_HOLD_COMMIT:
      break;
    default:
      return false;
  }
  if (step.label) {
    ep.st.hold_capped++;
    if (psx_rb_tip_hold_line(&v, &step, line, sizeof line)) psx_log(PSX_LOG_DEBUG, "%s", line);
  }
  commit_hold();
  return true;
}

}  // namespace psx_rb_ep
