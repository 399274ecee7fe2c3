// The ownership chain after a verified episode; see the header.
#include "netplay/psx_netplay_rb_owner.h"

#include <cstdio>

#include "config/host_options.h"
#include "util/host_clock.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_episode.h"
#include "netplay/psx_netplay_rb_media.h"
#include "netplay/psx_netplay_rb_pin.h"
#include "netplay/psx_netplay_rb_state.h"
#include "netplay/psx_netplay_state.h"
#include "util/psx_log.h"

namespace {

// Decides what follows an episode verified at a tip: run live, hold at the tip, or open another
// episode from that tip at once. The two verified entry points, for an own and for a followed
// episode, both feed decide(), which collects the frontier and the limits, takes a verdict from
// planning functions that work only on their arguments, and acts through go_live or chain_hop. The
// shared chain state carries the hop count, the first tip, the suppress window and a one-shot
// forced load from call to call. A running replay is grown separately by the ownership step, and a
// peer-ahead reopen leaves its forced load for the next begin to take.
constexpr int kSeats = 2;
// A seal base of 100 lets the target grow to 123 at most.
constexpr uint32_t kStepSpan = 23;  // a growing target stays within seal base + this

PsxRbChain c;
uint32_t blocked_logged;  // the target whose blocked extension was logged

uint64_t now_ms() {
  return psx_host_mono_ms();
}

void log_line(const char *text) {
  psx_log(PSX_LOG_DEBUG, "%s", text);
  std::fflush(stderr);
}

// Ends the chain and goes live after an episode verified at `tip`; `own`
// commits it (a followed one its opener commits). With `suppress` no chain
// starts for a window.
void go_live(uint32_t tip, uint32_t frontier, const char *reason, int suppress, bool own) {
  char line[256];
  std::snprintf(line, sizeof line, "morvathen: rb ownership Live tip=%u frontier=%u (%s) \xE2\x80\x94 no TipHold\n", tip,
                frontier, reason);
  log_line(line);
  // Clears only the hop count and the origin. The suppress window survives, so a verdict of
  // SUPPRESS can go live while its window keeps running.
  psx_rb_chain_reset(&c);
  c.chain = 0;
  c.chain_frontier = 0;
  c.skip_snap = 0;
  if (own) psx_rb_episode_commit_through(tip, 3);
  // The SUPPRESS verdict passes 0 here. Starting a new window for it would push the deadline on
  // with each verified episode.
  if (!suppress) return;
  const uint32_t ticks = psx_rb_chain_suppress_ticks(), ms = psx_rb_chain_suppress_ms();
  psx_rb_chain_suppress(&c, tip, now_ms(), ticks, ms);
  std::snprintf(line, sizeof line, "morvathen: rb ownership chain suppress until tip=%u +%ums (from tip=%u)\n",
                c.suppress_until_tip, ms, tip);
  log_line(line);
}

// One hop: the verified episode commits without a hold (`own`: here; a
// followed one its opener commits), keeping the tip's state pinned for the
// next episode's load; seat 0 opens that episode.
void chain_hop(uint32_t tip, uint32_t frontier, bool own) {
  // The commit comes before the next begin, so a begin that fails below has no hold to fall back
  // to.
  if (own) psx_rb_episode_commit_through(tip, 3);
  char line[256];
  size_t bytes = 0;
  // A pin already held for this tip is reused; otherwise one is made from the ring. Failure of
  // both is only logged, and the hop goes on without the snapshot skip.
  if (psx_netplay_rb_pin_image(tip, &bytes)) {
    std::snprintf(line, sizeof line, "morvathen: rb ownership chain keep verify pin tip=%u bytes=%zu\n", tip, bytes);
    log_line(line);
  } else if (!pin_baseline_from_ring(tip)) {
    std::snprintf(line, sizeof line, "morvathen: rb ownership chain tip=%u \xE2\x80\x94 CPU pin FAILED (skip-snap disabled)\n",
                  tip);
    log_line(line);
  }
  // Read from the pin itself, so it holds for either way the pin came about. The snapshot mark
  // below is only ever raised here, and only with a valid pin.
  c.skip_snap = psx_netplay_rb_pin_valid_for(tip);
  if (c.skip_snap && g_rb.auth_snap_through < tip) g_rb.auth_snap_through = tip;
  // Set by the first hop and kept by later ones, because the tick budget is measured from it. Zero
  // stands for no chain.
  if (!c.origin_tip) c.origin_tip = tip;
  // Counted before the seat test, so the seat that waits keeps the same hop count as the one that
  // opens.
  c.hops++;
  const int32_t local = g_np.local_slot;
  if (!psx_rb_ownership_opens_hop(local)) {
    // The pump takes a stashed BEGIN of seat 0 as soon as nothing is open.
    std::snprintf(line, sizeof line,
                  "morvathen: rb ownership chain tip=%u frontier=%u \xE2\x80\x94 wait FOLLOW (slot %d; skip-snap pin=%d "
                  "hop=%u)\n",
                  tip, frontier, local, c.skip_snap, c.hops);
    log_line(line);
    return;
  }
  // Set only around the begin call, for code that runs inside it; both fields are cleared again
  // whether or not the begin succeeds.
  c.chain = 1;
  c.chain_frontier = frontier;
  // A chain verdict means the frontier is past the tip, so this comes to tip + 1: tip 100 and
  // frontier 110 give 101.
  const uint32_t mismatch = frontier < tip + 1 ? frontier : tip + 1;
  std::snprintf(line, sizeof line,
                "morvathen: rb ownership chain tip=%u frontier=%u mismatch=%u (Replay owns catch-up \xE2\x80\x94 no "
                "TipHold; skip-snap pin=%d hop=%u)\n",
                tip, frontier, mismatch, c.skip_snap, c.hops);
  log_line(line);
  if (!psx_netplay_rb_begin_rewind(mismatch, psx_rb_ownership_other_seat(local, kSeats))) {
    std::snprintf(line, sizeof line, "morvathen: rb ownership chain FAILED tip=%u frontier=%u \xE2\x80\x94 tip-hold\n", tip,
                  frontier);
    log_line(line);
    // The episode is committed already: there is no hold left to enter.
    c.skip_snap = 0;
    // Forgets the failed chain, so the next verified episode starts with a full budget.
    psx_rb_chain_reset(&c);
  }
  c.chain = 0;
  c.chain_frontier = 0;
}

// What follows an episode verified at `tip`: `own` this seat's, else a
// followed one (its opener commits and holds; this seat keeps the chain's
// count and window, and as seat 0 opens the next hop).
void decide(uint32_t tip, bool own) {
  const uint32_t frontier = psx_netplay_rb_confirmed_frontier(tip + 1);
  const uint32_t min_ahead = psx_rb_chain_min_ahead(g_np.delay);
  const int movie = psx_netplay_rb_fmv_media_active();
  // While a movie plays the default limits are tighter: 1 hop and 8 ticks, against 2 hops and 48
  // ticks.
  const uint32_t max_hops = psx_rb_chain_max_hops(movie), max_ticks = psx_rb_chain_max_ticks(movie);
  const uint32_t sim = g_np.session ? vosk_session_sim_tick(g_np.session) : 0;
  // The session tick is the next one to run, so the last one run is one less; 0 without a session
  // or at tick 0.
  const uint32_t ran_through = sim ? sim - 1 : 0;
  const int heal = psx_netplay_rb_post_fmv_heal_kf();
  const PsxRbOwnPlan p = psx_rb_ownership_decide(&c, own, heal, tip, frontier, ran_through, now_ms(), min_ahead,
                                                 max_hops, max_ticks);
  char line[256];
  switch (p.verdict) {
    case PSX_RB_OWN_LIGHT:
    case PSX_RB_OWN_HEAL: {
      const char *why = p.verdict == PSX_RB_OWN_LIGHT ? "peer-ahead light" : "post-FMV heal KF";
      std::snprintf(line, sizeof line,
                    "morvathen: rb %s tip=%u frontier=%u \xE2\x86\x92 Live (no ownership chain)\n", why, tip,
                    frontier);
      log_line(line);
      go_live(tip, frontier, why, 1, own);
      return;
    }
    case PSX_RB_OWN_LIVE_AHEAD:
      std::snprintf(line, sizeof line,
                    "morvathen: rb ownership final tip=%u frontier=%u min_ahead=%u \xE2\x86\x92 Live (confirmed ahead)\n",
                    tip, frontier, min_ahead);
      log_line(line);
      go_live(tip, frontier, "final confirmed ahead", 1, own);
      return;
    case PSX_RB_OWN_TIP_HOLD:
      std::snprintf(line, sizeof line, "morvathen: rb ownership final tip=%u frontier=%u min_ahead=%u \xE2\x86\x92 tip-hold\n",
                    tip, frontier, min_ahead);
      log_line(line);
      psx_rb_chain_reset(&c);
      // Only an own episode is held here. A followed one just drops its chain count, since its
      // opener does the holding.
      if (own) psx_rb_episode_hold_verified();
      return;
    case PSX_RB_OWN_SUPPRESS:
      std::snprintf(line, sizeof line,
                    "morvathen: rb ownership chain SUPPRESS tip=%u frontier=%u min_ahead=%u (until_tip=%u) \xE2\x86\x92 "
                    "Live\n",
                    tip, frontier, min_ahead, p.suppress_until_tip);
      log_line(line);
      go_live(tip, frontier, "chain suppress", 0, own);
      return;
    case PSX_RB_OWN_BUDGET:
      std::snprintf(line, sizeof line,
                    "morvathen: rb ownership chain BUDGET tip=%u frontier=%u hops=%u span=%u (max_hops=%u max_ticks=%u) "
                    "\xE2\x86\x92 Live\n",
                    tip, frontier, c.hops, p.span, max_hops, max_ticks);
      log_line(line);
      go_live(tip, frontier, "chain budget", 1, own);
      return;
    // The chain verdict lands here.
    default: chain_hop(tip, frontier, own); return;
  }
}

}  // namespace

