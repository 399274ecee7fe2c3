// Following a peer's episode: admission or refusal, re-simulation, extensions, seal rows and verification.
#include <cstdio>
#include <cstring>

#include "netplay/psx_netplay_rb_episode_impl.h"
#include "util/psx_log.h"

namespace psx_rb_ep {

// Refuses a peer's BEGIN (counted once while its NACK is pending); with
// `close` its re-announcements are late repeats.
void refuse(const PsxRbSyncMsg &m, const char *reason, bool close) {
  if (follow_refuse_nack(m.epoch, m.mismatch, m.load, m.target, m.seat, reason)) ep.st.nacked++;
  if (close) ep.follow = Follow{m.epoch, m.load, m.target, 0, 0, 0, {}, {}, 0, 0, 0, 0, m.mismatch};
}

// Refuses a peer's BEGIN whose refusal line was written.
void refuse_now(const PsxRbSyncMsg &m) {
  follow_refuse_now(m.epoch, m.mismatch, m.load, m.target, m.seat);
  ep.follow = Follow{m.epoch, m.load, m.target, 0, 0, 0, {}, {}, 0, 0, 0, 0, m.mismatch};
  ep.st.nacked++;
}

// The followed episode's load: the newest snapshot at or before its load
// tick, re-simulated up to our tip on the inputs held now. Without one (the
// ring thins out behind the dense window) the episode is answered from the
// records of the ticks as they ran.
void follow_resimulate(const PsxRbSyncMsg &m) {
  uint32_t from = 0;
  if (!ep.ops.resimulate) return;
  if (!ep.ops.resimulate(m.load, &from)) {
    if (sparse(++ep.st.follow_unloaded))
      psx_log(PSX_LOG_ERROR,
              "morvathen: rb follow epoch=%u load=%u not re-simulated \xE2\x80\x94 snap missing (ring count=%d "
              "newest=%u; %u so far)\n",
              m.epoch, m.load, psx_netplay_rb_snap_count(), ring_newest(now_tick()), ep.st.follow_unloaded);
    return;
  }
  ep.follow.resimulated = 1;
  if (sparse(++ep.st.follow_resims))
    psx_log(PSX_LOG_ERROR,
            "morvathen: rb follow epoch=%u mismatch=%u load=%u target=%u resim_from=%u local_slot=%d (%u so far)\n",
            m.epoch, m.mismatch, m.load, m.target, from, g_np.local_slot, ep.st.follow_resims);
}

// Gives the followed episode up: its opener hears an ABORT of class `cls`
// with no realignment tick.
void give_up_follow(uint32_t cls, const char *why) {
  send_sync(ep.follow.epoch, cls, 0, ep.follow.target, g_np.local_slot, PSX_RB_SYNC_ABORT, 0);
  psx_log(PSX_LOG_ERROR, "morvathen: rb followed episode epoch=%u aborted (%s)\n", ep.follow.epoch, why);
  std::fflush(stderr);
  ep.follow.open = 0;
}

// The followed episode announced again by its opener: a repeat is answered
// afresh; an extension (a higher target, a load tick moved up, or a
// re-simulation from a corrected tick not announced before: our openers set
// PSX_RB_BEGIN_EXTENDED on every announcement after the first, so the flag
// alone asks for none) resets the verify exchange
// and takes the rows of the new span. A re-simulation that the opener asks
// for is made here too, unless one runs already. Our ticks past the old
// target that ran on predictions are repaired by the driver's own check of
// its predictions against the inputs as they arrive (the rows are the
// opener's inputs it sent on the wire): a re-simulation would play the same
// inputs. Inside the movie's lockstep window nothing is re-simulated and the
// target stays; a raise, which the posts of the two seats can then never
// meet on, and one past the longest episode give the episode up with a
// class-0 ABORT (no realignment, no cooldown), as the opener gives up its
// own verifying episode in the window: both seats keep live play.
void follow_extend(const PsxRbSyncMsg &m) {
  Follow &f = ep.follow;
  const uint32_t from = f.target;
  const bool moved = m.load != f.load;
  if (!moved && m.target < from) return;  // an older announcement, reordered
  const bool raise = m.target > from;
  const bool rereplay = !moved && (m.flags & PSX_RB_BEGIN_EXTENDED) && m.mismatch != f.mismatch;
  const bool extends = moved || raise || rereplay;
  if (extends && rb_lockstep_no_invent_at(now_tick())) {
    psx_log(PSX_LOG_ERROR,
            "morvathen: rb tip-extend FOLLOW REFUSED epoch=%u %u\xE2\x86\x92%u \xE2\x80\x94 FMV lockstep (keep "
            "target)\n",
            m.epoch, from, m.target);
    if (raise || moved) {
      give_up_follow(0, "tip-extend refused (FMV lockstep)");
      return;
    }
    f.mismatch = m.mismatch;  // its repeats are repeats
    f.post_sent = 0;
    return;
  }
  if (raise && m.target - m.load > kExtendSpan) {
    psx_log(PSX_LOG_INFO,
            "morvathen: rb tip-extend FOLLOW SPAN CAP epoch=%u %u\xE2\x86\x92%u \xE2\x80\x94 tip-hold commit\n",
            m.epoch, from, m.target);
    give_up_follow(0, "tip-extend past the longest episode");
    return;
  }
  if (extends) {
    f.peer_post = Digest{};
    f.decided = 0;  // verified again at the new target
    ep.follow_verified.pending = 0;
  }
  if (raise || rereplay)
    psx_log(PSX_LOG_INFO, "morvathen: rb tip-extend FOLLOW epoch=%u %u\xE2\x86\x92%u slot=%d rereplay=%d\n", m.epoch,
            from, m.target, int(m.seat), rereplay ? 1 : 0);
  if (moved) f.peer_baseline = Digest{};
  f.target = m.target;
  f.load = m.load;
  f.mismatch = m.mismatch;
  f.baseline_sent = f.post_sent = f.hole_logged = 0;
  psx_rb_seals_open(&ep.seals, m.epoch, m.load, m.target);
  if (moved) {
    follow_resimulate(m);
  } else if (rereplay && !raise && busy()) {
    psx_log(PSX_LOG_INFO,
            "morvathen: rb tip-extend FOLLOW rereplay SKIP epoch=%u prefer_plus=%u tip=%u (already repairing)\n",
            m.epoch, m.mismatch, m.target);
  } else if (rereplay) {
    psx_log(PSX_LOG_INFO,
            "morvathen: rb tip-extend FOLLOW rereplay epoch=%u %u\xE2\x86\x92%u prefer_plus=%u (phase=%d)\n", m.epoch,
            from, m.target, m.mismatch, busy() ? kReplay : kVerify);
    follow_resimulate(m);
  }
  std::fflush(stderr);
}

// Seal rows of the followed episode: each must equal the input that arrived
// here.
void check_rows(uint32_t epoch, uint32_t base, uint32_t first, const VoskInputFrame *rows, uint32_t count) {
  if (epoch != ep.follow.epoch || base != ep.follow.load) return;
  psx_rb_seals_note(&ep.seals, first, count);
  for (uint32_t i = 0; i < count; i++) {
    const uint32_t tick = base + 1 + first + i;
    PsxNetPad pad;
    if (!ep.ops.real_input || !ep.ops.real_input(peer_seat(), tick, &pad)) continue;
    if (pad.buttons == rows[i].buttons && int8_t(pad.lx - 0x80) == rows[i].stick_x &&
        int8_t(pad.ly - 0x80) == rows[i].stick_y)
      continue;
    if (sparse(++ep.st.seal_rows_differ))
      psx_log(PSX_LOG_INFO, "morvathen: rb seal row differs epoch=%u tick=%u sealed=%04x here=%04x\n", epoch, tick,
              rows[i].buttons, pad.buttons);
  }
}

void unstash_rows(const PsxRbSealBlock *b, uint32_t slot, void *) {
  psx_log(PSX_LOG_INFO, "morvathen: rb seal_rows unstash epoch=%u slot=%u row_begin=%u n=%u\n", b->epoch, slot,
          b->first, b->count);
  check_rows(b->epoch, b->base, b->first, b->rows, b->count);
}

// The followed episode verified at its target (`committed`: its opener
// committed it); decided once per target. The matching digests prove the
// target.
void follow_verified(Follow &f, bool committed) {
  f.decided = 1;
  raise_agreed(f.target);
  ep.follow_verified = {1, committed ? 1 : 0, f.target};
}

// The decision after a followed episode verified, once this seat neither
// re-simulates (a hop cannot begin then) nor has an episode of its own open
// (whose own decision comes); none in a synchronised save or load.
void decide_followed() {
  auto &v = ep.follow_verified;
  if (!v.pending || busy()) return;
  v.pending = 0;
  if (own_phase() == kClosed && g_np.barrier_phase == NP_PHASE_NONE) ownership_on_follow_verified(v.tip, v.committed);
}

// An episode besides `epoch` keeps this seat from following one: our own
// open one, or a re-simulation under way.
bool open_besides(uint32_t epoch) {
  return (own_phase() != kClosed && ep.own.epoch != epoch) || busy();
}

// Our own episode and a peer's BEGIN of another epoch: a hold of ours
// commits; of two episodes opened at once the lower seat's goes on. 0 when
// the BEGIN is dropped.
bool settle_dual(const PsxRbSyncMsg &m) {
  Own &o = ep.own;
  if (own_phase() == kHold && o.epoch != m.epoch) {
    psx_log(PSX_LOG_INFO,
            "morvathen: rb tip-hold yield FOLLOW new epoch=%u (was epoch=%u) \xE2\x80\x94 tip-hold commit\n", m.epoch,
            o.epoch);
    finalize_hold();
  }
  if (own_phase() == kClosed || o.epoch == m.epoch) return true;
  switch (psx_rb_follow_tie_break(o.epoch, m.epoch, !o.peer_baseline.valid)) {
    case PSX_RB_TIE_YIELD: {
      const bool applied = !(ep.ops.load_waiting && ep.ops.load_waiting());
      psx_log(PSX_LOG_INFO, "morvathen: rb tie-break YIELD our epoch=%u to peer epoch=%u (slot %u beats %u%s)\n",
              o.epoch, m.epoch, m.epoch & 7u, o.epoch & 7u, applied ? "; post-snap" : "");
      ep.st.yielded++;
      close_own(0, 0, true, "tie-break yield (dual initiation)", false);
      cooldown(0, "tie-break yield");
      return true;
    }
    case PSX_RB_TIE_WIN:
      ep.st.won++;
      psx_rb_follow_log_win(&g_rb_follow.won, o.epoch, m.epoch);
      return false;
    default:
      return true;
  }
}

// The load tick of a peer's BEGIN: in the snapshot ring (or a state that
// stands for it) and not past the confirmed frontier, past the movie gate
// (`kf_episode`: a key-frame episode). 0 when refused.
bool load_admissible(const PsxRbSyncMsg &m, int &kf_episode) {
  if (rb_fmv_follow_gate(m.epoch, m.mismatch, m.load, m.flags, &kf_episode)) {
    refuse_now(m);
    return false;
  }
  // Without a ring (null) there is nothing to check. A chain's hop may load
  // at the tip its pin holds.
  const PsxRbFollowSnapView sv{!ep.ops.ring_has || ring_serves(m.load),
                               psx_rb_ownership_chain()->skip_snap,
                               g_rb.agreed_valid,
                               g_rb.agreed_through,
                               m.load,
                               psx_netplay_rb_media_kf_on(),
                               kf_episode};
  const int snap = psx_rb_follow_snap_check(&sv);
  if (!snap) {
    psx_log(PSX_LOG_ERROR,
            "morvathen: rb follow REFUSED epoch=%u load=%u \xE2\x80\x94 snap missing (ring count=%d newest=%u)\n",
            m.epoch, m.load, psx_netplay_rb_snap_count(), ring_newest(now_tick()));
    refuse_now(m);
    return false;
  }
  if (snap == 2) psx_log(PSX_LOG_INFO, "morvathen: rb follow skip-snap load=%u (ownership chain tip)\n", m.load);
  heal_agreed_watermark_if_aged_out();  // lets the agreement skip a stale gap too
  advance_agreed_watermark_from_hc();
  const PsxRbFollowFrontierView fv = psx_rb_follow_view(ep.ops.resolved_through ? ep.ops.resolved_through() : 0);
  const uint32_t frontier = psx_rb_follow_load_frontier(&fv);
  if (frontier && m.load > frontier) {
    psx_log(PSX_LOG_ERROR,
            "morvathen: rb follow REFUSED epoch=%u load=%u \xE2\x80\x94 past frontier=%u (unconfirmed tip)\n", m.epoch,
            m.load, frontier);
    refuse_now(m);
    return false;
  }
  return true;
}

// A peer's BEGIN: the followed episode again, or a new one to follow, keep
// for later, drop or refuse.
void begin_follower(const PsxRbSyncMsg &m) {
  Follow &f = ep.follow;
  if (m.epoch == f.epoch && f.open) {
    follow_extend(m);
    return;
  }
  // Once aborted, refused or diverged, a late repeat.
  if (m.epoch == f.epoch && m.epoch != g_rb_follow.last_commit_epoch) return;
  if (!settle_dual(m)) return;
  if (open_besides(m.epoch)) {
    if (m.epoch != ep.own.epoch && m.epoch != g_rb_follow.last_commit_epoch)
      psx_rb_follow_stash(&g_rb_follow.stash, &m);
    return;
  }
  char why[64];
  if (psx_rb_follow_zombie(m.epoch, m.load, g_rb_follow.last_commit_epoch, g_rb.agreed_valid,
                           g_rb.agreed_through, why, sizeof why)) {
    refuse(m, why, false);
    return;
  }
  if (!ep.ops.holds_tick || !ep.ops.holds_tick(m.load)) {
    refuse(m, "records no longer reach the load tick", true);
    return;
  }
  int kf_episode = 0;
  if (!load_admissible(m, kf_episode)) return;
  if ((m.epoch >> 3) > ep.counter) ep.counter = m.epoch >> 3;
  rb_fmv_follow_begin(m.mismatch, m.load, m.target, m.flags, kf_episode);
  g_rb_follow.nack.pending = 0;
  psx_rb_follow_stash_drop(&g_rb_follow.stash, m.epoch);
  f = Follow{m.epoch, m.load, m.target, 1, 0, 0, {}, {}, 0, 0, 0, 0, m.mismatch};
  ep.st.followed++;
  psx_rb_seals_open(&ep.seals, m.epoch, m.load, m.target);
  psx_log(PSX_LOG_ERROR,
          "morvathen: rb follow epoch=%u mismatch=%u load=%u target=%u media_kf=%d (snaps=%d local_slot=%d)\n", m.epoch,
          m.mismatch, m.load, m.target, (m.flags & PSX_RB_BEGIN_MEDIA_KF) ? 1 : 0, psx_netplay_rb_snap_count(),
          g_np.local_slot);
  std::fflush(stderr);
  if (ep.stash.digest.valid && ep.stash.epoch == m.epoch) f.peer_baseline = ep.stash.digest;
  ep.stash.digest.valid = 0;
  psx_rb_seals_unstash(&ep.seals, m.epoch, unstash_rows, nullptr);
  follow_resimulate(m);
}

// A BEGIN kept while another episode was open, once none is.
void apply_stashed_begin() {
  PsxRbSyncMsg m{};
  if (!g_rb_follow.stash.valid || open_besides(g_rb_follow.stash.msg.epoch)) return;
  if (psx_rb_follow_unstash(&g_rb_follow.stash, g_rb_follow.last_commit_epoch, &m)) begin_follower(m);
}

void step_follow() {
  Follow &f = ep.follow;
  if (!f.open) return;
  send_baseline(f.epoch, f.load, &f.baseline_sent);
  // A hole in the peer's seal rows holds the post: the peer announces the
  // episode again, with its rows, until it has the post.
  uint32_t lo = 0, hi = 0;
  if (psx_rb_seals_complete(&ep.seals, &lo, &hi)) {
    // A key-frame episode posts once its key frame is in.
    if (!psx_netplay_rb_media_kf_holds_digests()) send_post(f.epoch, f.target, &f.post_sent, &f.post_ms, nullptr);
  } else if (!f.hole_logged) {
    // Usually rows still on their way (reordered behind the BEGIN).
    f.hole_logged = 1;
    if (sparse(++ep.st.seal_holes))
      psx_log(PSX_LOG_ERROR,
              "morvathen: rb seal rows hole epoch=%u ticks %u..%u missing \xE2\x80\x94 post held (%u so far)\n",
              f.epoch, f.load + 1 + lo, f.load + 1 + hi, ep.st.seal_holes);
  }
  const char *part = nullptr;
  const int base = psx_netplay_rb_media_kf_episode() ? 0 : compare(f.load, f.peer_baseline, false, &part);
  const bool waits = base < 0 || psx_netplay_rb_media_kf_holds_digests();
  const int post = waits ? 0 : compare(f.target, f.peer_post, true, &part);
  if (base >= 0 && post >= 0) {
    if (post > 0 && f.post_sent && !f.decided) follow_verified(f, false);
    return;
  }
  psx_log(PSX_LOG_INFO, "morvathen: rb followed episode epoch=%u %s %s diverges (load=%u target=%u)\n", f.epoch,
          base < 0 ? "baseline" : "post", part, f.load, f.target);
  std::fflush(stderr);
  f.open = 0;
}

}  // namespace psx_rb_ep
