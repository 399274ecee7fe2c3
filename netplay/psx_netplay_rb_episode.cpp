// Rollback episodes agreed over the wire; see the header.
#include "netplay/psx_netplay_rb_episode.h"

#include <cstdio>
#include <cstring>

#include "core/psx_video_timing.h"
#include "netplay/psx_netplay.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_abort.h"
#include "netplay/psx_netplay_rb_agreed.h"
#include "netplay/psx_netplay_rb_owner.h"
#include "netplay/psx_netplay_rb_pin.h"
#include "netplay/psx_netplay_rb_follow.h"
#include "netplay/psx_netplay_rb_media.h"
#include "netplay/psx_netplay_rb_rtt.h"
#include "netplay/psx_netplay_rb_seal.h"
#include "netplay/psx_netplay_sched.h"
#include "netplay/psx_netplay_rb_state.h"
#include "netplay/psx_netplay_rb_tiphold.h"
#include "netplay/psx_netplay_rb_wire.h"
#include "netplay/psx_netplay_state.h"

namespace {

constexpr uint32_t kExtendSpan = 64;    // the longest episode an extension may make
constexpr uint32_t kAnnounceTicks = 6;  // an unanswered episode is announced again this often
constexpr uint64_t kBootRexmitMs = 100;

enum { kClosed = 0, kReplay = RB_REPLAY, kVerify = RB_VERIFY, kHold = RB_TIP_HOLD };

struct Digest {
  int valid;
  uint32_t core, av, aux;  // av and aux 0: not measured
};

// A tip hold of our episode. An extension that re-simulates nothing takes
// the episode out of the hold to verify its new target; the hold it
// re-enters then is the same one (its entry time, coalesced extensions and
// `until` stay). A re-simulation ends it.
struct Hold {
  uint64_t enter_ms;  // 0: no hold
  uint64_t quiet_t0_ms;
  uint32_t until;       // a quiet hold commits at once once the simulation passed it
  uint32_t coalesce_n;  // extensions taken into the hold
  int block_quiet;
  uint32_t noted[PSX_RB_TIP_HOLD_NOTE_DEFER_PEER + 1];  // per waiting line, the target it was written for
};

struct Own {
  uint32_t epoch, mismatch, load, target;
  int corrected, phase;
  uint8_t flags;
  int baseline_sent, post_sent;
  Digest local_post, peer_post, peer_baseline;
  uint32_t announced_at;
  uint64_t post_ms;  // when our post went out
  Hold hold;
  uint32_t extend_from;  // the target before the last extension; 0 none
  // A re-simulation a correction during the hold deferred to its release:
  // from the verified target `from`, the earliest corrected tick `mismatch`.
  struct {
    int pending;
    uint32_t from, mismatch;
  } rereplay;
  uint32_t reach;  // the furthest tick the hold's deferred extensions asked for
};

struct Follow {
  uint32_t epoch, load, target;
  int open, baseline_sent, post_sent;
  Digest peer_post, peer_baseline;
  int resimulated, hole_logged;
  uint64_t post_ms;
  int decided;        // what follows its verification was decided
  uint32_t mismatch;  // the first corrected tick its opener announced last
};

struct Episodes {
  PsxRbEpisodeOps ops;
  uint32_t counter;
  Own own;
  Follow follow;
  struct {
    int pending, committed;
    uint32_t tip;
  } follow_verified;  // a followed episode verified: the decision waits for an idle seat
  struct {
    uint32_t epoch, load;
    Digest digest;
  } stash;  // a baseline of a peer episode whose BEGIN has not arrived
  PsxRbSeals seals;  // of the followed episode, and stashed ones
  PsxRbCooldown cooldown;
  PsxRbAbortStreak streak;
  uint32_t peer_abort_epoch;  // the last peer ABORT taken; 0 none
  struct {
    uint32_t epoch, tick;
  } peer_commit;              // the last peer COMMIT of our own episode; epoch 0 none
  uint32_t refused_logged;    // the mismatch whose refusal after a peer COMMIT was logged
  uint32_t nack_floor;        // highest load tick a peer refused while ahead
  uint32_t peer_resolved, agreed_advances, resolved_accepts;
  int boot_synced, boot_logged, boot_mismatch_logged;
  uint64_t boot_rexmit_ms;
  uint64_t boot_mismatch_ms;  // when the tick-0 digests below were first seen to differ; 0 none
  uint32_t boot_mismatch_local, boot_mismatch_peer;
  PsxRbEpisodeStats st;
} e;

uint32_t now_tick() {
  return vosk_session_sim_tick(g_np.session);
}

// The host's monotonic clock, never 0 (0 marks a time not set).
uint64_t clock_ms() {
  const uint64_t t = psx_host_mono_ms();
  return t ? t : 1;
}

int peer_seat() {
  return 1 - g_np.local_slot;
}

PsxRbWireView view() {
  return PsxRbWireView{now_tick(),
                       g_np.local_slot,
                       peer_seat(),
                       e.own.phase != kClosed ? e.own.epoch : 0u,
                       e.own.target,
                       e.follow.epoch,
                       e.follow.target};
}

bool final_digest(uint32_t tick, PsxRbDigests *d) {
  *d = PsxRbDigests{};
  return e.ops.final_digest && e.ops.final_digest(tick, d);
}

// The first part in which two digests of one tick differ, or nullptr. The
// audio-video and extension parts count only where both seats measured them.
const char *differing_part(const Digest &a, const Digest &b) {
  if (a.core != b.core) return "core";
  if (a.av && b.av && a.av != b.av) return "av";
  if (a.aux && b.aux && a.aux != b.aux) return "ext";
  return nullptr;
}

// One line per condition, then every 64th.
bool sparse(uint32_t n) {
  return n == 1 || n % 64 == 0;
}

void drop(int verdict, const char *what) {
  uint32_t &n = verdict == PSX_RB_WIRE_MALFORMED ? e.st.dropped_malformed : e.st.dropped_stale;
  n++;
  if (sparse(n)) {
    std::fprintf(stderr, "morvathen: rb %s dropped \xE2\x80\x94 %s (%u so far)\n", what,
                 verdict == PSX_RB_WIRE_MALFORMED ? "malformed" : "stale episode", n);
    std::fflush(stderr);
  }
}

void raise_agreed(uint32_t tick) {
  if (!g_rb.agreed_valid || g_rb.agreed_through < tick) psx_rb_agreed_set(tick, 0);
}

}  // namespace

// Live play: the agreed watermark follows the digest agreement up to the
// newest interval snapshot that both seats' digests confirm (not while an
// episode of our own re-simulates or verifies). With none yet, the first one
// is any such snapshot down to the ring's oldest, the boot's tick 0 too (its
// digests agree once the boot gate passed).
extern "C" void advance_agreed_watermark_from_hc(void) {
  if (!g_np.session || e.own.phase != kClosed || !g_rb.ring || !zib_snap_ring_count(g_rb.ring)) return;
  const VoskHashConfirm *hc = &g_np.hash_confirm;
  const uint32_t h = vosk_hc_resolved_through(hc);
  const bool valid = g_rb.agreed_valid != 0;
  if ((valid && g_rb.agreed_through >= h) || !vosk_hc_confirm_through(hc, h)) return;
  const uint32_t interval = psx_netplay_rb_snap_interval(), oldest = zib_snap_ring_oldest_tick(g_rb.ring);
  const uint32_t newest = zib_snap_ring_newest_tick(g_rb.ring);
  const uint32_t old = valid ? g_rb.agreed_through : 0;
  for (uint32_t t = newest < h ? newest : h; t >= oldest && (!valid || t > old); t--) {
    if (zib_snap_ring_has(g_rb.ring, t) && (interval <= 1 || t % interval == 0) && vosk_hc_confirm_through(hc, t)) {
      if (sparse(++e.agreed_advances))
        std::fprintf(stderr, "morvathen: rb agreed ADVANCE %u\xE2\x86\x92%u (hc=%u live confirm)\n", old, t, h);
      psx_rb_agreed_set(t, 0);
      advertise_agreed_resolved(t);  // nothing for tick 0
      return;
    }
    if (t == 0) return;
  }
}

