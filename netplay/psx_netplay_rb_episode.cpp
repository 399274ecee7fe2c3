// Rollback episodes agreed over the wire; see the header. The C interface.
#include <cstdio>
#include <cstring>

#include "netplay/psx_netplay_rb_episode_impl.h"
#include "util/psx_log.h"

using namespace psx_rb_ep;

extern "C" {

void psx_rb_episode_reset(const PsxRbEpisodeOps *ops) {
  engine_destroy();
  std::memset(&ep, 0, sizeof ep);
  if (ops) {
    ep.ops = *ops;
    engine_create();
  }
  psx_rb_follow_reset();
  psx_rb_agreed_reset();
}

void psx_rb_episode_restart(void) {
  ep.own = Own{};
  vosk_rb_session_reset(ep.rb);
  vosk_rb_demote_resolved_through(ep.rb, 0);
  ep.follow = Follow{};
  ep.follow_verified = {};
  ep.stash = {};
  ep.peer_resolved = 0;
  ep.peer_gate = PsxRbPeerGate{};
  ep.holdoff_t0_ms = 0;
  psx_rb_agreed_reset();  // ticks advertised before the load say nothing of the loaded match
  g_rb_follow.stash = PsxRbBeginStash{};
  g_rb_follow.nack = PsxRbFollowNack{};
}

int psx_rb_episode_rewind(uint32_t mismatch, uint32_t load, uint32_t target, int corrected_seat) {
  if (!g_np.session) return PSX_RB_REWIND_OPENED;
  Own &o = ep.own;
  if (own_phase() == kVerify || own_phase() == kHold) {
    if (rb_lockstep_no_invent_at(now_tick())) {
      // No raise through movie media: the open episode ends and the rewind
      // opens a fresh episode, which carries a key frame where its ticks
      // need one.
      if (own_phase() == kHold) {
        psx_log(PSX_LOG_ERROR,
                "morvathen: rb tip-extend REFUSED mismatch=%u \xE2\x80\x94 FMV lockstep (tip-hold commit)\n", mismatch);
        finalize_hold();
      } else {
        psx_log(PSX_LOG_ERROR,
                "morvathen: rb tip-extend REFUSED mismatch=%u \xE2\x80\x94 FMV lockstep (verify epoch=%u given up; "
                "fresh episode)\n",
                mismatch, o.epoch);
        close_own(0, 0, true, "tip-extend refused (FMV lockstep)", false);
      }
      std::fflush(stderr);
    } else {
      const char *why = "";
      const int took = extend_own(mismatch, target, corrected_seat, &why);
      if (took >= 0) return took;
      // Not taken in: a hold commits (both seats verified its target), a
      // verifying episode is given up; a fresh episode repairs the ticks.
      if (own_phase() == kHold)
        finalize_hold();
      else
        close_own(0, 0, true, why, false);
    }
  }
  o = Own{};
  o.epoch = psx_rb_epoch_make(++ep.counter, uint32_t(g_np.local_slot));
  o.mismatch = mismatch;
  o.load = load;
  o.target = target;
  o.corrected = corrected_seat;
  o.flags = rb_media_episode_flags(mismatch, load, target);
  begin_own(o);
  ep.st.opened++;
  announce(o);
  return PSX_RB_REWIND_OPENED;
}

void psx_rb_episode_replayed(void) {
  if (own_phase() == kReplay) vosk_rb_set_phase(ep.rb, VOSK_RB_VERIFY);
}

void psx_rb_episode_apply_stashed_begin(void) {
  if (g_np.session) apply_stashed_begin();
}

void psx_rb_episode_abandon(const char *why) {
  if (own_phase() == kClosed && ep.follow.open) {
    // A followed episode this seat cannot take part in: the peer aborts it.
    give_up_follow(PSX_RB_ABORT_OTHER, why);
    return;
  }
  abort_own(PSX_RB_ABORT_OTHER, why);
}

int psx_rb_episode_rewind_suppressed(void) {
  return g_np.session && psx_rb_cooldown_active(&ep.cooldown, now_tick());
}

void psx_rb_episode_pump(void) {
  if (!g_np.session) return;
  drain_sync();
  drain_seal();
  drain_baseline();
  drain_post();
  drain_resolved();
  psx_rb_follow_pump();
  psx_netplay_rb_media_kf_pump();
  psx_netplay_rb_platform_kf_stream_step();
  psx_netplay_rb_media_heal_step();
  apply_stashed_begin();
  step_own();
  step_follow();
  decide_followed();
  advance_agreed_watermark_from_hc();
  psx_rb_agreed_heartbeat(ep.peer_resolved, clock_ms());
}

void psx_rb_episode_stats(PsxRbEpisodeStats *out) {
  if (out) *out = ep.st;
}

int psx_rb_episode_own_phase(void) {
  return own_phase();
}

int psx_rb_episode_following(void) {
  return ep.follow.open;
}

void psx_rb_episode_hold_verified(void) {
  Own &o = ep.own;
  if (own_phase() != kVerify) return;
  // A span deeper than the sealed table holds unsealed.
  if (!vosk_rb_enter_tip_hold(ep.rb)) vosk_rb_set_phase(ep.rb, VOSK_RB_TIP_HOLD);
  o.rereplay = {};
  o.reach = 0;
  Hold &h = o.hold;
  if (!h.enter_ms) {
    // A fresh hold; one re-entered after a raise goes on.
    const uint32_t sim = now_tick();
    h = Hold{};
    h.enter_ms = clock_ms();
    h.until = (sim > o.target ? sim : o.target) + PSX_RB_TIP_HOLD_RUNWAY;
  }
  h.quiet_t0_ms = 0;
  advertise_hold_tip(o);
  psx_netplay_rb_rtt_seed(o.post_ms, psx_host_mono_ms());
  psx_log(PSX_LOG_INFO, "morvathen: rb tip-hold through=%u until=%u invent_slack=%u\n", o.target, h.until,
          PSX_RB_TIP_HOLD_INVENT_SLACK);
  std::fflush(stderr);
}

void psx_rb_episode_commit_through(uint32_t tip, uint32_t sends) {
  if (!g_np.session) return;
  if (own_phase() == kHold) {
    commit_hold();
    return;
  }
  if (own_phase() == kVerify) {
    commit_own(sends, ep.own.target);
    return;
  }
  raise_agreed(tip);
  advertise_agreed_resolved(tip);
}

const char *psx_rb_episode_tip_hold_gate(uint32_t tick) {
  const Own &o = ep.own;
  if (!g_np.session || own_phase() != kHold) return nullptr;
  const int32_t buttons[2] = {wire_buttons(0, tick), wire_buttons(1, tick)};
  const PsxRbTipHoldGateView v{tick, o.target, PSX_RB_TIP_HOLD_INVENT_SLACK, 2, g_np.local_slot, buttons};
  return psx_rb_tip_hold_gate(&v);
}

int psx_rb_episode_span(uint32_t *load, uint32_t *cap) {
  if (own_phase() == kReplay) {
    *load = ep.own.load;
    *cap = 0;
    return 1;
  }
  if (!ep.follow.open || !ep.follow.resimulated) return 0;
  *load = ep.follow.load;
  *cap = ep.follow.target;
  return 2;
}

uint32_t psx_rb_episode_peer_resolved(void) {
  return ep.peer_resolved;
}

int psx_rb_episode_peer_gate_blocks(uint32_t t) {
  return g_np.session && psx_rb_peer_gate_blocks(&ep.peer_gate, ep.peer_resolved, t, clock_ms());
}

int psx_rb_episode_tip_hold_holdoff(void) {
  return g_np.session && psx_rb_tip_hold_holdoff_active(ep.holdoff_t0_ms, clock_ms());
}

void psx_rb_episode_peer_gate_rearm(void) {
  psx_rb_peer_gate_rearm(&ep.peer_gate);
}

int psx_rb_episode_hold_target(uint32_t *target) {
  if (!g_np.session || own_phase() != kHold) return 0;
  *target = ep.own.target;
  return 1;
}

int psx_rb_episode_hold_raise(uint32_t edge, uint32_t target, int seat) {
  Own &o = ep.own;
  // A key-frame episode keeps the target its key frame was exchanged for.
  if (!g_np.session || own_phase() != kHold || (o.flags & PSX_RB_BEGIN_MEDIA_KF) || o.rereplay.pending ||
      target <= o.target || target - o.load > kExtendSpan)
    return 0;
  ep.st.extended++;
  hold_note_extension(target);
  if (sparse(ep.st.extended))
    psx_log(PSX_LOG_ERROR,
            "morvathen: rb tip-extend epoch=%u %u\xE2\x86\x92%u mismatch=%u slot=%d (light=0 rereplay=0)\n", o.epoch,
            o.target, target, edge, seat);
  o.extend_from = o.target;
  grow_own(o, target, kVerify);
  return 1;
}

void psx_netplay_rb_tip_hold_block_quiet(int flag) {
  Hold &h = ep.own.hold;
  if (!g_np.session || own_phase() != kHold) return;
  h.block_quiet = flag ? 1 : 0;
  if (flag) h.quiet_t0_ms = 0;
}

int psx_rb_episode_extend(uint32_t target) {
  Own &o = ep.own;
  if (own_phase() != kReplay || target <= o.target || target - o.load > PSX_RB_WIRE_MAX_SPAN) return 0;
  o.target = target;
  vosk_rb_extend_target(ep.rb, target);
  o.flags |= PSX_RB_BEGIN_EXTENDED;
  // A follower that re-simulated faster may have posted the old target
  // already: only a post of the new one verifies it.
  o.local_post = o.peer_post = Digest{};
  announce(o);
  return 1;
}

VoskRollback *psx_rb_episode_engine(void) {
  return ep.rb;
}

}  // extern "C"
