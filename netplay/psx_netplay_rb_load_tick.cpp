// The load tick choice of a rollback episode.
#include "netplay/psx_netplay_rb_load_tick.h"

#include <cstdio>

#include "net/vosk_hash_confirm.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_agreed.h"
#include "netplay/psx_netplay_rb_episode.h"
#include "netplay/psx_netplay_rb_media.h"
#include "netplay/psx_netplay_rb_pin.h"
#include "netplay/psx_netplay_rb_state.h"
#include "netplay/psx_netplay_state.h"
#include "util/psx_log.h"

namespace {

constexpr uint32_t kWalk = 255;  // the most ticks the walk looks below its start

struct Logged {
  uint32_t raise, heal, clamp, holdoff, wait;
} s_logged;

uint32_t max_u32(uint32_t a, uint32_t b) {
  return a > b ? a : b;
}

uint32_t min_u32(uint32_t a, uint32_t b) {
  return a < b ? a : b;
}

// The snapshots a rewind can start from: the ring's and the pinned key
// frame, no further back than a re-simulation reaches.
struct Ring {
  uint32_t now, oldest, newest;
  uint32_t pin;
  bool pinned;
};

bool ring_has(const Ring &r, uint32_t t) {
  if (t > r.now || r.now - t > PSX_RB_RESIM_SPAN) return false;
  return psx_netplay_rb_snap_has(t) || (r.pinned && t == r.pin);
}

bool ring_of(Ring *r) {
  const uint32_t count = g_rb.ring ? zib_snap_ring_count(g_rb.ring) : 0;
  r->now = vosk_session_sim_tick(g_np.session);
  r->pinned = psx_netplay_rb_pin_tick(&r->pin) != 0;
  if (!count && !r->pinned) return false;
  r->oldest = count ? zib_snap_ring_oldest_tick(g_rb.ring) : r->pin;
  r->newest = count ? zib_snap_ring_newest_tick(g_rb.ring) : r->pin;
  if (r->pinned) {
    r->oldest = min_u32(r->oldest, r->pin);
    r->newest = max_u32(r->newest, r->pin);
  }
  if (r->now > PSX_RB_RESIM_SPAN) r->oldest = max_u32(r->oldest, r->now - PSX_RB_RESIM_SPAN);
  r->newest = min_u32(r->newest, r->now);
  return r->oldest <= r->newest;
}

bool interval_tick(uint32_t t, uint32_t interval) {
  return interval < 2 || t % interval == 0;
}

bool confirmed(uint32_t t) {
  return vosk_hc_confirm_through(&g_np.hash_confirm, t);
}

// The movie's dense range: every tick from the media end through the dense
// tick was saved.
bool in_dense_range(uint32_t t, uint32_t from) {
  return g_rb.fmv_dense_through && t <= g_rb.fmv_dense_through && t >= from;
}

bool in_media_range(uint32_t t) {
  const PsxRbMovie *mv = psx_netplay_rb_movie();
  return mv->media_hi && t >= mv->media_lo && t <= mv->media_hi;
}

// The watermarks the choice rests on.
struct Marks {
  uint32_t b;       // the digest agreement's resolved-through, 0 unconfirmed
  uint32_t c0;      // its newest confirmed interval snapshot
  bool c0_found;
  bool a_valid;     // the agreed watermark and its span's low end
  uint32_t a, a_low;
  uint32_t p;       // the peer's resolved-through
};

Marks marks_of(const Ring &r, uint32_t interval) {
  Marks k{};
  const VoskHashConfirm &hc = g_np.hash_confirm;
  k.b = hc.resolved && hc.resolved_through ? hc.resolved_through : 0;
  if (k.b)
    for (uint32_t t = min_u32(k.b, r.newest); t >= r.oldest; t--) {
      if (ring_has(r, t) && interval_tick(t, interval) && confirmed(t)) {
        k.c0 = t;
        k.c0_found = true;
        break;
      }
      if (!t) break;
    }
  k.a_valid = g_rb.agreed_valid != 0;
  k.a = g_rb.agreed_through;
  k.a_low = g_rb.agreed_span_low;
  k.p = psx_rb_episode_peer_resolved();
  return k;
}

// The highest tick a load may take: the proven agreement, raised to what the
// peer has resolved (or to the agreement's own tick when the dense window
// keeps its snapshot) except during the tip-hold agreed holdoff. False when
// nothing gives one.
bool ceiling_of(const Ring &r, const Marks &k, bool holdoff, uint32_t *c) {
  *c = k.a_valid ? k.a : k.c0_found ? k.c0 : k.b;
  if (holdoff) return k.a_valid || *c != 0;
  uint32_t w = k.a_valid ? max_u32(k.c0, k.a) : *c;
  const bool dense = psx_netplay_rb_snap_dense() && w < k.b && k.p >= k.b && ring_has(r, k.b);
  w = dense ? max_u32(k.b, k.p) : max_u32(w, k.p);
  if (w > *c) {
    if (w != s_logged.raise) {
      s_logged.raise = w;
      psx_log(PSX_LOG_DEBUG,
              "morvathen: rb choose_load raise %u\xE2\x86\x92%u (agreed=%u hc_iv=%u hc_dense=%u peer_resolved=%u)\n",
              *c, w, k.a_valid ? k.a : 0u, k.c0, dense ? k.b : 0u, k.p);
    }
    *c = w;
  }
  return k.a_valid || *c != 0;
}

// Lowers the ceiling to `to` when that lies below it and within the ring's
// reach (below it no snapshot would be left to load); each new value is
// logged once with its reason.
void lower_ceiling(const Ring &r, uint32_t to, uint32_t *logged, const char *why, uint32_t *c) {
  if (to >= *c || to < r.oldest) return;
  if (to != *logged) {
    *logged = to;
    psx_log(PSX_LOG_ERROR, "morvathen: rb choose_load clamp %u\xE2\x86\x92%u (%s)\n", *c, to, why);
  }
  *c = to;
}

// During the tip-hold agreed holdoff the ceiling keeps to the engine's
// resolved tick, the frontier of the commit (the peer may still be settling
// the committed ticks).
void holdoff_clamp(const Ring &r, uint32_t *c) {
  const uint32_t resolved = vosk_rb_resolved_through(psx_rb_episode_engine());
  if (resolved) lower_ceiling(r, resolved, &s_logged.holdoff, "commit frontier; tip-hold agreed holdoff", c);
}

// While the peer-resolved gate holds a ceiling above what the peer has
// resolved, it keeps to that, or to the newest confirmed interval snapshot.
void peer_gate(const Ring &r, const Marks &k, uint32_t *c) {
  if (!psx_rb_episode_peer_gate_blocks(*c)) return;
  char why[48];
  std::snprintf(why, sizeof why, "peer RESOLVED; hc_iv=%u", k.c0);
  lower_ceiling(r, max_u32(k.p, k.c0), &s_logged.clamp, why, c);
}

bool qualifies(uint32_t v, const Marks &k, uint32_t interval, bool heal) {
  bool ok = k.a_valid ? (k.a_low <= v && v <= k.a) || (interval_tick(v, interval) && (confirmed(v) || v <= k.p))
                      : confirmed(v) || interval_tick(v, interval) ||
                            in_dense_range(v, psx_netplay_rb_movie()->media_end);
  ok = ok || (k.b && v <= k.b && confirmed(v));
  if (heal) {
    const uint32_t u = fmv_media_snap_interval();
    ok = ok || u <= 1 || v % u == 0 || in_dense_range(v, psx_netplay_rb_movie()->media_lo);
  }
  return ok;
}

// Down from `start` to the first ring tick that qualifies.
bool walk(const Ring &r, const Marks &k, uint32_t start, uint32_t interval, bool heal, uint32_t *load) {
  const uint32_t floor = max_u32(r.oldest, start > kWalk ? start - kWalk : 0);
  for (uint32_t v = start; v >= floor; v--) {
    if (ring_has(r, v) && qualifies(v, k, interval, heal)) {
      *load = v;
      return true;
    }
    if (!v) break;
  }
  return false;
}

// A movie's snapshots on its own grid, first one among the media frames this
// seat checksummed last (the media checksum ring).
bool media_walk(const Ring &r, uint32_t m, uint32_t *load) {
  const PsxRbMovie *mv = psx_netplay_rb_movie();
  const uint32_t before = m ? m - 1 : 0;
  if (!psx_netplay_rb_media_kf_on() ||
      !(in_media_range(before) || in_media_range(m) || mv->heal_requested || mv->heal_kf))
    return false;
  const uint32_t u = max_u32(fmv_media_snap_interval(), 1);
  bool remembered = false;
  uint32_t first = 0;
  for (uint32_t v = before - before % u;; v -= u) {
    if (ring_has(r, v)) {
      if (rb_media_crc_find(v, nullptr, nullptr)) {
        *load = v;
        return true;
      }
      if (!remembered) {
        remembered = true;
        first = v;
      }
    }
    if (v < u || v < r.oldest) break;
  }
  if (remembered) *load = first;
  return remembered;
}

// The newest interval snapshot at least one interval below the newest
// snapshot, else the newest snapshot; neither above `m`.
bool fallback(const Ring &r, uint32_t m, uint32_t interval, uint32_t *load) {
  const uint32_t step = max_u32(interval, 1);
  uint32_t v = r.newest < interval ? m : min_u32(m, r.newest - interval);
  v -= v % step;
  for (;; v -= step) {
    if (ring_has(r, v)) {
      *load = v;
      return true;
    }
    if (v < step || v < r.oldest) break;
  }
  for (uint32_t t = min_u32(m, r.newest); t >= r.oldest; t--) {
    if (ring_has(r, t)) {
      *load = t;
      return true;
    }
    if (!t) break;
  }
  return false;
}

// A load the digest exchange proved: at or below the ceiling, or confirmed;
// or the load of a movie key-frame episode, whose state the seats then
// take from the host's image (compared by checksum, else transferred).
bool proven(uint32_t v, uint32_t mismatch, bool ceiling, uint32_t c) {
  return (ceiling && v <= c) || confirmed(v) || rb_want_heal_kf(mismatch, v);
}

}  // namespace

