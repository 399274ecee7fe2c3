// The rollback driver of a running two-seat match: ticks run ahead of the
// peer's inputs on predictions (its last input held in the input history), a
// late input that the input contract does not take in rewinds the machine to the newest snapshot before
// that tick and re-simulates up to where it was, and a tick's frame digest
// goes out only once every input it ran with is the peer's real one.
#include "netplay/psx_netplay_rb.h"

#include <cstdio>
#include <cstring>

#include "gpu/gpu.h"
#include "machine/machine.h"
#include "machine/machine_control.h"
#include "netplay/netplay_machine_digest.h"
#include "netplay/psx_netplay_cd_bisect.h"
#include "netplay/psx_netplay_diag.h"
#include "netplay/psx_netplay_rb_episode.h"
#include "netplay/psx_netplay_rb_history.h"
#include "netplay/psx_netplay_rb_load_tick.h"
#include "netplay/psx_netplay_rb_media.h"
#include "netplay/psx_netplay_rb_owner.h"
#include "netplay/psx_netplay_rb_pin.h"
#include "netplay/psx_netplay_rb_rtt.h"
#include "netplay/psx_netplay_rb_state.h"
#include "netplay/psx_netplay_rb_tiphold.h"
#include "netplay/psx_netplay_sched.h"
#include "netplay/psx_netplay_start_trace.h"
#include "netplay/psx_netplay_state.h"
#include "snapshots/psx_state_notify.h"
#include "snapshots/savestate_requests.h"
#include "util/host_clock.h"
#include "util/psx_log.h"

