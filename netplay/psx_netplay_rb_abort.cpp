// Abort classes, rewind cooldowns and the realignment plans; see the header.
#include "netplay/psx_netplay_rb_abort.h"

#include <cstdio>

#include "util/psx_log.h"

namespace {

// The newest held snapshot at or below `tick`, 0 when none.
uint32_t newest_held(uint32_t tick, int (*ring_has)(uint32_t, void *), void *ctx) {
  if (!ring_has) return 0;
  // The scan stops above tick 0 and never asks the ring about it, so a result of 0 can only mean
  // that nothing is held.
  for (uint32_t t = tick; t > 0; t--)
    if (ring_has(t, ctx)) return t;
  return 0;
}

// The last run of ticks after `from` through `live` for which the other
// seat's input is missing and that is closed before live: 1 and its ends.
bool last_closed_hole(const PsxRbNackView *v, uint32_t from, uint32_t *lo, uint32_t *hi) {
  bool found = false, in_hole = false;
  uint32_t start = 0;
  // A later hole overwrites an earlier one, so the last closed run wins. With `from` 10, inputs
  // missing at 12 and 13 and present at 14, it gives 12..13. A run still open at `live` is not
  // reported, and if no run closes, `lo` and `hi` stay untouched.
  for (uint32_t t = from + 1; t <= v->live; t++) {
    const bool present = v->wire_has(t, v->ctx) != 0;
    if (!present && !in_hole) {
      in_hole = true;
      start = t;
    } else if (present && in_hole) {
      in_hole = false;
      *lo = start;
      *hi = t - 1;
      found = true;
    }
  }
  return found;
}

}  // namespace

extern "C" {

uint32_t psx_rb_abort_cooldown_ticks(uint32_t cls) {
  static const uint32_t kTicks[4] = {0, 24, 48, 90};
  return cls < 4 ? kTicks[cls] : 24u;
}

PsxRbAbortPlan psx_rb_abort_plan(PsxRbAbortStreak *s, int why, uint32_t fork_cap, uint32_t realign) {
  PsxRbAbortPlan p{};
  if (why == PSX_RB_ABORT_BASELINE) {
    const uint32_t fork = fork_cap ? fork_cap : realign;
    s->fork_repeats = s->fork_repeats && s->fork_tick == fork ? s->fork_repeats + 1 : 1;
    s->fork_tick = fork;
    // Returns before the mismatch streak is touched, with `realign` still 0 from the
    // initialisation.
    if (s->fork_repeats > PSX_RB_FORK_STORM_REPEATS) {
      p.cls = 2;
      p.cooldown = PSX_RB_FORK_STORM_COOLDOWN;
      p.fork_storm = 1;
      return p;
    }
  } else if (!fork_cap) {
    s->fork_repeats = 0;
  }
  if (!realign) {
    s->mismatch++;
    p.cls = 3;
  } else if (why == PSX_RB_ABORT_POST) {
    s->mismatch = 0;
    p.cls = 0;
  } else if (why == PSX_RB_ABORT_BASELINE || why == PSX_RB_ABORT_RESIM) {
    // The class is read before the streak grows: from a zero streak the first failure is class 1,
    // the next one class 2.
    p.cls = s->mismatch ? 2 : 1;
    s->mismatch++;
  } else {
    s->mismatch = 0;
    p.cls = 1;
  }
  p.realign = realign;
  p.cooldown = psx_rb_abort_cooldown_ticks(p.cls);
  return p;
}

void psx_rb_cooldown_apply(PsxRbCooldown *c, uint32_t live, uint32_t ticks, const char *why) {
  if (!ticks) {
    c->until = 0;
    c->sweep = 0;
    psx_log(PSX_LOG_ERROR, "morvathen: rb rewind cooldown cleared (%s)\n", why);
  } else {
    // With live 100 and 24 ticks, an `until` of 148 stays, while one of 110 becomes 124.
    if (live + ticks > c->until) c->until = live + ticks;
    c->sweep = 1;
    psx_log(PSX_LOG_ERROR, "morvathen: rb rewind cooldown until sim=%u (%s)\n", c->until, why);
  }
  std::fflush(stderr);
}

int psx_rb_cooldown_active(const PsxRbCooldown *c, uint32_t live) {
  return c->until && live < c->until;
}

int32_t psx_rb_peer_abort_cooldown(PsxRbAbortStreak *s, uint32_t cls, int ours, int honoured) {
  if (ours || honoured) {
    if (!cls) {
      s->mismatch = 0;
      return 0;
    }
    if (ours) {
      s->mismatch++;
      if (cls == 2 && s->mismatch < 2) s->mismatch = 2;
    }
    return int32_t(psx_rb_abort_cooldown_ticks(cls));
  }
  return cls == 2 || cls == 3 ? int32_t(psx_rb_abort_cooldown_ticks(cls)) : -1;
}

PsxRbNackPlan psx_rb_nack_plan(const PsxRbNackView *v) {
  PsxRbNackPlan p{};
  const bool ring = v->ring_has != nullptr;
  if (v->load && v->frontier >= v->load) {
    p.path = PSX_RB_NACK_PEER_AHEAD;
    p.demote = v->frontier;
    p.cls = 1;
    p.realign = newest_held(v->frontier, v->ring_has, v->ctx);
    return p;
  }
  // `load` is nonzero in the last arm, so the subtraction cannot wrap: load 30 with frontier 0
  // gives 29.
  uint32_t demote = !v->load ? 0 : v->frontier ? v->frontier : v->load - 1;
  if (ring && demote) {
    const uint32_t held = newest_held(demote, v->ring_has, v->ctx);
    if (held) demote = held;
  }
  p.demote = demote;
  // `demote` may still name a tick without a snapshot, because the search above replaces it only
  // when it finds one.
  if (!ring || !demote || !v->ring_has(demote, v->ctx)) {
    p.path = PSX_RB_NACK_KEEP;
    p.cls = 1;
    p.cooldown = 24;
    return p;
  }
  uint32_t to = demote;
  if (v->wire_has && demote < v->live && last_closed_hole(v, demote, &p.hole_lo, &p.hole_hi)) {
    p.hole = 1;
    const uint32_t newest = v->ring_newest;
    if (newest < p.hole_hi) {
      to = newest;
    } else {
      to = newest;
      // Takes the oldest snapshot from the hole's end on. With a hole of 43..45 and snapshots at
      // 40, 48 and 56, it picks 48; `p.demote` keeps its earlier tick.
      for (uint32_t t = p.hole_hi; t <= newest; t++)
        if (v->ring_has(t, v->ctx)) {
          to = t;
          break;
        }
    }
    // Only a `ring_newest` of 0 leads here, since `hole_hi` is above 0.
    if (!to) {
      p.path = PSX_RB_NACK_KEEP;
      p.cls = 1;
      p.cooldown = 24;
      return p;
    }
  }
  p.path = PSX_RB_NACK_REALIGN;
  // Class and cooldown keep their initial 0, and a cooldown of 0 clears a running one.
  p.realign_wire = p.realign = to;
  return p;
}

uint32_t psx_rb_peer_abort_realign(uint32_t peer_tick, int snap_applied, uint32_t live,
                                   int (*ring_has)(uint32_t tick, void *ctx), void *ctx) {
  if (!peer_tick) return 0;
  const uint32_t s = newest_held(peer_tick, ring_has, ctx);
  if (!s) return 0;
  // At live 100 a snapshot at 99 is refused and one at 98 is accepted.
  if (!snap_applied && s + 1 >= live) return 0;
  return s;
}

}  // extern "C"