namespace {

void drain_resolved() {
  uint32_t tick = 0;
  while (vosk_session_take_rb_resolved(g_np.session, &tick))
    if (tick > e.peer_resolved) e.peer_resolved = tick;
}

void send_sync(uint32_t epoch, uint32_t mismatch, uint32_t load, uint32_t target, int seat, int kind, uint8_t flags) {
  vosk_session_send_rb_sync(g_np.session, epoch, mismatch, load, target, uint8_t(seat), uint8_t(kind), flags);
}

// The local seat's real inputs of the episode's ticks, as sealed rows in
// blocks of at most 24.
void send_seal_rows(const Own &o) {
  VoskInputFrame rows[VOSK_PROTO_MAX_SEAL_ROWS];
  for (uint32_t first = 0; o.load + 1 + first <= o.target; first += VOSK_PROTO_MAX_SEAL_ROWS) {
    uint16_t n = 0;
    for (uint32_t t = o.load + 1 + first; t <= o.target && n < VOSK_PROTO_MAX_SEAL_ROWS; t++, n++) {
      PsxNetPad pad;
      if (!e.ops.real_input || !e.ops.real_input(g_np.local_slot, t, &pad)) break;
      rows[n] = VoskInputFrame{t, pad.buttons, int8_t(pad.lx - 0x80), int8_t(pad.ly - 0x80), 0, 1, pad.analog, 0};
    }
    if (n)
      vosk_session_send_rb_seal_rows(g_np.session, o.epoch, o.load, o.target, uint8_t(g_np.local_slot), first, rows,
                                     n);
    if (n < VOSK_PROTO_MAX_SEAL_ROWS) return;
  }
}

void announce(Own &o) {
  send_sync(o.epoch, o.mismatch, o.load, o.target, o.corrected, PSX_RB_SYNC_BEGIN, o.flags);
  send_seal_rows(o);
  o.baseline_sent = 0;
  o.post_sent = 0;
  o.announced_at = now_tick();
}

bool busy() {
  return e.ops.busy && e.ops.busy();
}

int ring_has(uint32_t tick, void *) {
  return e.ops.ring_has && e.ops.ring_has(tick);
}

int peer_wire_has(uint32_t tick, void *) {
  PsxNetPad pad;
  return e.ops.real_input && e.ops.real_input(peer_seat(), tick, &pad);
}

uint32_t ring_newest(uint32_t live) {
  for (uint32_t t = live; t > 0 && live - t < 2 * PSX_RB_WIRE_MAX_SPAN; t--)
    if (ring_has(t, nullptr)) return t;
  return 0;
}

// The ring holds the load tick, or a snapshot before it that the driver
// re-simulates the load tick from (a follower re-simulates from the newest
// snapshot at or before it; the tip's own snapshot may still be pending).
bool ring_serves(uint32_t load) {
  for (uint32_t t = load; t > 0 && load - t < PSX_RB_WIRE_MAX_SPAN; t--)
    if (ring_has(t, nullptr)) return true;
  return false;
}

void cooldown(uint32_t ticks, const char *why) {
  psx_rb_cooldown_apply(&e.cooldown, now_tick(), ticks, why);
}

// Re-simulates from the newest snapshot at or before `tick`, the seats'
// agreed point after a failed episode.
bool realign_to(uint32_t tick, const char *why) {
  uint32_t at = 0;
  if (!tick || !e.ops.resimulate) return false;
  if (!e.ops.resimulate(tick, &at)) {
    std::fprintf(stderr, "morvathen: rb realign SKIPPED tick=%u \xE2\x80\x94 snap missing (%s)\n", tick, why);
    std::fflush(stderr);
    return false;
  }
  e.st.realigned++;
  std::fprintf(stderr, "morvathen: rb realign queued tick=%u \xE2\x86\x92 sim=%u pin=0 (%s)\n", at, at + 1, why);
  std::fflush(stderr);
  return true;
}

// Closes our episode of an abort of class `cls` realigning at `realign`;
// with `tell` the peer is told both. A yield to the peer's episode is not
// counted as an abort.
void close_own(uint32_t cls, uint32_t realign, bool tell, const char *why, bool counted = true) {
  if (e.own.phase == kClosed) return;
  if (tell) send_sync(e.own.epoch, cls, realign, e.own.target, g_np.local_slot, PSX_RB_SYNC_ABORT, 0);
  if (counted) e.st.aborted++;
  std::fprintf(stderr, "morvathen: rb episode abort epoch=%u load=%u target=%u class=%u realign=%u (%s)\n",
               e.own.epoch, e.own.load, e.own.target, cls, realign, why);
  std::fflush(stderr);
  e.own.phase = kClosed;
  e.own.hold = Hold{};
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
  if (why == PSX_RB_ABORT_POST && e.own.peer_baseline.valid && below_cap(e.own.load) && ring_has(e.own.load, nullptr))
    return e.own.load;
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
  if (e.own.phase == kClosed) return;
  if (kind == PSX_RB_ABORT_BASELINE) psx_netplay_rb_fork_cap_note(e.own.load, "baseline mismatch there");
  const uint32_t cap = psx_netplay_rb_baseline_fork_cap();
  bool walked = false;
  const uint32_t realign = pick_realign(kind, &walked);
  const PsxRbAbortPlan p = psx_rb_abort_plan(&e.streak, kind, cap, realign);
  if (!p.fork_storm && walked)
    std::fprintf(stderr, "morvathen: rb realign tip below fork cap %u \xE2\x86\x92 %u\n", cap, realign);
  close_own(p.cls, p.realign, true, why);
  char reason[192];
  if (p.fork_storm) {
    std::fprintf(stderr,
                 "morvathen: rb DESYNC \xE2\x80\x94 unrecoverable fork at tick=%u (%u consecutive baseline mismatches: "
                 "%s) \xE2\x80\x94 keep-live, cooldown %u ticks\n",
                 e.streak.fork_tick, e.streak.fork_repeats, why, p.cooldown);
    std::snprintf(reason, sizeof reason, "DESYNC fork storm");
  } else {
    // After a baseline realignment the scheduler may invent to catch up.
    if (realign_to(p.realign, why) && kind == PSX_RB_ABORT_BASELINE) np_sched_arm_absurd_invent_catchup();
    std::snprintf(reason, sizeof reason, "%s (live=%u streak=%u class=%u)", why, now_tick(), e.streak.mismatch, p.cls);
  }
  cooldown(p.cooldown, reason);
}

// A peer refused to follow our episode: realign as the refusal allows,
// never into a hole of the peer's inputs on the wire.
void take_nack(const PsxRbSyncMsg &m) {
  const uint32_t live = now_tick();
  const PsxRbNackView v{m.load,      m.target, live, 1, e.ops.ring_has ? ring_has : nullptr, ring_newest(live),
                        peer_wire_has, nullptr};
  const PsxRbNackPlan p = psx_rb_nack_plan(&v);
  char why[96];
  if (p.path == PSX_RB_NACK_PEER_AHEAD) {
    if (e.nack_floor < m.load) {
      e.nack_floor = m.load;
      std::fprintf(stderr, "morvathen: rb peer NACK floor=%u (peer frontier=%u ahead \xE2\x80\x94 zombie/evicted)\n",
                   m.load, m.target);
    }
    raise_agreed(m.target);
    advertise_agreed_resolved(m.target);
    std::snprintf(why, sizeof why, "peer follow NACK load=%u (peer tip=%u ahead)", m.load, m.target);
    close_own(p.cls, 0, true, why);
    cooldown(0, why);
    // A light episode from the peer's frontier re-simulates from there, as
    // the realignment would; without it the machine realigns.
    if (psx_rb_ownership_peer_ahead_reopen(live, m.target, e.nack_floor, peer_seat())) return;
    if (p.realign) {
      std::fprintf(stderr, "morvathen: rb NACK peer-ahead realign load=%u \xE2\x86\x92 %u (frontier=%u)\n", m.load,
                   p.realign, m.target);
      realign_to(p.realign, why);
    } else {
      std::fprintf(stderr, "morvathen: rb NACK keep-live peer-ahead load=%u frontier=%u live=%u (no rewind)\n", m.load,
                   m.target, live);
    }
    return;
  }
  std::snprintf(why, sizeof why, "peer follow NACK load=%u", m.load);
  if (p.path != PSX_RB_NACK_DEEP && p.demote && g_rb.agreed_valid && g_rb.agreed_through >= m.load)
    g_rb.agreed_through = g_rb.agreed_span_low = p.demote;
  switch (p.path) {
    case PSX_RB_NACK_DEEP:
      close_own(p.cls, 0, true, why);
      std::fprintf(stderr,
                   "morvathen: rb NACK keep-live deep frontier=%u soft_agreed=%u live=%u load=%u (no demote Live; "
                   "sticky peer gate)\n",
                   m.target, m.load ? m.load - 1 : 0, live, m.load);
      cooldown(0, why);
      return;
    case PSX_RB_NACK_REALIGN:
      if (p.hole) {
        std::fprintf(stderr, "morvathen: rb wire hole %u..%u after demote=%u \xE2\x80\x94 realign there would stall\n",
                     p.hole_lo, p.hole_hi, p.demote);
        std::fprintf(stderr, "morvathen: rb NACK hole-guard realign_to=%u (demote=%u hole_end=%u)\n", p.realign,
                     p.demote, p.hole_hi);
      }
      close_own(p.cls, p.realign, true, why);
      std::fprintf(stderr, "morvathen: rb NACK realign (snap was applied) demote=%u realign=%u live_was=%u load=%u\n",
                   p.demote, p.realign, live, m.load);
      realign_to(p.realign, why);
      cooldown(0, why);
      return;
    default:
      close_own(p.cls, p.realign_wire, true, why);
      std::fprintf(stderr,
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
  if (m.epoch == e.peer_abort_epoch) return;
  e.peer_abort_epoch = m.epoch;
  const uint32_t live = now_tick(), cls = m.mismatch;
  const bool own = e.own.phase != kClosed && m.epoch == e.own.epoch;
  const bool followed = e.follow.open && m.epoch == e.follow.epoch;
  char why[64];
  std::snprintf(why, sizeof why, own || followed ? "peer abort epoch=%u class=%u" : "peer abort (idle) epoch=%u class=%u",
                m.epoch, cls);
  if (own) close_own(cls, m.load, false, why);  // not echoed
  const bool applied = own || (followed && e.follow.resimulated);
  if (m.epoch == e.follow.epoch) e.follow.open = 0;
  const uint32_t at = psx_rb_peer_abort_realign(m.load, applied, live, e.ops.ring_has ? ring_has : nullptr, nullptr);
  const bool honoured = at && realign_to(at, why);
  if (honoured) {
    std::fprintf(stderr, "morvathen: rb peer abort realign %s %u (snap=%u)\n", applied ? "follow" : "live-ahead",
                 m.load, at);
    std::fflush(stderr);
    if (!applied && at + 8 < live) np_sched_arm_absurd_invent_catchup();
  }
  const int32_t ticks = psx_rb_peer_abort_cooldown(&e.streak, cls, own || followed, honoured);
  if (ticks >= 0) cooldown(uint32_t(ticks), why);
}

// Refuses a peer's BEGIN (counted once while its NACK is pending); with
// `close` its re-announcements are late repeats.
void refuse(const PsxRbSyncMsg &m, const char *reason, bool close) {
  if (follow_refuse_nack(m.epoch, m.mismatch, m.load, m.target, m.seat, reason)) e.st.nacked++;
  if (close) e.follow = Follow{m.epoch, m.load, m.target, 0, 0, 0, {}, {}, 0, 0, 0, 0, m.mismatch};
}

// Refuses a peer's BEGIN whose refusal line was written.
void refuse_now(const PsxRbSyncMsg &m) {
  follow_refuse_now(m.epoch, m.mismatch, m.load, m.target, m.seat);
  e.follow = Follow{m.epoch, m.load, m.target, 0, 0, 0, {}, {}, 0, 0, 0, 0, m.mismatch};
  e.st.nacked++;
}

// The followed episode's load: the newest snapshot at or before its load
// tick, re-simulated up to our tip on the inputs held now. Without one (the
// ring thins out behind the dense window) the episode is answered from the
// records of the ticks as they ran.
void follow_resimulate(const PsxRbSyncMsg &m) {
  uint32_t from = 0;
  if (!e.ops.resimulate) return;
  if (!e.ops.resimulate(m.load, &from)) {
    if (sparse(++e.st.follow_unloaded))
      std::fprintf(stderr,
                   "morvathen: rb follow epoch=%u load=%u not re-simulated \xE2\x80\x94 snap missing (ring count=%d "
                   "newest=%u; %u so far)\n",
                   m.epoch, m.load, psx_netplay_rb_snap_count(), ring_newest(now_tick()), e.st.follow_unloaded);
    return;
  }
  e.follow.resimulated = 1;
  if (sparse(++e.st.follow_resims))
    std::fprintf(stderr,
                 "morvathen: rb follow epoch=%u mismatch=%u load=%u target=%u resim_from=%u local_slot=%d (%u so far)\n",
                 m.epoch, m.mismatch, m.load, m.target, from, g_np.local_slot, e.st.follow_resims);
}

// Gives the followed episode up: its opener hears an ABORT of class `cls`
// with no realignment tick.
void give_up_follow(uint32_t cls, const char *why) {
  send_sync(e.follow.epoch, cls, 0, e.follow.target, g_np.local_slot, PSX_RB_SYNC_ABORT, 0);
  std::fprintf(stderr, "morvathen: rb followed episode epoch=%u aborted (%s)\n", e.follow.epoch, why);
  std::fflush(stderr);
  e.follow.open = 0;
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
  Follow &f = e.follow;
  const uint32_t from = f.target;
  const bool moved = m.load != f.load;
  if (!moved && m.target < from) return;  // an older announcement, reordered
  const bool raise = m.target > from;
  const bool rereplay = !moved && (m.flags & PSX_RB_BEGIN_EXTENDED) && m.mismatch != f.mismatch;
  const bool extends = moved || raise || rereplay;
  if (extends && rb_lockstep_no_invent_at(now_tick())) {
    std::fprintf(stderr,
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
    std::fprintf(stderr,
                 "morvathen: rb tip-extend FOLLOW SPAN CAP epoch=%u %u\xE2\x86\x92%u \xE2\x80\x94 tip-hold commit\n",
                 m.epoch, from, m.target);
    give_up_follow(0, "tip-extend past the longest episode");
    return;
  }
  if (extends) {
    f.peer_post = Digest{};
    f.decided = 0;  // verified again at the new target
    e.follow_verified.pending = 0;
  }
  if (raise || rereplay)
    std::fprintf(stderr, "morvathen: rb tip-extend FOLLOW epoch=%u %u\xE2\x86\x92%u slot=%d rereplay=%d\n", m.epoch,
                 from, m.target, int(m.seat), rereplay ? 1 : 0);
  if (moved) f.peer_baseline = Digest{};
  f.target = m.target;
  f.load = m.load;
  f.mismatch = m.mismatch;
  f.baseline_sent = f.post_sent = f.hole_logged = 0;
  psx_rb_seals_open(&e.seals, m.epoch, m.load, m.target);
  if (moved) {
    follow_resimulate(m);
  } else if (rereplay && !raise && busy()) {
    std::fprintf(stderr,
                 "morvathen: rb tip-extend FOLLOW rereplay SKIP epoch=%u prefer_plus=%u tip=%u (already repairing)\n",
                 m.epoch, m.mismatch, m.target);
  } else if (rereplay) {
    std::fprintf(stderr, "morvathen: rb tip-extend FOLLOW rereplay epoch=%u %u\xE2\x86\x92%u prefer_plus=%u (phase=%d)\n",
                 m.epoch, from, m.target, m.mismatch, busy() ? kReplay : kVerify);
    follow_resimulate(m);
  }
  std::fflush(stderr);
}

// Seal rows of the followed episode: each must equal the input that arrived
// here.
void check_rows(uint32_t epoch, uint32_t base, uint32_t first, const VoskInputFrame *rows, uint32_t count) {
  if (epoch != e.follow.epoch || base != e.follow.load) return;
  psx_rb_seals_note(&e.seals, first, count);
  for (uint32_t i = 0; i < count; i++) {
    const uint32_t tick = base + 1 + first + i;
    PsxNetPad pad;
    if (!e.ops.real_input || !e.ops.real_input(peer_seat(), tick, &pad)) continue;
    if (pad.buttons == rows[i].buttons && int8_t(pad.lx - 0x80) == rows[i].stick_x &&
        int8_t(pad.ly - 0x80) == rows[i].stick_y)
      continue;
    if (sparse(++e.st.seal_rows_differ))
      std::fprintf(stderr, "morvathen: rb seal row differs epoch=%u tick=%u sealed=%04x here=%04x\n", epoch, tick,
                   rows[i].buttons, pad.buttons);
  }
}

void unstash_rows(const PsxRbSealBlock *b, uint32_t slot, void *) {
  std::fprintf(stderr, "morvathen: rb seal_rows unstash epoch=%u slot=%u row_begin=%u n=%u\n", b->epoch, slot,
               b->first, b->count);
  check_rows(b->epoch, b->base, b->first, b->rows, b->count);
}

void finalize_hold();

// The followed episode verified at its target (`committed`: its opener
// committed it); decided once per target.
void follow_verified(Follow &f, bool committed) {
  f.decided = 1;
  e.follow_verified = {1, committed ? 1 : 0, f.target};
}

// The decision after a followed episode verified, once this seat neither
// re-simulates (a hop cannot begin then) nor has an episode of its own open
// (whose own decision comes); none in a synchronised save or load.
void decide_followed() {
  auto &v = e.follow_verified;
  if (!v.pending || busy()) return;
  v.pending = 0;
  if (e.own.phase == kClosed && g_np.barrier_phase == NP_PHASE_NONE) ownership_on_follow_verified(v.tip, v.committed);
}

// An episode besides `epoch` keeps this seat from following one: our own
// open one, or a re-simulation under way.
bool open_besides(uint32_t epoch) {
  return (e.own.phase != kClosed && e.own.epoch != epoch) || busy();
}

// Our own episode and a peer's BEGIN of another epoch: a hold of ours
// commits; of two episodes opened at once the lower seat's goes on. 0 when
// the BEGIN is dropped.
bool settle_dual(const PsxRbSyncMsg &m) {
  Own &o = e.own;
  if (o.phase == kHold && o.epoch != m.epoch) {
    std::fprintf(stderr,
                 "morvathen: rb tip-hold yield FOLLOW new epoch=%u (was epoch=%u) \xE2\x80\x94 tip-hold commit\n",
                 m.epoch, o.epoch);
    finalize_hold();
  }
  if (o.phase == kClosed || o.epoch == m.epoch) return true;
  switch (psx_rb_follow_tie_break(o.epoch, m.epoch, !o.peer_baseline.valid)) {
    case PSX_RB_TIE_YIELD: {
      const bool applied = !(e.ops.load_waiting && e.ops.load_waiting());
      std::fprintf(stderr, "morvathen: rb tie-break YIELD our epoch=%u to peer epoch=%u (slot %u beats %u%s)\n",
                   o.epoch, m.epoch, m.epoch & 7u, o.epoch & 7u, applied ? "; post-snap" : "");
      e.st.yielded++;
      close_own(0, 0, true, "tie-break yield (dual initiation)", false);
      cooldown(0, "tie-break yield");
      return true;
    }
    case PSX_RB_TIE_WIN:
      e.st.won++;
      psx_rb_follow_log_win(&g_rb_follow.won, o.epoch, m.epoch);
      return false;
    default: return true;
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
  const PsxRbFollowSnapView sv{!e.ops.ring_has || ring_serves(m.load), psx_rb_ownership_chain()->skip_snap,
                               g_rb.agreed_valid, g_rb.agreed_through, m.load, psx_netplay_rb_media_kf_on(),
                               kf_episode};
  const int snap = psx_rb_follow_snap_check(&sv);
  if (!snap) {
    std::fprintf(stderr,
                 "morvathen: rb follow REFUSED epoch=%u load=%u \xE2\x80\x94 snap missing (ring count=%d newest=%u)\n",
                 m.epoch, m.load, psx_netplay_rb_snap_count(), ring_newest(now_tick()));
    refuse_now(m);
    return false;
  }
  if (snap == 2) std::fprintf(stderr, "morvathen: rb follow skip-snap load=%u (ownership chain tip)\n", m.load);
  heal_agreed_watermark_if_aged_out();  // lets the agreement skip a stale gap too
  advance_agreed_watermark_from_hc();
  const PsxRbFollowFrontierView fv = psx_rb_follow_view(e.ops.resolved_through ? e.ops.resolved_through() : 0);
  const uint32_t frontier = psx_rb_follow_load_frontier(&fv);
  if (frontier && m.load > frontier) {
    std::fprintf(stderr,
                 "morvathen: rb follow REFUSED epoch=%u load=%u \xE2\x80\x94 past frontier=%u (unconfirmed tip)\n",
                 m.epoch, m.load, frontier);
    refuse_now(m);
    return false;
  }
  return true;
}

// A peer's BEGIN: the followed episode again, or a new one to follow, keep
// for later, drop or refuse.
void begin_follower(const PsxRbSyncMsg &m) {
  Follow &f = e.follow;
  if (m.epoch == f.epoch && f.open) {
    follow_extend(m);
    return;
  }
  // Once aborted, refused or diverged, a late repeat.
  if (m.epoch == f.epoch && m.epoch != g_rb_follow.last_commit_epoch) return;
  if (!settle_dual(m)) return;
  if (open_besides(m.epoch)) {
    if (m.epoch != e.own.epoch && m.epoch != g_rb_follow.last_commit_epoch)
      psx_rb_follow_stash(&g_rb_follow.stash, &m);
    return;
  }
  char why[64];
  // A forced watermark is a floor no digest proves: a load below it is no zombie.
  if (psx_rb_follow_zombie(m.epoch, m.load, g_rb_follow.last_commit_epoch, g_rb.agreed_valid && !g_rb.agreed_forced,
                           g_rb.agreed_through, why, sizeof why)) {
    refuse(m, why, false);
    return;
  }
  if (!e.ops.holds_tick || !e.ops.holds_tick(m.load)) {
    refuse(m, "records no longer reach the load tick", true);
    return;
  }
  int kf_episode = 0;
  if (!load_admissible(m, kf_episode)) return;
  if ((m.epoch >> 3) > e.counter) e.counter = m.epoch >> 3;
  rb_fmv_follow_begin(m.mismatch, m.load, m.target, m.flags, kf_episode);
  g_rb_follow.nack.pending = 0;
  psx_rb_follow_stash_drop(&g_rb_follow.stash, m.epoch);
  f = Follow{m.epoch, m.load, m.target, 1, 0, 0, {}, {}, 0, 0, 0, 0, m.mismatch};
  e.st.followed++;
  psx_rb_seals_open(&e.seals, m.epoch, m.load, m.target);
  std::fprintf(stderr,
               "morvathen: rb follow epoch=%u mismatch=%u load=%u target=%u media_kf=%d (snaps=%d local_slot=%d)\n",
               m.epoch, m.mismatch, m.load, m.target, (m.flags & PSX_RB_BEGIN_MEDIA_KF) ? 1 : 0,
               psx_netplay_rb_snap_count(), g_np.local_slot);
  std::fflush(stderr);
  if (e.stash.digest.valid && e.stash.epoch == m.epoch) f.peer_baseline = e.stash.digest;
  e.stash.digest.valid = 0;
  psx_rb_seals_unstash(&e.seals, m.epoch, unstash_rows, nullptr);
  follow_resimulate(m);
}

// A BEGIN kept while another episode was open, once none is.
void apply_stashed_begin() {
  PsxRbSyncMsg m{};
  if (!g_rb_follow.stash.valid || open_besides(g_rb_follow.stash.msg.epoch)) return;
  if (psx_rb_follow_unstash(&g_rb_follow.stash, g_rb_follow.last_commit_epoch, &m)) begin_follower(m);
}

bool maybe_abandon_tip_extend();

// A peer's COMMIT of our own open episode: the peer left it at that tick;
// an extension of ours past it can no longer be agreed.
void take_own_commit(const PsxRbSyncMsg &m) {
  if (m.epoch == e.peer_commit.epoch && m.load <= e.peer_commit.tick) return;
  e.peer_commit = {m.epoch, m.load};
  maybe_abandon_tip_extend();
}

void take_sync(const PsxRbSyncMsg &m) {
  switch (m.kind) {
    case PSX_RB_SYNC_NACK:
      e.st.nacked++;
      std::fprintf(stderr, "morvathen: rb peer NACK epoch=%u load=%u (peer frontier=%u)\n", m.epoch, m.load,
                   m.target);
      take_nack(m);
      return;
    case PSX_RB_SYNC_ABORT: take_abort(m); return;
    case PSX_RB_SYNC_COMMIT: {
      if (e.own.phase != kClosed && m.epoch == e.own.epoch) {
        take_own_commit(m);
        return;
      }
      Follow &f = e.follow;
      // The opener commits only a target whose digests matched: one we
      // posted is verified here too.
      const bool verified = f.open && m.epoch == f.epoch && m.load == f.target && f.post_sent && !f.decided;
      if (f.open) g_rb_follow.last_commit_epoch = m.epoch;
      if (f.open && m.epoch == f.epoch) rb_media_episode_committed(f.load, m.load, m.mismatch);
      f.open = 0;
      e.streak.mismatch = 0;
      raise_agreed(m.load);
      if (verified) follow_verified(f, true);
      return;
    }
    default: begin_follower(m); return;
  }
}

void drain_sync() {
  PsxRbSyncMsg m{};
  while (vosk_session_take_rb_sync(g_np.session, &m.epoch, &m.mismatch, &m.load, &m.target, &m.seat, &m.kind,
                                   &m.flags)) {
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
  while (vosk_session_take_rb_seal_rows(g_np.session, &b.epoch, &b.base, &b.target, &slot, &b.first, b.rows,
                                        &b.count)) {
    const PsxRbWireView v = view();
    const int verdict = psx_rb_wire_check_seal(&v, b.epoch, b.base, b.target, b.first, b.count,
                                               vosk_session_rb_last_take_from(g_np.session));
    if (verdict != PSX_RB_WIRE_TAKE) {
      drop(verdict, "RB_SEAL_ROWS");
      continue;
    }
    if (b.epoch == e.follow.epoch) {
      check_rows(b.epoch, b.base, b.first, b.rows, b.count);
      continue;
    }
    const uint32_t at = psx_rb_seals_stash(&e.seals, &b);
    if (!e.seals.stash_logged++)
      std::fprintf(stderr,
                   "morvathen: rb seal_rows stashed epoch=%u slot=%u row_begin=%u n=%u (episode not active yet)\n",
                   b.epoch, at, b.first, b.count);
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
    if (epoch == v.own_epoch && load == e.own.load)
      e.own.peer_baseline = d;
    else if (epoch == e.follow.epoch && load == e.follow.load)
      e.follow.peer_baseline = d;
    else if (epoch != v.own_epoch && epoch != e.follow.epoch)
      e.stash = {epoch, load, d};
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
    Digest &peer = own ? e.own.peer_post : e.follow.peer_post;
    if (!peer.valid) psx_netplay_rb_rtt_note_post(own ? e.own.post_ms : e.follow.post_ms, psx_host_mono_ms());
    peer = Digest{1, core, av, 0};
  }
}

// Our digests of a tick against the peer's, once both are there: 1 equal,
// -1 different (the part named in `*part`), 0 not yet. A post carries no
// extension digest.
int compare(uint32_t tick, const Digest &peer, bool post, const char **part) {
  PsxRbDigests d;
  if (!peer.valid || !final_digest(tick, &d)) return 0;
  const char *p = differing_part(Digest{1, d.core, d.av, post ? 0u : d.aux}, peer);
  if (part) *part = p;
  return p ? -1 : 1;
}

void send_baseline(uint32_t epoch, uint32_t load, int *sent) {
  PsxRbDigests d;
  if (*sent || !final_digest(load, &d)) return;
  vosk_session_send_rb_baseline(g_np.session, epoch, load, d.core, 1, d.av, d.aux);
  *sent = 1;
}

void send_post(uint32_t epoch, uint32_t target, int *sent, uint64_t *sent_ms, Digest *local) {
  PsxRbDigests d;
  if (*sent || !final_digest(target, &d)) return;
  vosk_session_send_rb_post(g_np.session, epoch, target, d.core, d.av, 0);
  *sent = 1;
  *sent_ms = psx_host_mono_ms();
  if (local) *local = Digest{1, d.core, d.av, 0};
}

// Commits our episode through `through` (its target, or a tick below it),
// telling the peer `sends` times; the streaks and caps of its disagreements
// end with it.
void commit_own(uint32_t sends, uint32_t through) {
  Own &o = e.own;
  for (uint32_t i = 0; i < sends; i++)
    send_sync(o.epoch, o.mismatch, through, o.target, o.corrected, PSX_RB_SYNC_COMMIT, 0);
  raise_agreed(through);
  e.streak = PsxRbAbortStreak{};
  e.nack_floor = 0;
  psx_netplay_rb_fork_cap_clear();
  e.st.committed++;
  g_rb_follow.last_commit_epoch = o.epoch;
  psx_rb_follow_stash_drop(&g_rb_follow.stash, o.epoch);
  if (sparse(e.st.committed))
    std::fprintf(stderr, "morvathen: rb episode commit epoch=%u load=%u target=%u (%u so far)\n", o.epoch, o.load,
                 through, e.st.committed);
  o.phase = kClosed;
  o.hold = Hold{};
  rb_media_episode_committed(o.load, through, o.mismatch);
  advertise_agreed_resolved(through);
}

void grow_own(Own &o, uint32_t target, int phase);

// Our held episode commits through its target; a deferred re-simulation
// still pending from below it keeps the commit there (the ticks after it
// are not the ones both seats verified).
void finalize_hold() {
  Own &o = e.own;
  if (o.phase != kHold) return;
  uint32_t through = o.target;
  if (o.rereplay.pending && o.rereplay.from && o.rereplay.from < o.target) {
    std::fprintf(stderr, "morvathen: rb tip-hold commit clamp %u\xE2\x86\x92%u (deferred extension dropped)\n",
                 o.target, o.rereplay.from);
    through = o.rereplay.from;
  }
  std::fprintf(stderr, "morvathen: rb episode commit through=%u (tip-hold)\n", through);
  std::fflush(stderr);
  commit_own(3, through);
}

// One more extension taken into the hold, asking for `new_target`.
void hold_note_extension(uint32_t new_target) {
  Own &o = e.own;
  Hold &h = o.hold;
  h.coalesce_n++;
  if (h.until < new_target + PSX_RB_TIP_HOLD_RUNWAY) h.until = new_target + PSX_RB_TIP_HOLD_RUNWAY;
  h.block_quiet = 0;
  if (new_target > o.reach) o.reach = new_target;
}

// The newest tick run.
uint32_t ran_through() {
  const uint32_t sim = now_tick();
  return sim ? sim - 1 : 0;
}

// The hold's release with a re-simulation deferred: instead of committing,
// the episode re-simulates from the earliest corrected tick (the driver's
// records saw no earlier one go wrong after the verified target) through the
// newest tick run, announced again, and verifies there. 0 when none is
// pending, or it cannot be made (too long a span, no snapshot to load): the
// hold then commits, and the driver opens a fresh episode for the ticks
// still unconfirmed.
bool flush_tip_hold_deferred_rereplay() {
  Own &o = e.own;
  if (o.phase != kHold || !o.rereplay.pending) return false;
  const uint32_t from = o.rereplay.from ? o.rereplay.from : o.target, m = o.rereplay.mismatch;
  uint32_t target = ran_through();
  if (target < o.target) target = o.target;
  if (target < o.reach) target = o.reach;
  const uint32_t first_bad = m > from + 1 && m <= target ? m : from + 1;
  uint32_t loaded = 0;
  if (target - o.load > kExtendSpan || !e.ops.resimulate || !e.ops.resimulate(first_bad - 1, &loaded)) return false;
  std::fprintf(stderr,
               "morvathen: rb tip-hold deferred rereplay flush from=%u first_bad=%u tip=%u coalesce_n=%u parked=%d "
               "prefer_plus=%u\n",
               from, first_bad, target, o.hold.coalesce_n, 0, loaded + 1);
  std::fflush(stderr);
  o.rereplay = {};
  o.hold = Hold{};  // the hold ends; a fresh one follows the verification
  o.extend_from = from;
  if (o.mismatch > first_bad) o.mismatch = first_bad;
  grow_own(o, target, kReplay);
  return true;
}

// Every commit of our held episode: a deferred re-simulation is made first.
void commit_hold() {
  if (!flush_tip_hold_deferred_rereplay()) finalize_hold();
}

// A seat's button word of a tick as it stands on the wire; -1 when missing.
int32_t wire_buttons(int seat, uint32_t tick) {
  PsxNetPad pad;
  return e.ops.real_input && e.ops.real_input(seat, tick, &pad) ? int32_t(pad.buttons) : -1;
}

// The peer holds a button at `tick` and its inputs on the wire within the
// runway after it already show another button word.
bool wire_pending_release(uint32_t tick) {
  const int32_t at = wire_buttons(peer_seat(), tick);
  if (!tick || at < 0 || at == 0xFFFF) return false;
  for (uint32_t t = tick + 1; t <= tick + PSX_RB_TIP_HOLD_RUNWAY; t++) {
    const int32_t b = wire_buttons(peer_seat(), t);
    if (b < 0) return false;
    if (b != at) return true;
  }
  return false;
}

// The release decision of our hold on this pump; true when it committed
// (or went to make its deferred re-simulation).
bool release_hold() {
  Own &o = e.own;
  Hold &h = o.hold;
  VoskSessionStats st{};
  vosk_session_get_stats(g_np.session, &st);
  uint16_t live = 0xFFFF;
  const int32_t remote = wire_buttons(peer_seat(), o.target);
  PsxRbTipHoldView v{};
  v.now_ms = clock_ms();
  v.enter_ms = h.enter_ms;
  v.quiet_t0_ms = h.quiet_t0_ms;
  v.target = o.target;
  v.sim = now_tick();
  v.slack = PSX_RB_TIP_HOLD_INVENT_SLACK;
  v.runway = PSX_RB_TIP_HOLD_RUNWAY;
  v.until = h.until;
  v.remote_tip = st.remote_wire;
  v.coalesce_n = h.coalesce_n;
  v.held_local = psx_netplay_live_pad_buttons(&live) && live != 0xFFFF;
  v.held_remote = remote >= 0 && remote != 0xFFFF;
  v.wire_pending = wire_pending_release(o.target);
  v.block_quiet = h.block_quiet;
  v.rereplay_pending = o.rereplay.pending;
  const PsxRbTipHoldStep step = psx_rb_tip_hold_release(&v);
  if (step.clear_block_quiet) h.block_quiet = 0;
  char line[320];
  if (step.note && h.noted[step.note] != o.target) {
    h.noted[step.note] = o.target;
    if (psx_rb_tip_hold_line(&v, &step, line, sizeof line)) std::fputs(line, stderr);
  }
  switch (step.action) {
    case PSX_RB_TIP_HOLD_CLEAR_QUIET: h.quiet_t0_ms = 0; return false;
    case PSX_RB_TIP_HOLD_START_QUIET: h.quiet_t0_ms = v.now_ms; return false;
    case PSX_RB_TIP_HOLD_COMMIT: break;
    default: return false;
  }
  if (step.label) {
    e.st.hold_capped++;
    if (psx_rb_tip_hold_line(&v, &step, line, sizeof line)) std::fputs(line, stderr);
  }
  commit_hold();
  return true;
}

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
  Own &o = e.own;
  const uint32_t c = e.peer_commit.tick;
  if (o.phase == kClosed || e.peer_commit.epoch != o.epoch || !c) return false;
  uint32_t f = o.extend_from;
  if (o.phase == kHold && !f) {
    f = o.rereplay.pending ? o.rereplay.from : 0;
    if (!f) {
      if (c < o.target) return false;
      std::fprintf(stderr, "morvathen: rb tip-hold peer COMMIT epoch=%u tick=%u \xE2\x80\x94 finalize (peer left episode)\n",
                   o.epoch, c);
      finalize_hold();
      return true;
    }
  }
  if (o.phase != kHold && (!f || (o.phase == kVerify && (!o.post_sent || c >= o.target)))) return false;
  if (c > o.target || !((f < c && c < o.target) || c == f || o.phase == kHold)) return false;
  const uint32_t at = abandon_commit_tick(c);
  if (!at) return false;
  if (at != c) std::fprintf(stderr, "morvathen: rb tip-extend abandon snap fallback commit=%u \xE2\x86\x92 snap=%u\n", c, at);
  if (o.phase == kHold) {
    std::fprintf(stderr,
                 "morvathen: rb tip-extend ABANDON (TipHold) \xE2\x80\x94 peer COMMIT epoch=%u tick=%u (extend_from=%u "
                 "tip=%u) \xE2\x80\x94 finalize\n",
                 o.epoch, c, f, o.target);
    o.rereplay = {1, at, o.rereplay.mismatch};
    finalize_hold();
    return true;
  }
  std::fprintf(stderr,
               "morvathen: rb tip-extend ABANDON \xE2\x80\x94 peer COMMIT epoch=%u tick=%u (extend_from=%u post_target=%u) "
               "\xE2\x80\x94 commit there\n",
               o.epoch, c, f, o.post_sent ? o.target : 0u);
  psx_rb_agreed_set(at, 0);
  advertise_agreed_resolved(at);
  e.streak.mismatch = 0;
  close_own(0, at, true, "tip-extend abandon (peer committed below extension)");
  realign_to(at, "tip-extend abandon");
  cooldown(0, "tip-extend abandon");
  return true;
}

void step_own() {
  Own &o = e.own;
  if (o.phase == kClosed || maybe_abandon_tip_extend()) return;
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
  if (o.phase == kVerify) {
    if (!psx_netplay_rb_media_kf_holds_digests()) send_post(o.epoch, o.target, &o.post_sent, &o.post_ms, &o.local_post);
    if (o.local_post.valid && !o.peer_post.valid && e.peer_resolved >= o.target) {
      // The peer's digests agree with ours through the target: its POST was lost.
      if (sparse(++e.resolved_accepts))
        std::fprintf(stderr,
                     "morvathen: rb verify accept peer RESOLVED tip=%u (local_post=%u \xE2\x80\x94 POST may have been "
                     "lost)\n",
                     e.peer_resolved, o.target);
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
  if (o.phase == kHold && release_hold()) return;
  const bool unanswered = !o.peer_baseline.valid || (o.phase == kVerify && !o.peer_post.valid);
  if (unanswered && o.phase != kReplay && tick - o.announced_at >= kAnnounceTicks) {
    o.flags |= PSX_RB_BEGIN_EXTENDED;
    announce(o);
  }
}

void step_follow() {
  Follow &f = e.follow;
  if (!f.open) return;
  send_baseline(f.epoch, f.load, &f.baseline_sent);
  // A hole in the peer's seal rows holds the post: the peer announces the
  // episode again, with its rows, until it has the post.
  uint32_t lo = 0, hi = 0;
  if (psx_rb_seals_complete(&e.seals, &lo, &hi)) {
    // A key-frame episode posts once its key frame is in.
    if (!psx_netplay_rb_media_kf_holds_digests()) send_post(f.epoch, f.target, &f.post_sent, &f.post_ms, nullptr);
  } else if (!f.hole_logged) {
    // Usually rows still on their way (reordered behind the BEGIN).
    f.hole_logged = 1;
    if (sparse(++e.st.seal_holes))
      std::fprintf(stderr, "morvathen: rb seal rows hole epoch=%u ticks %u..%u missing \xE2\x80\x94 post held (%u so far)\n",
                   f.epoch, f.load + 1 + lo, f.load + 1 + hi, e.st.seal_holes);
  }
  const char *part = nullptr;
  const int base = psx_netplay_rb_media_kf_episode() ? 0 : compare(f.load, f.peer_baseline, false, &part);
  const bool waits = base < 0 || psx_netplay_rb_media_kf_holds_digests();
  const int post = waits ? 0 : compare(f.target, f.peer_post, true, &part);
  if (base >= 0 && post >= 0) {
    if (post > 0 && f.post_sent && !f.decided) follow_verified(f, false);
    return;
  }
  std::fprintf(stderr, "morvathen: rb followed episode epoch=%u %s %s diverges (load=%u target=%u)\n", f.epoch,
               base < 0 ? "baseline" : "post", part, f.load, f.target);
  std::fflush(stderr);
  f.open = 0;
}

// Our episode extended to `target`: both posts start again from `phase`
// and the peers hear the new target.
void grow_own(Own &o, uint32_t target, int phase) {
  o.target = target;
  o.phase = phase;
  o.flags |= PSX_RB_BEGIN_EXTENDED;
  o.local_post = o.peer_post = Digest{};
  announce(o);
}

// A correction of `seat` at `mismatch` while our episode verifies or holds
// at its tip, `newest` the newest tick run: PSX_RB_REWIND_EXTENDED (the
// driver re-simulates now) or PSX_RB_REWIND_ABSORBED, or -1 when the episode
// cannot take it in (`*why`).
int extend_own(uint32_t mismatch, uint32_t newest, int seat, const char **why) {
  Own &o = e.own;
  const auto decline = [&](const char *reason) {
    *why = reason;
    if (o.phase == kHold)
      std::fprintf(stderr, "morvathen: rb %s mismatch=%u \xE2\x80\x94 tip-hold commit\n", reason, mismatch);
    return -1;
  };
  // A wrong load tick (or one before it) only a load before it repairs.
  if (mismatch <= o.load) return decline("tip-extend refused (before load tick)");
  if (seat >= 0 && o.corrected >= 0 && seat != o.corrected) return decline("tip-extend refused (other seat)");
  const uint32_t c = e.peer_commit.tick;
  if (e.peer_commit.epoch == o.epoch && c >= 1 && c <= o.target) {
    if (e.refused_logged != mismatch) {
      e.refused_logged = mismatch;
      std::fprintf(stderr, "morvathen: rb tip-extend REFUSED mismatch=%u \xE2\x80\x94 peer COMMIT epoch=%u tick=%u (tip=%u)\n",
                   mismatch, o.epoch, c, o.target);
    }
    if (o.phase == kHold && !o.rereplay.pending && !o.extend_from) o.extend_from = o.target;
    maybe_abandon_tip_extend();
    return PSX_RB_REWIND_ABSORBED;
  }
  uint32_t target = newest > o.target ? newest : o.target;
  if (target < mismatch) target = mismatch;
  if (target - o.load > kExtendSpan) {
    if (o.phase == kHold)
      std::fprintf(stderr,
                   "morvathen: rb tip-extend SPAN CAP epoch=%u %u\xE2\x86\x92%u (seal span would exceed %u) \xE2\x80\x94 "
                   "tip-hold commit\n",
                   o.epoch, o.target, target, kExtendSpan);
    *why = "tip-extend refused (span cap)";
    return -1;
  }
  // States already run are wrong from the mismatch on.
  const bool rereplay = mismatch <= ran_through();
  if (o.phase == kHold && rereplay) {
    // Deferred to the hold's release; the driver keeps the tick unconfirmed.
    if (o.rereplay.pending && mismatch >= o.rereplay.mismatch) return PSX_RB_REWIND_ABSORBED;  // known already
    if (!o.rereplay.pending) o.rereplay = {1, o.target, mismatch};
    o.rereplay.mismatch = mismatch;
    o.extend_from = o.rereplay.from;
    e.st.extended++;
    hold_note_extension(target);
    std::fprintf(stderr,
                 "morvathen: rb tip-extend rereplay DEFER epoch=%u mismatch=%u from=%u tip=%u slot=%d coalesce_n=%u\n",
                 o.epoch, mismatch, o.rereplay.from, target, seat, o.hold.coalesce_n);
    std::fflush(stderr);
    return PSX_RB_REWIND_ABSORBED;
  }
  e.st.extended++;
  if (o.mismatch > mismatch) o.mismatch = mismatch;
  if (target > o.target)
    std::fprintf(stderr, "morvathen: rb tip-extend epoch=%u %u\xE2\x86\x92%u mismatch=%u slot=%d (light=0 rereplay=%d)\n",
                 o.epoch, o.target, target, mismatch, seat, rereplay ? 1 : 0);
  else
    std::fprintf(stderr, "morvathen: rb tip-extend same-target rereplay epoch=%u mismatch=%u tip=%u slot=%d\n", o.epoch,
                 mismatch, target, seat);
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

}  // namespace

extern "C" {

void psx_rb_episode_reset(const PsxRbEpisodeOps *ops) {
  std::memset(&e, 0, sizeof e);
  if (ops) e.ops = *ops;
  psx_rb_follow_reset();
  psx_rb_agreed_reset();
}

void psx_rb_episode_restart(void) {
  e.own = Own{};
  e.follow = Follow{};
  e.follow_verified = {};
  e.stash = {};
  e.peer_resolved = 0;
  g_rb_follow.stash = PsxRbBeginStash{};
  g_rb_follow.nack = PsxRbFollowNack{};
}

int psx_rb_episode_rewind(uint32_t mismatch, uint32_t load, uint32_t target, int corrected_seat) {
  if (!g_np.session) return PSX_RB_REWIND_OPENED;
  Own &o = e.own;
  if (o.phase == kVerify || o.phase == kHold) {
    if (rb_lockstep_no_invent_at(now_tick())) {
      // No raise through movie media: the open episode ends and the rewind
      // opens a fresh episode, which carries a key frame where its ticks
      // need one.
      if (o.phase == kHold) {
        std::fprintf(stderr, "morvathen: rb tip-extend REFUSED mismatch=%u \xE2\x80\x94 FMV lockstep (tip-hold commit)\n",
                     mismatch);
        finalize_hold();
      } else {
        std::fprintf(stderr,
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
      if (o.phase == kHold)
        finalize_hold();
      else
        close_own(0, 0, true, why, false);
    }
  }
  o = Own{};
  o.epoch = psx_rb_epoch_make(++e.counter, uint32_t(g_np.local_slot));
  o.mismatch = mismatch;
  o.load = load;
  o.target = target;
  o.corrected = corrected_seat;
  o.phase = kReplay;
  o.flags = rb_media_episode_flags(mismatch, load, target);
  e.st.opened++;
  announce(o);
  return PSX_RB_REWIND_OPENED;
}

void psx_rb_episode_replayed(void) {
  if (e.own.phase == kReplay) e.own.phase = kVerify;
}

void psx_rb_episode_apply_stashed_begin(void) {
  if (g_np.session) apply_stashed_begin();
}

void psx_rb_episode_abandon(const char *why) {
  if (e.own.phase == kClosed && e.follow.open) {
    // A followed episode this seat cannot take part in: the peer aborts it.
    give_up_follow(PSX_RB_ABORT_OTHER, why);
    return;
  }
  abort_own(PSX_RB_ABORT_OTHER, why);
}

int psx_rb_episode_rewind_suppressed(void) {
  return g_np.session && psx_rb_cooldown_active(&e.cooldown, now_tick());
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
}

int psx_rb_episode_boot_hold(void) {
  if (e.boot_synced || !g_np.session) return 0;
  uint32_t local = 0, peer = 0;
  if (!vosk_hc_local_digest(&g_np.hash_confirm, 0, &local)) {
    if (!e.boot_logged++) std::fprintf(stderr, "morvathen: rb boot dig0 wait \xE2\x80\x94 local dig0 not published\n");
    return 1;
  }
  const uint64_t now = psx_host_mono_ms();
  const bool rexmit = now - e.boot_rexmit_ms >= kBootRexmitMs;
  if (rexmit) {
    vosk_session_send_rb_frame_commit(g_np.session, 0, local);
    e.boot_rexmit_ms = now;
  }
  if (!vosk_hc_peer_digest(&g_np.hash_confirm, 0, &peer)) {
    if (!e.boot_logged++)
      std::fprintf(stderr, "morvathen: rb boot dig0 wait \xE2\x80\x94 peer dig0 missing (rexmit local=%08x)\n", local);
    return 1;
  }
  if (local != peer) {
    if (!e.boot_mismatch_ms || local != e.boot_mismatch_local || peer != e.boot_mismatch_peer) {
      e.boot_mismatch_ms = now ? now : 1;
      e.boot_mismatch_local = local;
      e.boot_mismatch_peer = peer;
    }
    if (!e.boot_mismatch_logged++)
      std::fprintf(stderr,
                   "morvathen: rb boot dig0 MISMATCH local=%08x peer=%08x (hold; rematch BIOS backend / HLE plan?)\n",
                   local, peer);
    return 1;
  }
  e.boot_mismatch_ms = 0;
  e.boot_rexmit_ms = 0;
  vosk_session_send_rb_frame_commit(g_np.session, 0, local);
  e.boot_synced = 1;
  std::fprintf(stderr, "morvathen: rb boot dig0 synced core=%08x\n", local);
  std::fflush(stderr);
  return 0;
}

uint64_t psx_netplay_rb_boot_dig0_mismatch_since_ms(void) {
  return g_np.session && !e.boot_synced ? e.boot_mismatch_ms : 0;
}

void psx_rb_episode_stats(PsxRbEpisodeStats *out) {
  if (out) *out = e.st;
}

int psx_rb_episode_own_phase(void) {
  return e.own.phase;
}

int psx_rb_episode_following(void) {
  return e.follow.open;
}

void psx_rb_episode_hold_verified(void) {
  Own &o = e.own;
  if (o.phase != kVerify) return;
  o.phase = kHold;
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
  psx_netplay_rb_rtt_seed(o.post_ms, psx_host_mono_ms());
  std::fprintf(stderr, "morvathen: rb tip-hold through=%u until=%u invent_slack=%u\n", o.target, h.until,
               PSX_RB_TIP_HOLD_INVENT_SLACK);
  std::fflush(stderr);
}

void psx_rb_episode_commit_through(uint32_t tip, uint32_t sends) {
  if (!g_np.session) return;
  if (e.own.phase == kHold) {
    commit_hold();
    return;
  }
  if (e.own.phase == kVerify) {
    commit_own(sends, e.own.target);
    return;
  }
  raise_agreed(tip);
  advertise_agreed_resolved(tip);
}

const char *psx_rb_episode_tip_hold_gate(uint32_t tick) {
  const Own &o = e.own;
  if (!g_np.session || o.phase != kHold) return nullptr;
  const int32_t buttons[2] = {wire_buttons(0, tick), wire_buttons(1, tick)};
  const PsxRbTipHoldGateView v{tick, o.target, PSX_RB_TIP_HOLD_INVENT_SLACK, 2, g_np.local_slot, buttons};
  return psx_rb_tip_hold_gate(&v);
}

int psx_rb_episode_span(uint32_t *load, uint32_t *cap) {
  if (e.own.phase == kReplay) {
    *load = e.own.load;
    *cap = 0;
    return 1;
  }
  if (!e.follow.open || !e.follow.resimulated) return 0;
  *load = e.follow.load;
  *cap = e.follow.target;
  return 2;
}

int psx_rb_episode_hold_target(uint32_t *target) {
  if (!g_np.session || e.own.phase != kHold) return 0;
  *target = e.own.target;
  return 1;
}

int psx_rb_episode_hold_raise(uint32_t edge, uint32_t target, int seat) {
  Own &o = e.own;
  // A key-frame episode keeps the target its key frame was exchanged for.
  if (!g_np.session || o.phase != kHold || (o.flags & PSX_RB_BEGIN_MEDIA_KF) || o.rereplay.pending ||
      target <= o.target || target - o.load > kExtendSpan)
    return 0;
  e.st.extended++;
  hold_note_extension(target);
  if (sparse(e.st.extended))
    std::fprintf(stderr, "morvathen: rb tip-extend epoch=%u %u\xE2\x86\x92%u mismatch=%u slot=%d (light=0 rereplay=0)\n",
                 o.epoch, o.target, target, edge, seat);
  o.extend_from = o.target;
  grow_own(o, target, kVerify);
  return 1;
}

void psx_netplay_rb_tip_hold_block_quiet(int flag) {
  Hold &h = e.own.hold;
  if (!g_np.session || e.own.phase != kHold) return;
  h.block_quiet = flag ? 1 : 0;
  if (flag) h.quiet_t0_ms = 0;
}

int psx_rb_episode_extend(uint32_t target) {
  Own &o = e.own;
  if (o.phase != kReplay || target <= o.target || target - o.load > PSX_RB_WIRE_MAX_SPAN) return 0;
  o.target = target;
  o.flags |= PSX_RB_BEGIN_EXTENDED;
  announce(o);
  return 1;
}

}  // extern "C"