namespace {

constexpr uint32_t kTicks = 128;  // of the tick records and the session's input rings
constexpr uint32_t kSpan = PSX_RB_RESIM_SPAN;
constexpr int kSeats = 2;

struct TickRec {
  uint32_t tick;
  uint32_t wire;       // the wire tick whose inputs it plays
  uint32_t core;       // frame digest at the tick's finish
  uint32_t av, aux;    // machine digests at the finish, 0 when not measured
  uint64_t frame;      // machine frame count at the snapshot taken after it
  PsxNetPad pad[kSeats];
  uint8_t predicted;   // bit per seat: ran on a prediction
  uint8_t wrong;       // bit per seat: its prediction proved wrong, the real input taken into the history
  uint8_t ran;
  uint8_t has_wire;
};

struct RbDriver {
  int32_t on;
  int32_t ring_ready;
  uint32_t commit_next;  // oldest tick whose digest has not gone out
  uint32_t newest;       // newest tick finished, valid with `ran_any`
  int32_t ran_any;
  int32_t load_pending;
  uint32_t target;       // of the re-simulation
  uint32_t rewinds, replayed, refused;
  uint32_t deferred;     // first wrong tick whose rewind waits (a cooldown, a holding episode), 0 none
  uint64_t proof_wait_ms; // when the deferred rewind began to wait for a proven snapshot, 0 it does not
  uint32_t bisect_logged; // the load tick last logged below the fork cap
  TickRec rec[kTicks];
} s;

TickRec &rec_of(uint32_t tick) {
  return s.rec[tick % kTicks];
}

uint32_t sim_tick() {
  return vosk_session_sim_tick(g_np.session);
}

bool same_pad(const PsxNetPad &a, const PsxNetPad &b) {
  return a.buttons == b.buttons && a.lx == b.lx && a.ly == b.ly && a.rx == b.rx && a.ry == b.ry &&
         a.analog == b.analog;
}

// The wire tick whose inputs `tick` plays: the one it played when it first
// ran (a delay change since must not move the inputs of the ticks a rewind
// runs again), else the scheduler's (the tick itself, or in zero-delay
// consumption the tick plus the delay).
uint32_t wire_of(uint32_t tick) {
  const TickRec &r = rec_of(tick);
  return r.tick == tick && r.has_wire ? r.wire : np_sched_wire_for_sim(tick);
}

// Binds the record of `tick` to the tick and its wire tick.
TickRec &claim(uint32_t tick) {
  const uint32_t wire = wire_of(tick);
  TickRec &r = rec_of(tick);
  r.tick = tick;
  r.wire = wire;
  r.has_wire = 1;
  return r;
}

// A seat's real input of the simulation tick `tick` (of its wire tick).
bool real_input(int seat, uint32_t tick, PsxNetPad *pad) {
  const uint32_t wire = wire_of(tick);
  VoskInputSlot slot{};
  const int got = seat == g_np.local_slot ? vosk_session_peek_input(g_np.session, seat, wire, &slot)
                                          : vosk_session_peek_remote_input(g_np.session, seat, wire, &slot);
  if (!got || !slot.valid || slot.tick != wire) return false;
  decode_pad(&slot, pad);
  return true;
}

// The seat's input of `tick` held from the history; the pad it played the
// tick before keeps what the history does not.
PsxNetPad predict(int seat, uint32_t tick) {
  const TickRec &before = rec_of(tick - 1);
  return psx_rb_history_predict(seat, tick, tick && before.tick == tick - 1 ? &before.pad[seat] : nullptr);
}

// The inputs of `tick` on the pads: real ones where they have arrived.
// False when the local input is missing (it is stored before a live tick).
bool stage_tick(uint32_t tick) {
  TickRec &r = claim(tick);
  r.predicted = 0;
  r.wrong = 0;
  r.ran = 0;
  for (int seat = 0; seat < kSeats; seat++) {
    if (real_input(seat, tick, &r.pad[seat])) {
      psx_rb_history_put(seat, tick, &r.pad[seat]);
      continue;
    }
    if (seat == g_np.local_slot) return false;
    r.pad[seat] = predict(seat, tick);
    r.predicted |= uint8_t(1u << seat);
  }
  force_session_pads_connected(kSeats);
  for (int seat = 0; seat < kSeats; seat++) apply_pad_slot(seat, &r.pad[seat]);
  return true;
}

// Whether a re-simulated tick past the newest one takes the local sample
// ahead of it.
bool replay_produces(uint32_t tick) {
  PsxNetPad own;
  return !psx_start_bisect_no_replay_produce() || !real_input(g_np.local_slot, tick, &own);
}

// The newest snapshot (of the ring, or the pin) at or before `tick` that a
// rewind may start from.
bool load_tick_for(uint32_t tick, uint32_t *out) {
  if (!g_rb.ring) return false;
  bool found = false;
  const auto consider = [&](uint32_t t) {
    if (t > tick || (found && t <= *out) || sim_tick() - t > kSpan) return;
    *out = t;
    found = true;
  };
  for (uint32_t i = 0; i < g_rb.ring->depth; i++)
    if (g_rb.ring->slots[i].used) consider(g_rb.ring->slots[i].tick);
  uint32_t pinned = 0;
  if (psx_netplay_rb_pin_tick(&pinned)) consider(pinned);
  return found;
}

// The load tick of an episode at `mismatch`: a snapshot the seats provably
// agree on before it (none: the rewind waits), below the fork cap when there
// is one; an ownership chain's next episode starts at the verified tip.
bool choose_load(uint32_t mismatch, uint32_t *load) {
  const uint32_t cap = psx_netplay_rb_baseline_fork_cap();
  const uint32_t before = cap && cap < mismatch ? cap : mismatch;
  bool found = choose_load_tick_inner(before, load) != 0;
  if (found && cap && *load != s.bisect_logged) {
    s.bisect_logged = *load;
    psx_log(PSX_LOG_INFO, "morvathen: rb choose_load bisect load=%u (< fork cap %u)\n", *load, cap);
  }
  const PsxRbChain *chain = psx_rb_ownership_chain();
  const uint32_t tip = mismatch ? mismatch - 1 : 0;
  if (chain->chain && mismatch && (!found || *load != tip) && (!cap || tip < cap) &&
      (chain->skip_snap || psx_netplay_rb_snap_has(tip)) && sim_tick() - tip <= kSpan) {
    psx_log(PSX_LOG_INFO, "morvathen: rb ownership force load %u\xE2\x86\x92%u (chain tip; skip-snap=%d)\n",
            found ? *load : 0u, tip, chain->skip_snap);
    *load = tip;
    found = true;
  }
  std::fflush(stderr);
  return found;
}

// False for the ticks a re-simulation is about to run again: their records
// are of the run it replaces.
bool settled(uint32_t tick) {
  if (s.load_pending) return tick <= g_rb.load_tick;
  return g_rb.phase != RB_REPLAY || tick < sim_tick();
}

// What the wire episodes read: digests of final ticks and the inputs.
int ep_final_digest(uint32_t tick, PsxRbDigests *out) {
  const TickRec &r = rec_of(tick);
  if (!s.ran_any || r.tick != tick || !r.ran || tick >= s.commit_next || !settled(tick)) return 0;
  *out = PsxRbDigests{r.core, r.av, r.aux};
  return 1;
}

int ep_holds_tick(uint32_t tick) {
  const TickRec &r = rec_of(tick);
  return s.ran_any && r.tick == tick && r.ran;
}

int ep_real_input(int seat, uint32_t tick, PsxNetPad *pad) {
  return real_input(seat, tick, pad) ? 1 : 0;
}

int ep_ring_has(uint32_t tick) {
  return psx_netplay_rb_snap_has(tick);
}

// Digests of the ticks that ran on real inputs only, in tick order; while a
// re-simulation runs, only the ticks it has run again.
void send_final_commits() {
  while (s.ran_any && s.commit_next <= s.newest && settled(s.commit_next)) {
    const TickRec &r = rec_of(s.commit_next);
    if (r.tick != s.commit_next || !r.ran || r.predicted) return;
    np_send_frame_commit(r.tick, r.core);
    s.commit_next++;
  }
}

// A rewind that cannot be made: the ticks run so far stand as they are (the
// frame digests then show the divergence) and are not checked again.
void give_up(const char *what, uint32_t tick) {
  s.refused++;
  psx_rb_episode_abandon("the rewind could not be made");
  psx_log(PSX_LOG_ERROR, "morvathen: rb %s sim=%u FAILED \xE2\x80\x94 the seats may diverge\n", what, tick);
  std::fflush(stderr);
  for (uint32_t u = s.commit_next; s.ran_any && u <= s.newest; u++) rec_of(u).predicted = 0;
  s.proof_wait_ms = 0;
}

// A rewind at `first` that found no proven snapshot waits (its tick stays
// unconfirmed, no commit passes it) while the digest agreement may still
// reach one within the re-simulation span; false once it cannot.
bool wait_for_proof(uint32_t first) {
  const uint64_t now = psx_host_mono_ms();
  const uint32_t sim = sim_tick();
  const uint32_t waited = s.proof_wait_ms && now >= s.proof_wait_ms ? uint32_t(now - s.proof_wait_ms) : 0;
  if (sim - (first - 1) > kSpan) {
    psx_log(PSX_LOG_INFO, "morvathen: rb rewind t=%u found no proven snapshot (waited %u ms, sim=%u)\n", first, waited,
            sim);
    return false;
  }
  if (!s.proof_wait_ms) {
    s.proof_wait_ms = now ? now : 1;
    psx_log(PSX_LOG_INFO, "morvathen: rb rewind t=%u waits for the digest agreement (sim=%u)\n", first, sim);
  }
  if (!s.deferred || first < s.deferred) s.deferred = first;
  return true;
}

// A synchronised load replaces the machine: the frames up to it are not
// the match's, and a rewind still waiting is dropped.
bool sync_load_under_way() {
  return g_np.barrier_phase == NP_PHASE_LOAD_APPLYING || g_np.barrier_phase == NP_PHASE_LOAD_READY;
}

void at_safe_point(CPUState *cpu, void *) {
  if (!cpu) return;
  if (s.load_pending && sync_load_under_way()) {
    s.load_pending = 0;
    g_rb.phase = RB_LIVE;
    return;
  }
  if (!s.load_pending) {
    uint32_t tick = 0;
    const bool pending = psx_netplay_rb_pending_save(&tick);
    if (psx_netplay_rb_snap_poll(cpu, cpu->pc) && pending) rec_of(tick).frame = psx_machine_frame_count();
    return;
  }
  s.load_pending = 0;
  g_rb.pending_save_valid = 0;  // the mispredicted frame end
  const uint32_t load = g_rb.load_tick;
  const uint64_t frame = rec_of(load).frame;
  if (!psx_netplay_rb_snap_apply(cpu, load)) {
    g_rb.phase = RB_LIVE;
    give_up("rewind to", load);
    return;
  }
  if (rec_of(load).tick == load && frame) psx_machine_set_frame_count(frame);
  psx_state_notify_rb_loaded();
  zib_snap_ring_drop_after(g_rb.ring, load);  // states of the mispredicted ticks
  vosk_session_set_sim_tick(g_np.session, load + 1);
  stage_tick(load + 1);
  g_np.admitted = 1;
  gpu_vblank_clear_deferred_present();
  psx_netplay_cd_bisect_arm(load + 1, 0);
  psx_machine_resume_at(cpu->pc);
}

void ask_safe_point() {
  psx_machine_request_safe_point(at_safe_point, nullptr);
}

// Loads the newest snapshot at or before `tick` at the next safe point and
// re-simulates from it to the newest tick run; a re-simulation already
// running restarts from the earlier of the two. 1 and the snapshot's tick
// in `*from`, 0 when none serves.
int start_resim(uint32_t tick, uint32_t *from) {
  uint32_t load = 0;
  if (!load_tick_for(tick, &load)) return 0;
  if (s.load_pending && g_rb.load_tick < load) load = g_rb.load_tick;
  if (g_rb.phase != RB_REPLAY || s.target < s.newest) s.target = s.newest;
  s.load_pending = 1;
  g_rb.phase = RB_REPLAY;
  g_rb.load_tick = load;
  if (s.deferred > load) s.deferred = s.proof_wait_ms = 0;  // run again from here
  g_rb.auth_snap_through = 0;
  ask_safe_point();
  if (from) *from = load;
  return 1;
}

// Opens (or extends) our episode and re-simulates from `load` through at
// least `target`; false when the open episode took the correction in
// without a re-simulation now.
bool rewind_to(uint32_t mismatch, uint32_t load, uint32_t target, int seat) {
  if (psx_rb_episode_rewind(mismatch, load, target, seat) == PSX_RB_REWIND_ABSORBED) return false;
  start_resim(load, nullptr);
  if (target > s.target) s.target = target;
  return true;
}

int ep_busy() {
  return psx_netplay_rb_is_resimulating();
}

int ep_load_waiting() {
  return s.load_pending;
}

uint32_t ep_resolved_through() {
  return s.commit_next ? s.commit_next - 1 : 0;
}

// Checks the predictions of the ticks not yet committed against the inputs
// that arrived since; one the input contract does not take in starts a rewind. 1 when one started.
int check_predictions(uint32_t tick) {
  if (!s.ran_any) return 0;
  bool wrong = false;
  uint32_t first = 0;
  for (uint32_t u = s.commit_next; u <= s.newest && u < tick; u++) {
    TickRec &r = rec_of(u);
    if (r.tick != u || !r.predicted) continue;
    for (int seat = 0; seat < kSeats; seat++) {
      const uint8_t bit = uint8_t(1u << seat);
      PsxNetPad pad;
      if (!(r.predicted & bit)) continue;
      if (r.wrong & bit) {
        // Found wrong while its rewind waits: taken in once, but the
        // predictions made since still take a release.
        if (real_input(seat, u, &pad)) psx_rb_history_rescrub(seat, u, &r.pad[seat], &pad);
      } else {
        if (!real_input(seat, u, &pad)) continue;
        if (psx_rb_history_take(seat, u, &r.pad[seat], &pad)) {
          r.predicted &= uint8_t(~bit);
          continue;
        }
        r.wrong |= bit;
      }
      if (!wrong) {
        wrong = true;
        first = u;
      }
    }
  }
  if (!wrong) return 0;
  // An abort's cooldown, the movie's rewind deferral (key frames off) or its
  // desync cooldown hold the rewind back.
  if (psx_rb_episode_rewind_suppressed() || rb_fmv_defer_rewind_at(tick) || psx_netplay_rb_rewind_suppressed()) {
    // The tick stays unconfirmed (no commit passes it) until the rewind is made.
    if (!s.deferred || first < s.deferred) {
      np_sched_note_mispredict(tick - first);
      s.deferred = first;
    }
    return 0;
  }
  const bool known = s.deferred && first >= s.deferred;
  if (!known) np_sched_note_mispredict(tick - first);
  uint32_t load = 0;
  if (!first || !choose_load(first, &load)) {
    if (!first || !wait_for_proof(first)) give_up("no snapshot before", first);
    return 0;
  }
  const bool proof_waited = s.proof_wait_ms != 0;
  if (proof_waited) {
    const uint64_t now = psx_host_mono_ms();
    psx_log(PSX_LOG_INFO, "morvathen: rb rewind t=%u proven load=%u after %u ms\n", first, load,
            now >= s.proof_wait_ms ? uint32_t(now - s.proof_wait_ms) : 0u);
    s.proof_wait_ms = 0;
  }
  const uint32_t waited = proof_waited ? 0 : s.deferred;
  if (!rewind_to(first, load, s.newest, 1 - g_np.local_slot)) {
    // Our holding episode re-simulates it on release: the tick stays
    // unconfirmed (no commit passes it) until then.
    if (!known) s.deferred = first;
    return 0;
  }
  s.deferred = 0;
  if (waited)
    psx_log(PSX_LOG_INFO,
            "morvathen: rb deferred rewind t=%u slot=%d (completed-tick correction was promote-only in cooldown)\n",
            first, 1 - g_np.local_slot);
  s.rewinds++;
  if (s.rewinds == 1)
    psx_log(PSX_LOG_INFO, "morvathen: rb first rewind late input sim=%u load=%u target=%u\n", first, load, s.newest);
  return 1;
}

// Our held episode keeps live play waiting: the peer's first input change
// that arrived within the runway past the target raises the target to it
// (or to the newest tick run), so that the hold takes in the inputs known
// instead; not inside a movie's lockstep window. 1 when raised; a change
// the hold cannot take in blocks its quiet release.
bool hold_coalesce_ahead() {
  uint32_t target = 0;
  if (!psx_rb_episode_hold_target(&target) || s.load_pending || g_rb.phase == RB_REPLAY ||
      rb_lockstep_no_invent_at(sim_tick()))
    return false;
  const int peer = 1 - g_np.local_slot;
  PsxNetPad at, pad;
  if (!real_input(peer, target, &at)) return false;
  for (uint32_t t = target + 1; t <= target + PSX_RB_TIP_HOLD_RUNWAY; t++) {
    if (!real_input(peer, t, &pad)) return false;
    if (same_pad(pad, at)) continue;
    if (psx_rb_episode_hold_raise(t, s.ran_any && s.newest > t ? s.newest : t, peer)) return true;
    psx_netplay_rb_tip_hold_block_quiet(1);
    return false;
  }
  return false;
}

// Every tick run so far ran on real inputs and no rewind is under way.
bool settled() {
  return !s.load_pending && g_rb.phase == RB_LIVE && (!s.ran_any || s.commit_next > s.newest);
}

// A synchronised save or load in progress: ticks run on real inputs only. The
// save waits at its target until every tick before it is final (its image
// then holds no prediction), and once written a guest holds until the host's
// probe, the host while the peer is not ahead.
bool barrier_admits(uint32_t tick) {
  if (g_np.barrier_phase != NP_PHASE_SAVE_COORD) return true;
  if (!g_np.save_staged && tick >= g_np.save_target_tick) {
    if (!settled()) return false;
    np_maybe_stage_target_save();
    if (!g_np.save_staged) return false;
  }
  if (g_np.save_staged && !savestate_pending()) return g_np.is_host && psx_netplay_remote_lead() < 0;
  return true;
}

}  // namespace