extern "C" {

// A negative option means unset, and 0 is a real setting. Unset, a delay of 10 gives 9, a delay of
// 8 gives 7 and any delay below 8 gives 6.
uint32_t psx_rb_chain_min_ahead(int32_t delay) {
  const int set = psx_host_options()->rb_chain_min_ahead;
  return set >= 0 ? uint32_t(set) : delay >= 8 ? uint32_t(delay - 1) : 6u;
}

// An option of 0 lifts the hop limit, because the plan tests the limit only when it is nonzero.
uint32_t psx_rb_chain_max_hops(int movie) {
  const int set = psx_host_options()->rb_chain_max_hops;
  return set >= 0 ? uint32_t(set) : movie ? 1u : 2u;
}

// Unlike the hop limit, 0 here does not mean unlimited: any chain with an origin then has its
// budget spent at once, so only the first hop can pass.
uint32_t psx_rb_chain_max_ticks(int movie) {
  const int set = psx_host_options()->rb_chain_max_ticks;
  return set >= 0 ? uint32_t(set) : movie ? 8u : 48u;
}

uint32_t psx_rb_chain_suppress_ticks(void) {
  return uint32_t(psx_host_options()->rb_chain_suppress_ticks);
}

uint32_t psx_rb_chain_suppress_ms(void) {
  return uint32_t(psx_host_options()->rb_chain_suppress_ms);
}

// The tests run in order: distance to the frontier, suppress window, budget, and only then a
// chain. Expired window bounds are cleared in `ch`, but hops and origin are left for the caller to
// change.
PsxRbOwnPlan psx_rb_ownership_plan(PsxRbChain *ch, uint32_t tip, uint32_t frontier, uint32_t ran_through,
                                   uint64_t now, uint32_t min_ahead, uint32_t max_hops, uint32_t max_ticks) {
  PsxRbOwnPlan p{};
  // With tip 100 and min_ahead 6, a frontier of 106 stops here and 107 goes on.
  if (frontier <= tip + min_ahead) {
    // Going live needs a confirmed tick beyond those already run: with ticks run through 103,
    // frontier 104 goes live and 103 holds.
    p.verdict = frontier > tip && frontier > ran_through ? PSX_RB_OWN_LIVE_AHEAD : PSX_RB_OWN_TIP_HOLD;
    return p;
  }
  // Either bound of the window blocks a chain; an expired one is cleared.
  p.suppress_until_tip = ch->suppress_until_tip;
  const bool by_tick = ch->suppress_until_tip && tip < ch->suppress_until_tip;
  const bool by_time = ch->suppress_until_ms && now < ch->suppress_until_ms;
  if (ch->suppress_until_tip && !by_tick) ch->suppress_until_tip = 0;
  if (ch->suppress_until_ms && !by_time) ch->suppress_until_ms = 0;
  if (by_tick || by_time) {
    p.verdict = PSX_RB_OWN_SUPPRESS;
    return p;
  }
  const uint32_t origin = ch->origin_tip;
  // No origin, or one later than the tip, gives a span of 0 and keeps the unsigned subtraction
  // from wrapping.
  p.span = origin >= 1 && origin <= tip ? tip - origin : 0;
  // With max_hops 2, hop counts 0 and 1 still chain and 2 ends it. With max_ticks 48 and origin
  // 100, tip 148 ends it.
  if ((max_hops && ch->hops >= max_hops) || (origin && p.span >= max_ticks)) {
    p.verdict = PSX_RB_OWN_BUDGET;
    return p;
  }
  p.verdict = PSX_RB_OWN_CHAIN;
  return p;
}

PsxRbOwnPlan psx_rb_ownership_decide(PsxRbChain *ch, int own, int heal, uint32_t tip, uint32_t frontier,
                                     uint32_t ran_through, uint64_t now, uint32_t min_ahead, uint32_t max_hops,
                                     uint32_t max_ticks) {
  PsxRbOwnPlan p{};
  // The light mark is used up by the first own verified episode; a followed one leaves it set. It
  // wins over a heal, and both skip the distance, window and budget tests.
  if (own && ch->light) {
    ch->light = 0;
    p.verdict = PSX_RB_OWN_LIGHT;
    return p;
  }
  if (heal) {
    p.verdict = PSX_RB_OWN_HEAL;
    return p;
  }
  return psx_rb_ownership_plan(ch, tip, frontier, ran_through, now, min_ahead, max_hops, max_ticks);
}

void psx_rb_chain_suppress(PsxRbChain *ch, uint32_t tip, uint64_t now, uint32_t ticks, uint32_t ms) {
  ch->suppress_until_tip = ticks ? tip + ticks : 0;
  // Zero means no bound, so a sum that wraps to 0 is stored as 1.
  ch->suppress_until_ms = ms ? (now + ms ? now + ms : 1) : 0;
}

void psx_rb_chain_reset(PsxRbChain *ch) {
  ch->hops = 0;
  ch->origin_tip = 0;
}

// A negative slot counts as seat 0 and opens hops too.
int psx_rb_ownership_opens_hop(int32_t local_seat) {
  return local_seat <= 0;
}

int32_t psx_rb_ownership_other_seat(int32_t local_seat, int32_t seats) {
  if (seats < 2) return local_seat;
  return local_seat <= 0 ? 1 : 0;
}

// Returns the new target, or 0 for no growth. With target 110, sim 108, frontier 130 and seal base
// 100 the result is 123, or 120 under a cap of 120; a cap of 0 means none.
uint32_t psx_rb_ownership_step_target(uint32_t target, uint32_t sim, uint32_t frontier, uint32_t seal_base,
                                      uint32_t cap) {
  if ((target > sim ? target : sim) >= frontier) return 0;
  uint32_t want = frontier < seal_base + kStepSpan ? frontier : seal_base + kStepSpan;
  if (cap && want > cap) want = cap;
  return target < want ? want : 0;
}

// Keeps the mismatch beyond the frontier, which becomes the load: live 120 with frontier 115 gives
// 120, live 115 gives 116.
uint32_t psx_rb_peer_ahead_mismatch(uint32_t live, uint32_t frontier) {
  return live > frontier + 1 ? live : frontier + 1;
}

// Returns 0 with the shape untouched, 1 when it was reshaped, and -1 when the forced load leaves
// no tick to replay. In the last case the load, and perhaps the target, has already been changed.
int psx_rb_peer_ahead_shape(uint32_t force, uint32_t floor, int loadable, PsxRbBeginShape *s) {
  // The forced load must lie before the mismatch and above a nonzero floor.
  if (!force || force >= s->mismatch || (floor && force <= floor) || !loadable) return 0;
  s->load = force;
  if (s->target > force + PSX_RB_LIGHT_DEPTH) s->target = force + PSX_RB_LIGHT_DEPTH;
  if (s->target <= force) return -1;
  // Capping the target may leave the mismatch beyond it. Pulled back, it still lies after the
  // load, as the target does.
  if (s->mismatch > s->target) s->mismatch = s->target;
  return 1;
}

const PsxRbChain *psx_rb_ownership_chain(void) {
  return &c;
}

// Unlike the chain reset, this also drops the suppress window, the light mark and a pending forced
// load.
void psx_rb_ownership_reset(void) {
  c = PsxRbChain{};
  blocked_logged = 0;
}

void ownership_on_post_match(uint32_t tip) {
  decide(tip, true);
}

// `committed` is only logged; the decision does not depend on it.
void ownership_on_follow_verified(uint32_t tip, int committed) {
  char line[128];
  std::snprintf(line, sizeof line, "morvathen: rb ownership followed episode verified tip=%u (peer committed=%d)\n", tip,
                committed ? 1 : 0);
  log_line(line);
  decide(tip, false);
}

void ownership_exit_to_live(uint32_t tip, uint32_t frontier, const char *reason, int suppress) {
  go_live(tip, frontier, reason, suppress, true);
}

void psx_netplay_rb_ownership_step(void) {
  uint32_t target = 0, base = 0, cap = 0;
  // A light episode is never grown, as that would undo its depth cap.
  if (c.light || !g_np.session || !psx_netplay_rb_replay_target(&target) || !psx_rb_episode_span(&base, &cap)) return;
  // Every tick the target grows over must be confirmed: the ticks up to it
  // run in any case.
  const uint32_t sim = vosk_session_sim_tick(g_np.session);
  const uint32_t frontier = psx_netplay_rb_confirmed_frontier(target + 1);
  const uint32_t want = psx_rb_ownership_step_target(target, sim, frontier, base, cap);
  if (!want) return;
  char line[256];
  if (psx_netplay_rb_replay_extend(want)) {
    std::snprintf(line, sizeof line, "morvathen: rb ownership extend sim=%u target %u\xE2\x86\x92%u frontier=%u\n", sim,
                  target, want, frontier);
  } else {
    if (blocked_logged == target) return;  // once per target
    blocked_logged = target;
    std::snprintf(line, sizeof line,
                  "morvathen: rb ownership extend blocked sim=%u target=%u want=%u frontier=%u (chunk Verify will "
                  "chain)\n",
                  sim, target, want, frontier);
  }
  log_line(line);
}

int psx_rb_ownership_peer_ahead_reopen(uint32_t live, uint32_t frontier, uint32_t floor, int32_t seat) {
  // Both fields must be set before the begin, since shaping the begin reads them.
  c.force_load = frontier;
  c.nack_floor = floor;
  const uint32_t mismatch = psx_rb_peer_ahead_mismatch(live, frontier);
  char line[160];
  std::snprintf(line, sizeof line, "morvathen: rb peer-ahead light reopen mismatch=%u load=%u depth\xE2\x89\xA4%u\n",
                mismatch, frontier, PSX_RB_LIGHT_DEPTH);
  log_line(line);
  // A synchronised save or load runs its ticks on real inputs: no episode
  // is opened into it.
  if (g_np.barrier_phase == NP_PHASE_NONE && psx_netplay_rb_begin_rewind(mismatch, seat)) return 1;
  // A forced load left behind would bend the next unrelated begin. The floor may stay, as it
  // counts only together with a forced load.
  c.force_load = 0;
  c.light = 0;
  log_line("morvathen: rb peer-ahead light reopen deferred (begin refused)\n");
  return 0;
}

// Returns 0 when the begin must be refused, 1 to go on with the shape, changed or not.
int psx_rb_ownership_shape_begin(PsxRbBeginShape *s, int loadable) {
  const uint32_t force = c.force_load;
  c.force_load = 0;  // one begin takes it
  const PsxRbBeginShape was = *s;
  const int r = psx_rb_peer_ahead_shape(force, c.nack_floor, loadable, s);
  if (!r) return 1;
  char line[160];
  std::snprintf(line, sizeof line, "morvathen: rb begin peer-ahead force load %u\xE2\x86\x92%u\n", was.load, s->load);
  log_line(line);
  if (was.target > s->target) {
    std::snprintf(line, sizeof line, "morvathen: rb begin peer-ahead light CAP target %u\xE2\x86\x92%u (load=%u depth=%u)\n",
                  was.target, s->target, s->load, PSX_RB_LIGHT_DEPTH);
    log_line(line);
  }
  if (r < 0) return 0;
  // Marks the episode light until its own verify takes the mark or an abort clears it. It starts
  // outside any chain, so the hop count and origin go as well.
  c.light = 1;
  c.chain = 0;
  c.chain_frontier = 0;
  psx_rb_chain_reset(&c);
  return 1;
}

uint32_t psx_rb_ownership_force_load(void) {
  return c.force_load;
}

// Without this, the next ordinary episode of this seat would be taken for a light one when it
// verifies.
void psx_rb_ownership_episode_aborted(void) {
  c.light = 0;
  c.force_load = 0;
}

}  // extern "C"
