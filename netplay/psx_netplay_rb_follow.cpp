// Decisions on a peer's BEGIN and the follower's refusals; see the header.
#include "netplay/psx_netplay_rb_follow.h"

#include <cstdio>
#include <cstring>

#include "netplay/psx_netplay_rb_state.h"
#include "netplay/psx_netplay_state.h"
#include "util/psx_log.h"

// Judges a peer's BEGIN and carries the refusals that follow from it. The decision functions work
// on the values and records handed to them, while the functions from the reset on connect them to
// the shared state in g_rb_follow, g_rb and g_np. A refusal goes through the log, becomes the one
// pending record, is sent at once, and is then repeated by the pump until its send count runs out.
// The reset has to run before the first BEGIN is judged.
PsxRbFollowState g_rb_follow;

namespace {

// The low three bits of an epoch carry its seat: epochs 10 and 18 both belong to seat 2.
uint32_t seat_of(uint32_t epoch) {
  return epoch & 7u;
}

void flush() {
  std::fflush(stderr);
}

}  // namespace

extern "C" {

// With ours 9 (seat 1) and the peer's 16 (seat 0), we yield while unanswered and go on once
// answered. Equal seats go on in both cases.
int psx_rb_follow_tie_break(uint32_t ours, uint32_t peer, int unanswered) {
  if (unanswered && seat_of(peer) < seat_of(ours)) return PSX_RB_TIE_YIELD;
  if (seat_of(ours) < seat_of(peer)) return PSX_RB_TIE_WIN;
  return PSX_RB_TIE_GO_ON;
}

void psx_rb_follow_log_win(PsxRbTieBreakLog *l, uint32_t ours, uint32_t peer) {
  // `any` tells a zeroed record from a real pair of epochs 0 and 0.
  if (l->any && l->ours == ours && l->peer == peer) {
    l->repeats++;
    return;
  }
  if (l->repeats) psx_log(PSX_LOG_INFO, "morvathen: rb tie-break WIN (suppressed %u repeats)\n", l->repeats);
  *l = PsxRbTieBreakLog{ours, peer, 0, 1};
  psx_log(PSX_LOG_DEBUG,
          "morvathen: rb tie-break WIN our epoch=%u over peer epoch=%u (slot %u beats %u) \xE2\x80\x94 drop\n", ours,
          peer, seat_of(ours), seat_of(peer));
  flush();
}

int psx_rb_follow_zombie(uint32_t epoch, uint32_t load, uint32_t last_commit_epoch, int agreed_valid,
                         uint32_t agreed_through, char *buf, size_t n) {
  if (epoch == last_commit_epoch) {
    std::snprintf(buf, n, "already committed (zombie epoch)");
    return 1;
  }
  // A load at the watermark itself passes: with 100 agreed, 99 is refused and 100 is not.
  if (agreed_valid && load < agreed_through) {
    std::snprintf(buf, n, "behind agreed tip=%u (zombie load)", agreed_through);
    return 1;
  }
  return 0;
}

void psx_rb_follow_stash(PsxRbBeginStash *s, const PsxRbSyncMsg *m) {
  s->valid = 1;
  s->msg = *m;
  // The flag outlives an overwrite, so the epoch logged here may be older than the one finally
  // taken.
  if (s->logged) return;
  s->logged = 1;
  psx_log(PSX_LOG_INFO,
          "morvathen: rb BEGIN stashed epoch=%u load=%u target=%u (local episode still active \xE2\x80\x94 apply "
          "when idle)\n",
          m->epoch, m->load, m->target);
  flush();
}

void psx_rb_follow_stash_drop(PsxRbBeginStash *s, uint32_t epoch) {
  if (s->valid && s->msg.epoch == epoch) s->valid = s->logged = 0;
}

int psx_rb_follow_unstash(PsxRbBeginStash *s, uint32_t last_commit_epoch, PsxRbSyncMsg *out) {
  if (!s->valid) return 0;
  // Cleared before the epoch test, so a BEGIN of the committed epoch is dropped and not offered
  // again.
  s->valid = s->logged = 0;
  if (s->msg.epoch == last_commit_epoch) return 0;
  *out = s->msg;
  psx_log(PSX_LOG_INFO, "morvathen: rb BEGIN unstash epoch=%u load=%u target=%u\n", out->epoch, out->load, out->target);
  flush();
  return 1;
}

int psx_rb_follow_refuse_log(PsxRbRefuseLog *l, uint32_t epoch, uint32_t load, const char *reason) {
  const bool said = reason && *reason;
  if (l->any && l->epoch == epoch && l->load == load) {
    // The count is cumulative and leaves out the first refusal: the 33rd refusal in a row logs
    // +32, the 65th +64.
    if (++l->repeats % PSX_RB_FOLLOW_REFUSE_EVERY == 0) {
      psx_log(PSX_LOG_ERROR, "morvathen: rb follow REFUSED (+%u similar epoch=%u load=%u)%s%s\n", l->repeats, epoch,
              load, said ? " \xE2\x80\x94 " : "", said ? reason : "");
      flush();
    }
    return 0;
  }
  if (l->repeats)
    psx_log(PSX_LOG_ERROR, "morvathen: rb follow REFUSED (+%u similar epoch=%u load=%u)\n", l->repeats, l->epoch,
            l->load);
  *l = PsxRbRefuseLog{epoch, load, 0, 1};
  if (said)
    psx_log(PSX_LOG_ERROR, "morvathen: rb follow REFUSED epoch=%u load=%u \xE2\x80\x94 %s\n", epoch, load, reason);
  flush();
  return 1;
}

int psx_rb_follow_nack_store(PsxRbFollowNack *n, uint32_t epoch, uint32_t mismatch, uint32_t load, uint32_t target,
                             int32_t seat) {
  // The pending record keeps its send count, so a BEGIN that keeps arriving cannot restart the
  // run. Once the run has ended, the same refusal is stored afresh.
  if (n->pending && n->epoch == epoch && n->load == load) return 0;
  *n = PsxRbFollowNack{1, epoch, mismatch, load, target, seat, 0};
  return 1;
}

int psx_rb_follow_nack_due(PsxRbFollowNack *n) {
  if (!n->pending) return 0;
  if (n->sends >= PSX_RB_FOLLOW_NACK_SENDS) {
    n->pending = 0;
    return 0;
  }
  // The last send clears `pending` but still returns 1, so that copy goes out.
  if (++n->sends >= PSX_RB_FOLLOW_NACK_SENDS) n->pending = 0;
  return 1;
}

uint32_t psx_rb_follow_nack_frontier(const PsxRbFollowFrontierView *v) {
  const bool ring = v->ring_count != 0;
  // With 90 agreed, the ring starting at 100 and the digests confirmed through 120, this falls
  // through and 120 is reported.
  if (v->agreed_valid && (!ring || v->agreed_through >= v->ring_oldest)) return v->agreed_through;
  if (v->hc_confirmed && (!ring || v->hc_through >= v->ring_oldest)) return v->hc_through;
  return 0;
}

uint32_t psx_rb_follow_load_frontier(const PsxRbFollowFrontierView *v) {
  if (!v->agreed_valid && !v->hc_confirmed) return 0;
  // A valid watermark is used even when the ring starts above it; there is no fallback to the
  // digest agreement as in the NACK's frontier. With 90 agreed and the ring starting at 100 the
  // result is 0, whatever the digests confirm.
  const uint32_t f = v->agreed_valid ? v->agreed_through : v->hc_through;
  if (v->ring_count && v->ring_oldest > f) return 0;
  return v->resolved_through > f ? v->resolved_through : f;
}

int psx_rb_follow_snap_check(const PsxRbFollowSnapView *v) {
  if (v->ring_has_load) return 1;
  if (v->skip_snap && v->agreed_valid && v->agreed_through == v->load) return 2;
  if (v->media_kf_on && v->kf_episode) return 2;
  return 0;
}

void psx_rb_follow_reset(void) {
  std::memset(&g_rb_follow, 0, sizeof g_rb_follow);
  // Left at zero, it would match a BEGIN of epoch 0 and have it refused as already committed.
  g_rb_follow.last_commit_epoch = PSX_RB_NO_EPOCH;
}

PsxRbFollowFrontierView psx_rb_follow_view(uint32_t resolved_through) {
  PsxRbFollowFrontierView v{};
  v.agreed_valid = g_rb.agreed_valid;
  v.agreed_through = g_rb.agreed_through;
  const uint32_t h = vosk_hc_resolved_through(&g_np.hash_confirm);
  // An agreement that reaches only tick 0 counts as unconfirmed.
  v.hc_confirmed = h && vosk_hc_confirm_through(&g_np.hash_confirm, h);
  v.hc_through = h;
  // Without snapshots both ring fields stay 0, which switches off the ring bound in the frontier
  // functions.
  if (g_rb.ring && zib_snap_ring_count(g_rb.ring)) {
    v.ring_count = zib_snap_ring_count(g_rb.ring);
    v.ring_oldest = zib_snap_ring_oldest_tick(g_rb.ring);
  }
  v.resolved_through = resolved_through;
  return v;
}

void send_follow_nack(uint32_t epoch, uint32_t mismatch, uint32_t load, int32_t seat, int log) {
  // The NACK's frontier does not read the resolved tick, so 0 will do.
  const PsxRbFollowFrontierView v = psx_rb_follow_view(0);
  const uint32_t frontier = psx_rb_follow_nack_frontier(&v);
  vosk_session_send_rb_sync(g_np.session, epoch, mismatch, load, frontier, uint8_t(seat < 0 ? 0 : seat),
                            PSX_RB_SYNC_NACK, 0);
  if (!log) return;
  psx_log(PSX_LOG_INFO, "morvathen: rb follow NACK epoch=%u load=%u frontier=%u\n", epoch, load, frontier);
  flush();
}

int follow_refuse_nack(uint32_t epoch, uint32_t mismatch, uint32_t load, uint32_t target, uint32_t seat,
                       const char *reason) {
  const int logged = psx_rb_follow_refuse_log(&g_rb_follow.refused, epoch, load, reason);
  PsxRbFollowNack &n = g_rb_follow.nack;
  if (!psx_rb_follow_nack_store(&n, epoch, mismatch, load, target, int32_t(seat))) return 0;
  send_follow_nack(epoch, mismatch, load, n.seat, logged);
  // The direct send counts as the first, leaving the pump at most 23 more.
  n.sends = 1;
  return 1;
}

void follow_refuse_now(uint32_t epoch, uint32_t mismatch, uint32_t load, uint32_t target, uint32_t seat) {
  PsxRbFollowNack &n = g_rb_follow.nack;
  // Replaces whatever is pending, even the same refusal, so the send count starts over and an
  // older refusal is no longer repeated.
  n = PsxRbFollowNack{1, epoch, mismatch, load, target, int32_t(seat), 0};
  send_follow_nack(epoch, mismatch, load, n.seat, 1);
  n.sends = 1;
}

void psx_rb_follow_pump(void) {
  PsxRbFollowNack &n = g_rb_follow.nack;
  // Without a session the function returns before counting, so no send is used up.
  if (!g_np.session || !n.pending) return;
  const PsxRbFollowNack copy = n;
  if (psx_rb_follow_nack_due(&n)) send_follow_nack(copy.epoch, copy.mismatch, copy.load, copy.seat, 0);
}

}  // extern "C"