extern "C" {

int psx_netplay_rb_start(void) {
  std::memset(&s, 0, sizeof s);
  s.on = 1;
  psx_rb_history_reset();
  const PsxRbEpisodeOps ops{ep_final_digest, ep_holds_tick, ep_real_input, start_resim, ep_ring_has, ep_busy,
                              ep_load_waiting, ep_resolved_through};
  psx_rb_episode_reset(&ops);
  psx_rb_load_tick_reset();
  psx_netplay_rb_rtt_reset();
  psx_rb_ownership_reset();
  psx_log(PSX_LOG_INFO, "morvathen: netplay rollback prediction=%d delay=%d\n", g_np.prediction, g_np.delay);
  return 1;
}

void psx_netplay_rb_shutdown(void) {
  if (s.on) {
    PsxRbEpisodeStats st;
    psx_rb_episode_stats(&st);
    uint32_t invented = 0, promoted = 0, scrubbed = 0;
    psx_rb_history_counts(&invented, &promoted, &scrubbed);
    psx_log(PSX_LOG_ERROR,
            "morvathen: rb match rewinds=%u replayed=%u refused=%u committed_through=%d invented=%u "
            "promoted=%u scrubbed=%u\n",
            s.rewinds, s.replayed, s.refused, int(s.commit_next) - 1, invented, promoted, scrubbed);
    psx_log(PSX_LOG_ERROR,
            "morvathen: rb episodes opened=%u extended=%u followed=%u committed=%u aborted=%u nacked=%u "
            "seal_rows_differ=%u dropped_malformed=%u dropped_stale=%u follow_resims=%u follow_unloaded=%u "
            "realigned=%u seal_holes=%u yielded=%u won=%u hold_capped=%u light_tips=%u resigned=%u\n",
            st.opened, st.extended, st.followed, st.committed, st.aborted, st.nacked, st.seal_rows_differ,
            st.dropped_malformed, st.dropped_stale, st.follow_resims, st.follow_unloaded, st.realigned, st.seal_holes,
            st.yielded, st.won, st.hold_capped, st.light_tips, st.resigned);
  }
  psx_netplay_rb_fall_back();
}

void psx_netplay_rb_fall_back(void) {
  if (s.ring_ready) psx_netplay_rb_snap_end();  // a request still waiting then finds no ring
  std::memset(&s, 0, sizeof s);
  psx_rb_episode_reset(nullptr);
  psx_netplay_rb_rtt_reset();
  psx_rb_ownership_reset();
}

void psx_netplay_rb_restart_after_load(void) {
  if (!s.on) return;
  const uint32_t rewinds = s.rewinds, replayed = s.replayed, refused = s.refused;
  std::memset(&s, 0, sizeof s);
  s.on = 1;
  s.rewinds = rewinds;
  s.replayed = replayed;
  s.refused = refused;
  psx_rb_history_reset();
  psx_netplay_rb_snap_end();  // the images were of the match before the load
  // A re-simulation of the ticks before the load is over too: tick 0 runs
  // live, on the inputs the scheduler admits.
  g_rb.phase = RB_LIVE;
  psx_rb_episode_restart();
  psx_rb_ownership_reset();
}

int psx_netplay_rb_running(void) {
  return s.on;
}

int psx_netplay_rb_is_resimulating(void) {
  return s.on && (s.load_pending || g_rb.phase == RB_REPLAY);
}

uint32_t psx_netplay_rb_rewinds(void) {
  return s.rewinds;
}

uint64_t psx_netplay_rb_replay_ticks_total(void) {
  return s.replayed;
}

int psx_netplay_rb_poll_admit(uint32_t tick) {
  psx_rb_episode_pump();
  np_sched_track_episodes();
  if (s.load_pending) return 1;  // what runs until the safe point is replaced
  if (g_rb.phase == RB_REPLAY) {
    // A target grown past the newest tick run: those ticks sample the local
    // input ahead as a live tick does. The start bisect can leave that out:
    // a tick then samples only when its own input is missing (past what the
    // newest live tick sampled ahead).
    if (s.ran_any && tick > s.newest && replay_produces(tick) && !vosk_session_prepare_local_tip(g_np.session, tick))
      return 0;
    if (!stage_tick(tick)) return 0;
    g_np.admitted = 1;
    return 1;
  }
  if (check_predictions(tick)) {
    g_np.admitted = 1;
    return 1;
  }
  send_final_commits();
  // The scheduler holds the tick, or decides per missing remote input
  // whether to wait for it or to predict it.
  np_sched_sync_delay_from_session();
  const bool barrier = g_np.barrier_phase != NP_PHASE_NONE;
  if (barrier && !barrier_admits(tick)) return 0;
  if (!vosk_session_prepare_local_tip(g_np.session, tick)) {
    np_sched_set_admit_stall("prepare_tip");
    return 0;
  }
  const uint32_t wire = wire_of(tick);
  VoskSessionStats st{};
  vosk_session_get_stats(g_np.session, &st);
  if (np_sched_pre_admit(tick, wire, &st)) return 0;
  const char *hold_tag = barrier ? nullptr : psx_rb_episode_tip_hold_gate(tick);
  if (hold_tag && !hold_coalesce_ahead()) {
    np_sched_set_admit_stall(hold_tag);
    return 0;
  }
  const int peer = 1 - g_np.local_slot;
  PsxNetPad pad;
  const bool remote_in = real_input(peer, tick, &pad);
  if (remote_in) {
    np_sched_note_remote_hit();
  } else {
    if (barrier) return 0;  // nothing is invented in a save or load
    // Predict only while a snapshot before the oldest unconfirmed tick can
    // undo it.
    uint32_t load = 0;
    if (!s.commit_next || !load_tick_for(s.commit_next - 1, &load)) {
      np_sched_set_admit_stall("rb_no_snapshot");
      return 0;
    }
    const int32_t cap = g_np.prediction < 2 ? 2 : g_np.prediction > 16 ? 16 : g_np.prediction;
    if (np_sched_on_remote_miss(peer, tick, wire, &st, cap)) return 0;
  }
  if (!stage_tick(tick)) return 0;
  np_sched_post_admit(remote_in ? 0 : 1);
  g_np.admitted = 1;
  return 1;
}

uint32_t psx_netplay_rb_confirmed_frontier(uint32_t start) {
  uint32_t through = start ? start - 1 : 0;
  if (!g_np.session) return through;
  for (uint32_t n = 0; n < kTicks; n++) {
    const uint32_t t = start + n;
    for (int seat = 0; seat < kSeats; seat++) {
      PsxNetPad pad;
      if (!real_input(seat, t, &pad)) return through;
    }
    through = t;
    if (t == 0xFFFFFFFFu) break;
  }
  return through;
}

int psx_netplay_rb_peer_input_held(uint32_t tick) {
  PsxNetPad pad;
  return g_np.session && real_input(1 - g_np.local_slot, tick, &pad) ? 1 : 0;
}

int psx_netplay_rb_begin_rewind(uint32_t mismatch, int32_t seat) {
  if (!s.on || !g_np.session || !s.ran_any || psx_netplay_rb_is_resimulating()) return 0;
  uint32_t load = 0;
  if (!choose_load(mismatch, &load)) return 0;
  // The re-simulation reaches the newest tick run at least; a chain's
  // catch-up reaches into the confirmed frontier beyond it.
  uint32_t target = s.newest;
  const PsxRbChain *chain = psx_rb_ownership_chain();
  if (chain->chain) {
    const uint32_t reach = chain->chain_frontier < load + 24 ? chain->chain_frontier : load + 24;
    if (reach > target) target = reach;
  }
  // After a peer refused ours while ahead: a light episode from its frontier.
  // Its load must be one a re-simulation can start at or before.
  const uint32_t force = psx_rb_ownership_force_load();
  uint32_t from = 0;
  const int loadable = force && (psx_netplay_rb_snap_has(force) || (g_rb.agreed_valid && g_rb.agreed_through == force)) &&
                       load_tick_for(force, &from);
  PsxRbBeginShape shape{mismatch, load, target};
  if (!psx_rb_ownership_shape_begin(&shape, loadable) || shape.target < shape.mismatch) return 0;
  rewind_to(shape.mismatch, shape.load, shape.target, seat);
  return 1;
}

int psx_netplay_rb_replay_target(uint32_t *target) {
  if (!s.on || s.load_pending || g_rb.phase != RB_REPLAY) return 0;
  *target = s.target;
  return 1;
}

int psx_netplay_rb_replay_extend(uint32_t target) {
  if (!s.on || s.load_pending || g_rb.phase != RB_REPLAY || target <= s.target || target - g_rb.load_tick > kSpan)
    return 0;
  if (psx_rb_episode_own_phase() == RB_REPLAY && !psx_rb_episode_extend(target)) return 0;
  s.target = target;
  return 1;
}

int psx_netplay_rb_resimulate_from(uint32_t tick) {
  if (!s.on || !s.ran_any || !start_resim(tick, nullptr)) return 0;
  // The ticks after it ran from another machine: their digests go out again.
  if (s.commit_next > g_rb.load_tick + 1) s.commit_next = g_rb.load_tick + 1;
  return 1;
}

void psx_netplay_rb_finish_frame(void) {
  if (sync_load_under_way()) {
    vosk_session_advance(g_np.session);
    return;
  }
  if (s.load_pending) return;
  if (!s.ring_ready) s.ring_ready = psx_netplay_rb_snap_begin(g_np.save_integrity[0], g_np.save_integrity[1]);
  const uint32_t tick = sim_tick();
  psx_netplay_diag_plant_desync(tick);
  TickRec &r = rec_of(tick);
  if (r.tick != tick) claim(tick).predicted = 0;  // admitted in lockstep (a barrier phase): on real inputs
  const bool replaying = g_rb.phase == RB_REPLAY;
  const uint32_t core = np_note_frame_digest(tick);
  if (replaying && tick < s.commit_next && r.tick == tick && r.core != core)
    psx_log(PSX_LOG_INFO, "morvathen: rb re-simulated sim=%u core=%08x differs from its commit %08x\n", tick, core,
            r.core);
  r.core = core;
  // The audio-video and extension digests are measured on live ticks and on a
  // re-simulation's target, the ticks episodes post and load from.
  r.av = r.aux = 0;
  if (!replaying || tick >= s.target) {
    NetplayMachineDigest d;
    netplay_machine_digest(nullptr, &d);
    r.av = d.av;
    r.aux = d.aux;
  }
  r.ran = 1;
  // A re-simulation whose target grew past the newest tick runs ticks for
  // the first time: the match script's actions of those ticks happen there.
  const bool first_run = !s.ran_any || tick > s.newest;
  if (first_run) s.newest = tick;
  s.ran_any = 1;
  if (!replaying || first_run) psx_netplay_diag_frame_finished(tick);
  if (!replaying) psx_netplay_rb_media_settle();
  vosk_session_advance(g_np.session);
  np_sched_sync_delay_from_session();
  if (replaying) {
    s.replayed++;
    psx_netplay_rb_ownership_step();
    if (tick >= s.target) {
      g_rb.phase = RB_LIVE;
      psx_rb_episode_replayed();
    }
  }
  psx_netplay_rb_request_snap(tick);
  if (psx_netplay_rb_pending_save(nullptr)) ask_safe_point();
  send_final_commits();
  psx_rb_episode_pump();
  np_sched_track_episodes();
}

}  // extern "C"