extern "C" {

void psx_rb_load_tick_reset(void) {
  s_logged = Logged{};
}

int choose_load_tick_inner(uint32_t mismatch, uint32_t *load) {
  Ring r{};
  if (!g_np.session || !ring_of(&r)) return 0;
  vosk_hc_heal_stale_gap(&g_np.hash_confirm);
  heal_agreed_watermark_if_aged_out();
  advance_agreed_watermark_from_hc();
  const uint32_t interval = psx_netplay_rb_snap_interval();
  const Marks k = marks_of(r, interval);
  uint32_t c = 0;
  const bool holdoff = psx_rb_episode_tip_hold_holdoff() != 0;
  const bool ceiling = ceiling_of(r, k, holdoff, &c);
  if (ceiling && holdoff) holdoff_clamp(r, &c);
  if (ceiling) peer_gate(r, k, &c);
  if (ceiling && mismatch) {
    uint32_t start = min_u32(c, mismatch - 1);
    const bool heal = rb_want_heal_kf(mismatch, mismatch - 1) != 0;
    if (heal && start != mismatch - 1) {
      if (mismatch - 1 != s_logged.heal) {
        s_logged.heal = mismatch - 1;
        psx_log(PSX_LOG_ERROR,
                "morvathen: rb choose_load MEDIA-KF raise walk %u\xE2\x86\x92%u (mismatch=%u agreed=%u hc_iv=%u)\n",
                start, mismatch - 1, mismatch, k.a_valid ? k.a : 0u, k.c0);
      }
      start = mismatch - 1;
    }
    if ((heal || c >= r.oldest) && walk(r, k, start, interval, heal, load) && proven(*load, mismatch, ceiling, c))
      return 1;
  }
  if (!mismatch) return 0;
  if ((media_walk(r, mismatch, load) || fallback(r, mismatch - 1, interval, load)) &&
      proven(*load, mismatch, ceiling, c))
    return 1;
  // What no digest exchange proved is not loaded: the rewind waits for the
  // agreement to reach a snapshot.
  if (mismatch != s_logged.wait) {
    s_logged.wait = mismatch;
    psx_log(PSX_LOG_ERROR,
            "morvathen: rb choose_load WAIT mismatch=%u ceiling=%u reach=%u..%u (no proven snapshot within "
            "reach)\n",
            mismatch, ceiling ? c : 0u, r.oldest, r.newest);
  }
  return 0;
}

}  // extern "C"
