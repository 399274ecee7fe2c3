// The peer's episode messages: sync (BEGIN, NACK, ABORT, COMMIT), seal rows, baselines, posts and resolved ticks.
#include <cstdio>
#include <cstring>

#include "netplay/psx_netplay_rb_episode_impl.h"
#include "util/psx_log.h"

namespace psx_rb_ep {

void drain_resolved() {
  uint32_t tick = 0;
  while (vosk_session_take_rb_resolved(g_np.session, &tick))
    if (tick > ep.peer_resolved) {
      ep.peer_resolved = tick;
      psx_rb_peer_gate_rearm(&ep.peer_gate);
    }
}

// A peer refused to follow our episode: realign as the refusal allows,
// never into a hole of the peer's inputs on the wire.
void take_nack(const PsxRbSyncMsg &m) {
  const uint32_t live = now_tick();
  const PsxRbNackView v{m.load, m.target, live, ep.ops.ring_has ? ring_has : nullptr, ring_newest(live), peer_wire_has,
                        nullptr};
  const PsxRbNackPlan p = psx_rb_nack_plan(&v);
  char why[96];
  if (p.path == PSX_RB_NACK_PEER_AHEAD) {
    if (ep.nack_floor < m.load) {
      ep.nack_floor = m.load;
      psx_log(PSX_LOG_INFO, "morvathen: rb peer NACK floor=%u (peer frontier=%u ahead \xE2\x80\x94 zombie/evicted)\n",
              m.load, m.target);
    }
    raise_agreed(m.target);
    advertise_agreed_resolved(m.target);
    std::snprintf(why, sizeof why, "peer follow NACK load=%u (peer tip=%u ahead)", m.load, m.target);
    close_own(p.cls, 0, true, why);
    cooldown(0, why);
    // A light episode from the peer's frontier re-simulates from there, as
    // the realignment would; without it the machine realigns.
    if (psx_rb_ownership_peer_ahead_reopen(live, m.target, ep.nack_floor, peer_seat())) return;
    if (p.realign) {
      psx_log(PSX_LOG_INFO, "morvathen: rb NACK peer-ahead realign load=%u \xE2\x86\x92 %u (frontier=%u)\n", m.load,
              p.realign, m.target);
      realign_to(p.realign, why);
    } else {
      psx_log(PSX_LOG_INFO, "morvathen: rb NACK keep-live peer-ahead load=%u frontier=%u live=%u (no rewind)\n", m.load,
              m.target, live);
    }
    return;
  }
  std::snprintf(why, sizeof why, "peer follow NACK load=%u", m.load);
  if (p.demote && g_rb.agreed_valid && g_rb.agreed_through >= m.load) {
    g_rb.agreed_through = g_rb.agreed_span_low = p.demote;
    vosk_rb_demote_resolved_through(ep.rb, p.demote);
  }
  switch (p.path) {
    case PSX_RB_NACK_REALIGN:
      if (p.hole) {
        psx_log(PSX_LOG_INFO, "morvathen: rb wire hole %u..%u after demote=%u \xE2\x80\x94 realign there would stall\n",
                p.hole_lo, p.hole_hi, p.demote);
        psx_log(PSX_LOG_INFO, "morvathen: rb NACK hole-guard realign_to=%u (demote=%u hole_end=%u)\n", p.realign,
                p.demote, p.hole_hi);
      }
      close_own(p.cls, p.realign, true, why);
      psx_log(PSX_LOG_INFO, "morvathen: rb NACK realign (snap was applied) demote=%u realign=%u live_was=%u load=%u\n",
              p.demote, p.realign, live, m.load);
      realign_to(p.realign, why);
      cooldown(0, why);
      return;
    default:
      close_own(p.cls, p.realign_wire, true, why);
      psx_log(PSX_LOG_INFO,
              "morvathen: rb NACK keep-live demote=%u realign_wire=%u live=%u (snap never applied \xE2\x80\x94 no "
              "local rewind)\n",
              p.demote, p.realign_wire, live);
      cooldown(uint32_t(p.cooldown), why);
      return;
  }
}

// A peer's ABORT: its class sets our cooldown; its realignment tick is
// honoured when a snapshot at or before it serves.
void take_abort(const PsxRbSyncMsg &m) {
  if (m.epoch == ep.peer_abort_epoch) return;
  ep.peer_abort_epoch = m.epoch;
  const uint32_t live = now_tick(), cls = m.mismatch;
  const bool own = own_phase() != kClosed && m.epoch == ep.own.epoch;
  const bool followed = ep.follow.open && m.epoch == ep.follow.epoch;
  char why[64];
  std::snprintf(why, sizeof why,
                own || followed ? "peer abort epoch=%u class=%u" : "peer abort (idle) epoch=%u class=%u", m.epoch, cls);
  if (own) close_own(cls, m.load, false, why);  // not echoed
  const bool applied = own || (followed && ep.follow.resimulated);
  if (m.epoch == ep.follow.epoch) ep.follow.open = 0;
  const uint32_t at = psx_rb_peer_abort_realign(m.load, applied, live, ep.ops.ring_has ? ring_has : nullptr, nullptr);
  const bool honoured = at && realign_to(at, why);
  if (honoured) {
    psx_log(PSX_LOG_ERROR, "morvathen: rb peer abort realign %s %u (snap=%u)\n", applied ? "follow" : "live-ahead",
            m.load, at);
    std::fflush(stderr);
    if (!applied && at + 8 < live) np_sched_arm_absurd_invent_catchup();
  }
  const int32_t ticks = psx_rb_peer_abort_cooldown(&ep.streak, cls, own || followed, honoured);
  if (ticks >= 0) cooldown(uint32_t(ticks), why);
}

// A peer's COMMIT of our own open episode: the peer left it at that tick;
// an extension of ours past it can no longer be agreed.
void take_own_commit(const PsxRbSyncMsg &m) {
  if (m.epoch == ep.peer_commit.epoch && m.load <= ep.peer_commit.tick) return;
  ep.peer_commit = {m.epoch, m.load};
  maybe_abandon_tip_extend();
}

void take_sync(const PsxRbSyncMsg &m) {
  switch (m.kind) {
    case PSX_RB_SYNC_NACK:
      ep.st.nacked++;
      psx_log(PSX_LOG_INFO, "morvathen: rb peer NACK epoch=%u load=%u (peer frontier=%u)\n", m.epoch, m.load, m.target);
      take_nack(m);
      return;
    case PSX_RB_SYNC_ABORT:
      take_abort(m);
      return;
    case PSX_RB_SYNC_COMMIT: {
      if (own_phase() != kClosed && m.epoch == ep.own.epoch) {
        take_own_commit(m);
        return;
      }
      Follow &f = ep.follow;
      // The opener commits only a target whose digests matched: one we
      // posted is verified here too.
      const bool verified = f.open && m.epoch == f.epoch && m.load == f.target && f.post_sent && !f.decided;
      const bool followed = f.open && m.epoch == f.epoch;
      if (f.open) g_rb_follow.last_commit_epoch = m.epoch;
      if (followed) rb_media_episode_committed(f.load, m.load, m.mismatch);
      f.open = 0;
      ep.streak.mismatch = 0;
      raise_agreed(m.load);
      // Both seats' states agree through the commit: the opener hears it
      // back (and its heartbeat ends once it has).
      if (followed) advertise_agreed_resolved(m.load);
      if (verified) follow_verified(f, true);
      return;
    }
    default:
      begin_follower(m);
      return;
  }
}

void drain_sync() {
  PsxRbSyncMsg m{};
  while (
      vosk_session_take_rb_sync(g_np.session, &m.epoch, &m.mismatch, &m.load, &m.target, &m.seat, &m.kind, &m.flags)) {
    m.from = vosk_session_rb_last_take_from(g_np.session);
    if (m.kind > PSX_RB_SYNC_COMMIT) m.kind = PSX_RB_SYNC_BEGIN;
    const PsxRbWireView v = view();
    const int verdict = psx_rb_wire_check_sync(&v, &m);
    if (verdict != PSX_RB_WIRE_TAKE) {
      drop(verdict, "RB_SYNC");
      continue;
    }
    take_sync(m);
  }
}

// Sealed rows of the followed episode, or of a newer one whose BEGIN has
// not arrived yet (stashed).
void drain_seal() {
  PsxRbSealBlock b{};
  uint8_t slot = 0;
  while (
      vosk_session_take_rb_seal_rows(g_np.session, &b.epoch, &b.base, &b.target, &slot, &b.first, b.rows, &b.count)) {
    const PsxRbWireView v = view();
    const int verdict = psx_rb_wire_check_seal(&v, b.epoch, b.base, b.target, b.first, b.count,
                                               vosk_session_rb_last_take_from(g_np.session));
    if (verdict != PSX_RB_WIRE_TAKE) {
      drop(verdict, "RB_SEAL_ROWS");
      continue;
    }
    if (b.epoch == ep.follow.epoch) {
      check_rows(b.epoch, b.base, b.first, b.rows, b.count);
      continue;
    }
    const uint32_t at = psx_rb_seals_stash(&ep.seals, &b);
    if (!ep.seals.stash_logged++)
      psx_log(PSX_LOG_INFO,
              "morvathen: rb seal_rows stashed epoch=%u slot=%u row_begin=%u n=%u (episode not active yet)\n", b.epoch,
              at, b.first, b.count);
  }
}

void drain_baseline() {
  uint32_t epoch = 0, load = 0, core = 0, ready = 0, av = 0, aux = 0;
  while (vosk_session_take_rb_baseline(g_np.session, &epoch, &load, &core, &ready, &av, &aux)) {
    const PsxRbWireView v = view();
    const int verdict = psx_rb_wire_check_baseline(&v, epoch, load, vosk_session_rb_last_take_from(g_np.session));
    if (verdict != PSX_RB_WIRE_TAKE) {
      drop(verdict, "RB_BASELINE");
      continue;
    }
    if (!ready) continue;  // the sender's load tick was not final yet
    const Digest d{1, core, av, aux};
    if (epoch == v.own_epoch && load == ep.own.load)
      ep.own.peer_baseline = d;
    else if (epoch == ep.follow.epoch && load == ep.follow.load)
      ep.follow.peer_baseline = d;
    else if (epoch != v.own_epoch && epoch != ep.follow.epoch)
      ep.stash = {epoch, load, d};
  }
}

void drain_post() {
  uint32_t epoch = 0, tick = 0, core = 0, av = 0;
  uint8_t flag = 0;
  while (vosk_session_take_rb_post(g_np.session, &epoch, &tick, &core, &av, &flag)) {
    const PsxRbWireView v = view();
    const int verdict = psx_rb_wire_check_post(&v, epoch, tick, vosk_session_rb_last_take_from(g_np.session));
    if (verdict != PSX_RB_WIRE_TAKE) {
      drop(verdict, "RB_POST");
      continue;
    }
    const bool own = epoch == v.own_epoch;
    Digest &peer = own ? ep.own.peer_post : ep.follow.peer_post;
    if (!peer.valid) psx_netplay_rb_rtt_note_post(own ? ep.own.post_ms : ep.follow.post_ms, psx_host_mono_ms());
    peer = Digest{1, core, av, 0};
  }
}

}  // namespace psx_rb_ep
