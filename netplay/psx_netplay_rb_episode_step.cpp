// Each pump of our own episode, and its extension by a correction or a peer commit below it.
#include <cstdio>
#include <cstring>

#include "netplay/psx_netplay_rb_episode_impl.h"
#include "util/psx_log.h"

namespace psx_rb_ep {

// The tick a commit below our extension lands on: `c` when the ring holds
// it, else the pin's when at or below it, else the newest snapshot below
// it; 0 none.
uint32_t abandon_commit_tick(uint32_t c) {
  if (ring_has(c, nullptr)) return c;
  uint32_t pin = 0;
  if (psx_netplay_rb_pin_tick(&pin) && pin >= 1 && pin <= c) return pin;
  for (uint32_t t = c; t > 0 && c - t < PSX_RB_WIRE_MAX_SPAN; t--)
    if (ring_has(t, nullptr)) return t;
  return 0;
}

// The peer committed our episode at a tick inside an extension of it: a
// hold commits there, a re-simulating or verifying episode ends and both
// seats realign to that tick. 1 when it ended the extension or the hold.
bool maybe_abandon_tip_extend() {
  Own &o = ep.own;
  const uint32_t c = ep.peer_commit.tick;
  if (own_phase() == kClosed || ep.peer_commit.epoch != o.epoch || !c) return false;
  uint32_t f = o.extend_from;
  if (own_phase() == kHold && !f) {
    f = o.rereplay.pending ? o.rereplay.from : 0;
    if (!f) {
      if (c < o.target) return false;
      psx_log(PSX_LOG_INFO,
              "morvathen: rb tip-hold peer COMMIT epoch=%u tick=%u \xE2\x80\x94 finalize (peer left episode)\n",
              o.epoch, c);
      finalize_hold();
      return true;
    }
  }
  if (own_phase() != kHold && (!f || (own_phase() == kVerify && (!o.post_sent || c >= o.target)))) return false;
  if (c > o.target || !((f < c && c < o.target) || c == f || own_phase() == kHold)) return false;
  const uint32_t at = abandon_commit_tick(c);
  if (!at) return false;
  if (at != c)
    psx_log(PSX_LOG_WARN, "morvathen: rb tip-extend abandon snap fallback commit=%u \xE2\x86\x92 snap=%u\n", c, at);
  if (own_phase() == kHold) {
    psx_log(PSX_LOG_INFO,
            "morvathen: rb tip-extend ABANDON (TipHold) \xE2\x80\x94 peer COMMIT epoch=%u tick=%u (extend_from=%u "
            "tip=%u) \xE2\x80\x94 finalize\n",
            o.epoch, c, f, o.target);
    o.rereplay = {1, at, o.rereplay.mismatch};
    finalize_hold();
    return true;
  }
  psx_log(PSX_LOG_INFO,
          "morvathen: rb tip-extend ABANDON \xE2\x80\x94 peer COMMIT epoch=%u tick=%u (extend_from=%u post_target=%u) "
          "\xE2\x80\x94 commit there\n",
          o.epoch, c, f, o.post_sent ? o.target : 0u);
  psx_rb_agreed_set(at);
  advertise_agreed_resolved(at);
  ep.streak.mismatch = 0;
  close_own(0, at, true, "tip-extend abandon (peer committed below extension)");
  realign_to(at, "tip-extend abandon");
  cooldown(0, "tip-extend abandon");
  return true;
}

void step_own() {
  Own &o = ep.own;
  if (own_phase() == kClosed || maybe_abandon_tip_extend()) return;
  const uint32_t tick = now_tick();
  send_baseline(o.epoch, o.load, &o.baseline_sent);
  const char *part = nullptr;
  // A key frame replaces the load tick's machine: its baselines may differ.
  if (!(o.flags & PSX_RB_BEGIN_MEDIA_KF) && compare(o.load, o.peer_baseline, false, &part) < 0) {
    char why[96];
    std::snprintf(why, sizeof why, "baseline %s diverge load=%u peer=%08x/%08x/%08x", part, o.load,
                  o.peer_baseline.core, o.peer_baseline.av, o.peer_baseline.aux);
    abort_own(PSX_RB_ABORT_BASELINE, why);
    return;
  }
  if (own_phase() == kVerify) {
    if (!psx_netplay_rb_media_kf_holds_digests()) send_post(o.epoch, o.target, &o.post_sent, &o.post_ms, &o.local_post);
    if (o.local_post.valid && !o.peer_post.valid && ep.peer_resolved >= o.target) {
      // The peer's digests agree with ours through the target: its POST was lost.
      if (sparse(++ep.resolved_accepts))
        psx_log(PSX_LOG_ERROR,
                "morvathen: rb verify accept peer RESOLVED tip=%u (local_post=%u \xE2\x80\x94 POST may have been "
                "lost)\n",
                ep.peer_resolved, o.target);
      o.peer_post = o.local_post;
    }
    if (o.local_post.valid && o.peer_post.valid) {
      if (const char *p = differing_part(o.local_post, o.peer_post)) {
        char why[96];
        std::snprintf(why, sizeof why, "post %s diverge local=%08x/%08x peer=%08x/%08x", p, o.local_post.core,
                      o.local_post.av, o.peer_post.core, o.peer_post.av);
        abort_own(PSX_RB_ABORT_POST, why);
        return;
      }
      ownership_on_post_match(o.target);  // live, tip hold or the chain's next episode
      return;
    }
  }
  if (own_phase() == kHold && release_hold()) return;
  const bool unanswered = !o.peer_baseline.valid || (own_phase() == kVerify && !o.peer_post.valid);
  if (unanswered && own_phase() != kReplay && tick - o.announced_at >= kAnnounceTicks) {
    o.flags |= PSX_RB_BEGIN_EXTENDED;
    announce(o);
  }
}

// Our episode extended to `target`: both posts start again from `phase`
// and the peers hear the new target.
void grow_own(Own &o, uint32_t target, int phase) {
  o.target = target;
  vosk_rb_extend_target(ep.rb, target);
  vosk_rb_set_phase(ep.rb, uint32_t(phase));
  o.flags |= PSX_RB_BEGIN_EXTENDED;
  o.local_post = o.peer_post = Digest{};
  announce(o);
}

// A correction of `seat` at `mismatch` while our episode verifies or holds
// at its tip, `newest` the newest tick run: PSX_RB_REWIND_EXTENDED (the
// driver re-simulates now) or PSX_RB_REWIND_ABSORBED, or -1 when the episode
// cannot take it in (`*why`).
int extend_own(uint32_t mismatch, uint32_t newest, int seat, const char **why) {
  Own &o = ep.own;
  const auto decline = [&](const char *reason) {
    *why = reason;
    if (own_phase() == kHold)
      psx_log(PSX_LOG_ERROR, "morvathen: rb %s mismatch=%u \xE2\x80\x94 tip-hold commit\n", reason, mismatch);
    return -1;
  };
  // A wrong load tick (or one before it) only a load before it repairs.
  if (mismatch <= o.load) return decline("tip-extend refused (before load tick)");
  if (seat >= 0 && o.corrected >= 0 && seat != o.corrected) return decline("tip-extend refused (other seat)");
  const uint32_t c = ep.peer_commit.tick;
  if (ep.peer_commit.epoch == o.epoch && c >= 1 && c <= o.target) {
    if (ep.refused_logged != mismatch) {
      ep.refused_logged = mismatch;
      psx_log(PSX_LOG_ERROR,
              "morvathen: rb tip-extend REFUSED mismatch=%u \xE2\x80\x94 peer COMMIT epoch=%u tick=%u (tip=%u)\n",
              mismatch, o.epoch, c, o.target);
    }
    if (own_phase() == kHold && !o.rereplay.pending && !o.extend_from) o.extend_from = o.target;
    maybe_abandon_tip_extend();
    return PSX_RB_REWIND_ABSORBED;
  }
  uint32_t target = newest > o.target ? newest : o.target;
  if (target < mismatch) target = mismatch;
  if (target - o.load > kExtendSpan) {
    if (own_phase() == kHold)
      psx_log(PSX_LOG_INFO,
              "morvathen: rb tip-extend SPAN CAP epoch=%u %u\xE2\x86\x92%u (seal span would exceed %u) \xE2\x80\x94 "
              "tip-hold commit\n",
              o.epoch, o.target, target, kExtendSpan);
    *why = "tip-extend refused (span cap)";
    return -1;
  }
  // The corrected seat's inputs that arrived replace its rows sealed from predictions.
  if (seat >= 0 && vosk_rb_tick_in_sealed_span(ep.rb, mismatch) &&
      vosk_rb_resign_slot_range(ep.rb, uint32_t(seat), mismatch, o.target))
    ep.st.resigned++;
  // States already run are wrong from the mismatch on.
  const bool rereplay = mismatch <= ran_through();
  if (own_phase() == kHold && rereplay) {
    // Deferred to the hold's release; the driver keeps the tick unconfirmed.
    if (o.rereplay.pending && mismatch >= o.rereplay.mismatch) return PSX_RB_REWIND_ABSORBED;  // known already
    if (!o.rereplay.pending) o.rereplay = {1, o.target, mismatch};
    o.rereplay.mismatch = mismatch;
    o.extend_from = o.rereplay.from;
    ep.st.extended++;
    hold_note_extension(target);
    psx_log(PSX_LOG_ERROR,
            "morvathen: rb tip-extend rereplay DEFER epoch=%u mismatch=%u from=%u tip=%u slot=%d coalesce_n=%u\n",
            o.epoch, mismatch, o.rereplay.from, target, seat, o.hold.coalesce_n);
    std::fflush(stderr);
    return PSX_RB_REWIND_ABSORBED;
  }
  ep.st.extended++;
  if (o.mismatch > mismatch) o.mismatch = mismatch;
  if (target > o.target)
    psx_log(PSX_LOG_ERROR,
            "morvathen: rb tip-extend epoch=%u %u\xE2\x86\x92%u mismatch=%u slot=%d (light=0 rereplay=%d)\n", o.epoch,
            o.target, target, mismatch, seat, rereplay ? 1 : 0);
  else
    psx_log(PSX_LOG_ERROR, "morvathen: rb tip-extend same-target rereplay epoch=%u mismatch=%u tip=%u slot=%d\n",
            o.epoch, mismatch, target, seat);
  std::fflush(stderr);
  o.extend_from = o.target;
  // A raise is taken into a hold (one verifying a raise of it too); a
  // re-simulation now ends it.
  if (rereplay)
    o.hold = Hold{};
  else if (o.hold.enter_ms)
    hold_note_extension(target);
  // Nothing run so far changes: it verifies at the new target once that ran.
  grow_own(o, target, rereplay ? kReplay : kVerify);
  return rereplay ? PSX_RB_REWIND_EXTENDED : PSX_RB_REWIND_ABSORBED;
}

}  // namespace psx_rb_ep
