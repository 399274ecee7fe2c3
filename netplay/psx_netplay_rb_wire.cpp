// Checks of the peers' rollback episode messages; see the header.
#include "netplay/psx_netplay_rb_wire.h"

#include "net/vosk_protocol.h"

namespace {

uint32_t counter_of(uint32_t epoch) {
  return epoch >> 3;
}

int32_t seat_of(uint32_t epoch) {
  return int32_t(epoch & 7u);
}

// A tick the sender may speak of: not beyond the span ahead of us.
bool reachable(const PsxRbWireView *v, uint32_t tick) {
  return tick <= v->sim_tick + PSX_RB_WIRE_MAX_SPAN;
}

// The epoch of a message about either side's episode, as the sender saw it.
bool plausible_epoch(const PsxRbWireView *v, uint32_t epoch) {
  return counter_of(epoch) != 0 && (seat_of(epoch) == v->local_seat || seat_of(epoch) == v->peer_seat);
}

// Digests and rows of an episode: our own, the followed one, or a newer one
// of the peer whose BEGIN has not arrived yet (kept until it does).
int episode_class(const PsxRbWireView *v, uint32_t epoch) {
  if (epoch == v->own_epoch || epoch == v->follow_epoch) return PSX_RB_WIRE_TAKE;
  if (seat_of(epoch) == v->peer_seat && counter_of(epoch) > counter_of(v->follow_epoch)) return PSX_RB_WIRE_TAKE;
  return PSX_RB_WIRE_STALE;
}

}  // namespace

extern "C" {

int psx_rb_wire_check_sync(const PsxRbWireView *v, const PsxRbSyncMsg *m) {
  if (m->from != v->peer_seat || !plausible_epoch(v, m->epoch)) return PSX_RB_WIRE_MALFORMED;
  switch (m->kind) {
    case PSX_RB_SYNC_NACK:
      if (seat_of(m->epoch) != v->local_seat || !m->load || !reachable(v, m->target)) return PSX_RB_WIRE_MALFORMED;
      return m->epoch == v->own_epoch ? PSX_RB_WIRE_TAKE : PSX_RB_WIRE_STALE;
    case PSX_RB_SYNC_ABORT:
      return m->epoch == v->own_epoch || m->epoch == v->follow_epoch ? PSX_RB_WIRE_TAKE : PSX_RB_WIRE_STALE;
    case PSX_RB_SYNC_COMMIT:
      // The opener's commit of the followed episode, or the peer leaving ours.
      if (!m->load || !reachable(v, m->load)) return PSX_RB_WIRE_MALFORMED;
      return m->epoch == v->own_epoch || m->epoch == v->follow_epoch ? PSX_RB_WIRE_TAKE : PSX_RB_WIRE_STALE;
    default:
      if (seat_of(m->epoch) != m->from || m->load >= m->mismatch || m->mismatch > m->target ||
          m->target - m->load > PSX_RB_WIRE_MAX_SPAN || !reachable(v, m->target) ||
          (m->seat != v->local_seat && m->seat != v->peer_seat))
        return PSX_RB_WIRE_MALFORMED;
      // The followed episode again (a re-announcement or an extension) or a newer one.
      return counter_of(m->epoch) >= counter_of(v->follow_epoch) ? PSX_RB_WIRE_TAKE : PSX_RB_WIRE_STALE;
  }
}

int psx_rb_wire_check_seal(const PsxRbWireView *v, uint32_t epoch, uint32_t base, uint32_t target, uint32_t first_row,
                           uint32_t count, int32_t from) {
  if (from != v->peer_seat || counter_of(epoch) == 0 || seat_of(epoch) != from || base >= target ||
      target - base > PSX_RB_WIRE_MAX_SPAN || !reachable(v, target) || !count || count > VOSK_PROTO_MAX_SEAL_ROWS ||
      first_row > target - base || count > target - base - first_row)
    return PSX_RB_WIRE_MALFORMED;
  return episode_class(v, epoch);
}

int psx_rb_wire_check_baseline(const PsxRbWireView *v, uint32_t epoch, uint32_t load, int32_t from) {
  if (from != v->peer_seat || !plausible_epoch(v, epoch) || !reachable(v, load)) return PSX_RB_WIRE_MALFORMED;
  return episode_class(v, epoch);
}

int psx_rb_wire_check_post(const PsxRbWireView *v, uint32_t epoch, uint32_t tick, int32_t from) {
  if (from != v->peer_seat || !plausible_epoch(v, epoch) || !tick || !reachable(v, tick))
    return PSX_RB_WIRE_MALFORMED;
  if (epoch == v->own_epoch) return tick == v->own_target ? PSX_RB_WIRE_TAKE : PSX_RB_WIRE_STALE;
  if (epoch == v->follow_epoch) return tick == v->follow_target ? PSX_RB_WIRE_TAKE : PSX_RB_WIRE_STALE;
  return PSX_RB_WIRE_STALE;
}

}  // extern "C"
