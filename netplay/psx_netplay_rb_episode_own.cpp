// Our own episode: its announcement, abort with realignment, and commit; the agreed watermark between episodes.
#include <cstdio>
#include <cstring>

#include "netplay/psx_netplay_rb_episode_impl.h"
#include "util/psx_log.h"

namespace psx_rb_ep {

// The local seat's real inputs of the episode's ticks, as sealed rows in
// blocks of at most 24.
void send_seal_rows(const Own &o) {
  VoskInputFrame rows[VOSK_PROTO_MAX_SEAL_ROWS];
  for (uint32_t first = 0; o.load + 1 + first <= o.target; first += VOSK_PROTO_MAX_SEAL_ROWS) {
    uint16_t n = 0;
    for (uint32_t t = o.load + 1 + first; t <= o.target && n < VOSK_PROTO_MAX_SEAL_ROWS; t++, n++) {
      PsxNetPad pad;
      if (!ep.ops.real_input || !ep.ops.real_input(g_np.local_slot, t, &pad)) break;
      rows[n] = VoskInputFrame{t, pad.buttons, int8_t(pad.lx - 0x80), int8_t(pad.ly - 0x80), 0, 1, pad.analog, 0};
    }
    if (n)
      vosk_session_send_rb_seal_rows(g_np.session, o.epoch, o.load, o.target, uint8_t(g_np.local_slot), first, rows, n);
    if (n < VOSK_PROTO_MAX_SEAL_ROWS) return;
  }
}

// Our fresh episode begins in the engine: its inputs sealed over its span,
// re-simulating; a short one from at or after the agreed watermark (outside
// movie media) or the engine's resolved tick is recommended light, which
// its BEGIN carries.
void begin_own(Own &o) {
  const bool light =
      g_rb.agreed_valid && !(o.flags & PSX_RB_BEGIN_MEDIA_KF) &&
      vosk_rb_is_light_tip_candidate_ex(o.load, o.target, g_rb.agreed_through, vosk_rb_get_light_tip_max_depth(ep.rb));
  const uint32_t resolved = vosk_rb_resolved_through(ep.rb);
  const VoskRollbackBegin b{
      o.epoch, o.mismatch, o.load, o.target, o.corrected, 1, 0, uint8_t(light ? VOSK_RB_CORR_LIGHT_TIP : 0), 0};
  vosk_rb_begin_episode(ep.rb, &b);
  vosk_rb_seal_inputs(ep.rb, o.load, o.target, 0);
  vosk_rb_set_phase(ep.rb, VOSK_RB_REPLAY);
  const int recommended = vosk_rb_recommend_light_tip(ep.rb);
  if (recommended) {
    o.flags |= PSX_RB_BEGIN_LIGHT_TIP;
    ep.st.light_tips++;
  }
  char agreed[16] = "none";
  if (g_rb.agreed_valid) std::snprintf(agreed, sizeof agreed, "%u", g_rb.agreed_through);
  psx_log(PSX_LOG_ERROR,
          "morvathen: rb episode open epoch=%u mismatch=%u load=%u target=%u agreed=%s resolved=%u media_kf=%d "
          "sealed=%d light_tip=%d peer_resolved=%u\n",
          o.epoch, o.mismatch, o.load, o.target, agreed, resolved, (o.flags & PSX_RB_BEGIN_MEDIA_KF) ? 1 : 0,
          vosk_rb_inputs_sealed(ep.rb), recommended, ep.peer_resolved);
}

void announce(Own &o) {
  send_sync(o.epoch, o.mismatch, o.load, o.target, o.corrected, PSX_RB_SYNC_BEGIN, o.flags);
  send_seal_rows(o);
  o.baseline_sent = 0;
  o.post_sent = 0;
  o.announced_at = now_tick();
}

// Closes our episode of an abort of class `cls` realigning at `realign`;
// with `tell` the peer is told both. A yield to the peer's episode is not
// counted as an abort.
void close_own(uint32_t cls, uint32_t realign, bool tell, const char *why, bool counted) {
  if (own_phase() == kClosed) return;
  if (tell) send_sync(ep.own.epoch, cls, realign, ep.own.target, g_np.local_slot, PSX_RB_SYNC_ABORT, 0);
  if (counted) ep.st.aborted++;
  psx_log(PSX_LOG_ERROR, "morvathen: rb episode abort epoch=%u load=%u target=%u class=%u realign=%u (%s)\n",
          ep.own.epoch, ep.own.load, ep.own.target, cls, realign, why);
  std::fflush(stderr);
  own_end(VOSK_RB_ABORT);
  ep.own.hold = Hold{};
  psx_rb_ownership_episode_aborted();
}

// The tick a failed episode of ours realigns to: its load tick after a post
// disagreement over matched baselines, else the agreed watermark; each only
// while its snapshot is held; past a disagreeing baseline the newest
// snapshot below the fork cap (`*walked` set).
uint32_t pick_realign(int why, bool *walked) {
  *walked = false;
  const uint32_t cap = psx_netplay_rb_baseline_fork_cap();
  const auto below_cap = [cap](uint32_t t) { return !cap || t < cap; };
  if (why == PSX_RB_ABORT_POST && ep.own.peer_baseline.valid && below_cap(ep.own.load) &&
      ring_has(ep.own.load, nullptr))
    return ep.own.load;
  if (g_rb.agreed_valid && g_rb.agreed_through && below_cap(g_rb.agreed_through) &&
      ring_has(g_rb.agreed_through, nullptr))
    return g_rb.agreed_through;
  if (!cap) return 0;
  for (uint32_t t = cap - 1; t > 0 && cap - t <= 2 * PSX_RB_WIRE_MAX_SPAN; t--) {
    if (!ring_has(t, nullptr)) continue;
    *walked = true;
    return t;
  }
  return 0;
}

// Aborts our episode with the class its cause and the streak give, realigns
// and sets the class's cooldown.
void abort_own(int kind, const char *why) {
  if (own_phase() == kClosed) return;
  if (kind == PSX_RB_ABORT_BASELINE) psx_netplay_rb_fork_cap_note(ep.own.load, "baseline mismatch there");
  const uint32_t cap = psx_netplay_rb_baseline_fork_cap();
  bool walked = false;
  const uint32_t realign = pick_realign(kind, &walked);
  const PsxRbAbortPlan p = psx_rb_abort_plan(&ep.streak, kind, cap, realign);
  if (!p.fork_storm && walked)
    psx_log(PSX_LOG_INFO, "morvathen: rb realign tip below fork cap %u \xE2\x86\x92 %u\n", cap, realign);
  close_own(p.cls, p.realign, true, why);
  char reason[192];
  if (p.fork_storm) {
    psx_log(PSX_LOG_ERROR,
            "morvathen: rb DESYNC \xE2\x80\x94 unrecoverable fork at tick=%u (%u consecutive baseline mismatches: "
            "%s) \xE2\x80\x94 keep-live, cooldown %u ticks\n",
            ep.streak.fork_tick, ep.streak.fork_repeats, why, p.cooldown);
    std::snprintf(reason, sizeof reason, "DESYNC fork storm");
  } else {
    // After a baseline realignment the scheduler may invent to catch up.
    if (realign_to(p.realign, why) && kind == PSX_RB_ABORT_BASELINE) np_sched_arm_absurd_invent_catchup();
    std::snprintf(reason, sizeof reason, "%s (live=%u streak=%u class=%u)", why, now_tick(), ep.streak.mismatch, p.cls);
  }
  cooldown(p.cooldown, reason);
}

// Commits our episode through `through` (its target, or a tick below it),
// telling the peer `sends` times; the streaks and caps of its disagreements
// end with it.
void commit_own(uint32_t sends, uint32_t through) {
  Own &o = ep.own;
  for (uint32_t i = 0; i < sends; i++)
    send_sync(o.epoch, o.mismatch, through, o.target, o.corrected, PSX_RB_SYNC_COMMIT, 0);
  raise_agreed(through);
  ep.streak = PsxRbAbortStreak{};
  ep.nack_floor = 0;
  psx_netplay_rb_fork_cap_clear();
  ep.st.committed++;
  g_rb_follow.last_commit_epoch = o.epoch;
  psx_rb_follow_stash_drop(&g_rb_follow.stash, o.epoch);
  if (sparse(ep.st.committed))
    psx_log(PSX_LOG_INFO, "morvathen: rb episode commit epoch=%u load=%u target=%u (%u so far)\n", o.epoch, o.load,
            through, ep.st.committed);
  own_end(VOSK_RB_COMMIT);
  o.hold = Hold{};
  rb_media_episode_committed(o.load, through, o.mismatch);
  advertise_agreed_resolved(through);
}

}  // namespace psx_rb_ep

using namespace psx_rb_ep;

// Live play: the agreed watermark follows the digest agreement up to the
// newest interval snapshot that both seats' digests confirm (not while an
// episode of our own re-simulates or verifies). With none yet, the first one
// is any such snapshot down to the ring's oldest, the boot's tick 0 too (its
// digests agree once the boot gate passed).
extern "C" void advance_agreed_watermark_from_hc(void) {
  if (!g_np.session || own_phase() != kClosed || !g_rb.ring || !zib_snap_ring_count(g_rb.ring)) return;
  const VoskHashConfirm *hc = &g_np.hash_confirm;
  const uint32_t h = vosk_hc_resolved_through(hc);
  const bool valid = g_rb.agreed_valid != 0;
  if ((valid && g_rb.agreed_through >= h) || !vosk_hc_confirm_through(hc, h)) return;
  const uint32_t interval = psx_netplay_rb_snap_interval(), oldest = zib_snap_ring_oldest_tick(g_rb.ring);
  const uint32_t newest = zib_snap_ring_newest_tick(g_rb.ring);
  const uint32_t old = valid ? g_rb.agreed_through : 0;
  for (uint32_t t = newest < h ? newest : h; t >= oldest && (!valid || t > old); t--) {
    if (zib_snap_ring_has(g_rb.ring, t) && (interval <= 1 || t % interval == 0) && vosk_hc_confirm_through(hc, t)) {
      if (sparse(++ep.agreed_advances))
        psx_log(PSX_LOG_INFO, "morvathen: rb agreed ADVANCE %u\xE2\x86\x92%u (hc=%u live confirm)\n", old, t, h);
      psx_rb_agreed_set(t);
      advertise_agreed_resolved(t);  // nothing for tick 0
      return;
    }
    if (t == 0) return;
  }
}
