// Lockstep admission of each tick, the network pump and the frame finish.
#include <cstdio>
#include <cstring>

#include "config/host_options.h"
#include "netplay/psx_netplay_cd_bisect.h"
#include "netplay/psx_netplay_diag.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_episode.h"
#include "netplay/psx_netplay_rb_media.h"
#include "netplay/psx_netplay_sched.h"
#include "netplay/psx_netplay_start_trace.h"
#include "netplay/psx_netplay_state.h"
#include "snapshots/savestate_requests.h"
#include "util/psx_log.h"

namespace {

uint32_t sim_tick() {
  return vosk_session_sim_tick(g_np.session);
}

// The seats' play modes, from their HELLOs: a rollback seat holds its first
// tick until it knows the peer's mode, and a lockstep peer turns the match
// into lockstep on both seats (the lockstep seat never confirms predicted
// ticks). False while the rollback seat waits.
bool modes_agreed() {
  // Holds the count of the session already settled, so the comparison and its message happen once
  // per session.
  static uint32_t settled_session;
  if (settled_session == g_np.session_count) return true;
  const int peer = 1 - g_np.local_slot;
  // In a two-seat match 1 - local_slot is the other seat. A spectator, or a match with another
  // seat count, gets 0 here, so a running rollback falls back to lockstep.
  const int theirs = g_np.slot_count == 2 && !g_np.spectator ? vosk_session_peer_rollback(g_np.session, peer) : 0;
  const bool mine = psx_netplay_rb_running();
  // A negative answer means the peer's mode is not known yet. A lockstep seat goes on without
  // settling, so it asks again on the next poll.
  if (theirs < 0) return !mine;
  settled_session = g_np.session_count;
  if (mine && !theirs) {
    psx_netplay_rb_fall_back();
    std::printf("morvathen: netplay rollback refused \xE2\x80\x94 peer seat %d plays lockstep; both seats run delay-based "
                "lockstep\n",
                peer);
  } else if (!mine && theirs) {
    std::printf("morvathen: netplay peer seat %d asked for rollback \xE2\x80\x94 this seat plays lockstep; both seats run "
                "delay-based lockstep\n",
                peer);
  }
  std::fflush(stdout);
  return true;
}

// The rollback phase of an open episode, for the wait status.
void rb_phase_text(char *buf, size_t size, int phase) {
  // Indexed by phase 0 to 6; another value is printed as a number, such as rb_phase_9.
  static const char *const kPhases[] = {"rb_live",   "rb_seal",   "rb_baseline", "rb_replay",
                                        "rb_verify", "rb_commit", "rb_abort"};
  if (phase >= 0 && phase <= 6)
    std::snprintf(buf, size, "%s", kPhases[phase]);
  else
    std::snprintf(buf, size, "rb_phase_%d", phase);
}

// One admission try without starvation counting. Success sets admitted, which holds until
// psx_netplay_finish_frame clears it.
bool plain_attempt(uint32_t tick) {
  if (vosk_session_try_admit(g_np.session, tick)) {
    g_np.admitted = 1;
    return true;
  }
  force_session_pads_connected(g_np.slot_count);
  return false;
}

// Lockstep with the starvation hysteresis past tick 59.
int admit_lockstep(uint32_t tick) {
  const PsxHostOptions *o = psx_host_options();
  const int enter = o->net_starvation_enter_frames;
  const int exit_frames = o->net_starvation_exit_frames;
  const int phase = g_np.barrier_phase;
  if (phase == NP_PHASE_SAVE_COORD) {
    // Waits during a coordinated save must not count as starvation, so the counters restart; a
    // granted recovery burst is kept.
    np_starvation_clear(1);
    np_maybe_stage_target_save();
    if (g_np.save_staged && !savestate_pending()) {
      // Once the save is staged and no longer pending, a guest stops here; the host goes on only
      // while the remote lead is negative.
      if (!g_np.is_host || psx_netplay_remote_lead() >= 0) return 0;
    }
    return plain_attempt(tick);
  }
  // Other barrier phases and ticks 0 to 59 use plain tries with cleared counters, so starvation
  // cannot latch there.
  if (phase != NP_PHASE_NONE || tick < 60) {
    np_starvation_clear(1);
    return plain_attempt(tick);
  }
  const int32_t lead = psx_netplay_remote_lead();
  const int delay = g_np.delay > 0 ? g_np.delay : 0;
  if (g_starv.starved) {
    // Leaving starvation takes exit_frames polls in a row with enough lead. With delay 2, an exit
    // lead of 1 and exit_frames 3, the lead must be at least 3 on three polls; a single poll at 2
    // restarts the count. The third good poll falls through to the admission try below.
    const int threshold = delay + o->net_starvation_exit_hr_lead;
    if (lead < threshold) {
      g_starv.recover_count = 0;
      return 0;
    }
    if (++g_starv.recover_count < exit_frames) return 0;
    g_starv.starved = g_starv.recover_count = g_starv.latch_logged = 0;
    g_starv.just_recovered = 1;
  }
  if (vosk_session_try_admit(g_np.session, tick)) {
    g_np.admitted = 1;
    g_starv.miss_count = 0;
    // The burst is granted only when the poll that ended starvation also admits its tick; a miss
    // clears just_recovered first.
    if (g_starv.just_recovered) {
      g_starv.recovery_burst = o->net_starvation_recovery_burst;
      g_starv.just_recovered = 0;
      if (np_delay_sync_diag_enabled()) {
        if (g_starv.recovery_burst > 0)
          psx_log(PSX_LOG_DEBUG,
                  "morvathen: delay_sync_starvation cleared sim=%u lead=%d D=%d \xE2\x80\x94 recovery burst %d\n", tick,
                  lead, g_np.delay, g_starv.recovery_burst);
        else
          psx_log(PSX_LOG_INFO,
                  "morvathen: delay_sync_starvation cleared sim=%u lead=%d D=%d \xE2\x80\x94 resume 1:1 (rebuild input "
                  "buffer)\n",
                  tick, lead, g_np.delay);
      }
    }
    return 1;
  }
  force_session_pads_connected(g_np.slot_count);
  g_starv.just_recovered = 0;
  // Counts misses since the last admitted tick. With enter 4, three misses only wait and the
  // fourth latches starvation, after which polls stop trying until the lead recovers.
  if (++g_starv.miss_count < enter) return 0;
  g_starv.starved = 1;
  g_starv.miss_count = 0;
  if (!g_starv.latch_logged && np_delay_sync_diag_enabled()) {
    g_starv.latch_logged = 1;
    psx_log(PSX_LOG_DEBUG, "morvathen: delay_sync_starvation latched sim=%u lead=%d D=%d (enter=%d)\n", tick, lead,
            g_np.delay, enter);
  }
  return 0;
}

}  // namespace

extern "C" {

int np_active(void) {
  return g_np.started && g_np.session;
}

// Zeroes the whole record, then puts the burst back on request, so catch-up frames already granted
// can outlive a reset.
void np_starvation_clear(int keep_burst) {
  const int32_t burst = g_starv.recovery_burst;
  std::memset(&g_starv, 0, sizeof g_starv);
  if (keep_burst) g_starv.recovery_burst = burst;
}

void np_pump_session(void) {
  if (!g_np.session) return;
  np_lobby_pump();
  vosk_session_pump(g_np.session);
  // A busy state transfer gets 12 further pumps, 13 in one call, so it moves faster than one pump
  // per poll would allow.
  if (vosk_session_state_busy(g_np.session))
    for (int i = 0; i < 12; ++i) vosk_session_pump(g_np.session);
  // Both steps follow the pumps so that they can act on what has just arrived.
  np_drain_peer_frame_commits();
  np_barrier_phases_step();
}

// Pumps and runs the diagnostic tick. psx_netplay_poll_admit calls np_pump_session directly and
// adds that tick itself only while the session is not running.
void np_pump(void) {
  if (!g_np.session) return;
  np_pump_session();
  psx_netplay_diag_tick();
}

// Returns 1 when the next frame may run. Without a session that is the answer on every call, so a
// game without netplay is never held. Otherwise the network is pumped first, and the load phases
// are tested before the ordinary admission because they have rules of their own.
int psx_netplay_poll_admit(void) {
  if (!g_np.session) return 1;
  np_pump_session();
  if (!vosk_session_is_running(g_np.session)) {
    psx_netplay_release_pads();
    np_starvation_clear(0);
    psx_netplay_diag_tick();
    return 0;
  }
  // The modes are compared only once the cards are ready, because the test stops at the first
  // failure.
  if (!g_np.cards_ready || !modes_agreed()) return 0;
  const uint32_t tick = sim_tick();
  // Frames run here only while the load is pending; after that each poll returns 0 until the phase
  // moves on.
  if (g_np.barrier_phase == NP_PHASE_LOAD_APPLYING) {
    // The load replaces whatever these frames compute, so they run without
    // lockstep: a peer that reached its safe point first has stopped sending
    // the inputs this seat would wait for.
    return savestate_pending() ? 1 : 0;
  }
  if (g_np.barrier_phase == NP_PHASE_LOAD_READY) {
    // A tick that is still admitted blocks the resume, unlike in ordinary play below: its frame
    // has to finish first.
    if (!g_np.load_sync_committed || !g_np.load_peer_ready || g_np.admitted) return 0;
    if (!(psx_netplay_rb_running() ? psx_netplay_rb_poll_admit(tick) : plain_attempt(tick))) return 0;
    std::printf("morvathen: netplay load slot=%d \xE2\x80\x94 peer ready, resuming lockstep\n", g_np.barrier_slot);
    // The phase and its flags are cleared only after a successful admission, so a failed try can
    // be repeated on the next poll.
    g_np.barrier_phase = NP_PHASE_NONE;
    g_np.load_applied = g_np.load_peer_ready = g_np.load_sync_committed = 0;
    return 1;
  }
  // Further polls for an admitted tick return 1 without asking the session again.
  if (g_np.admitted) return 1;
  if (psx_netplay_rb_running()) return psx_netplay_rb_poll_admit(tick);
  return admit_lockstep(tick);
}

int psx_netplay_peer_inputs_held(void) {
  if (!g_np.session) return 0;
  const uint32_t tick = sim_tick();
  if (psx_netplay_rb_running()) return psx_netplay_rb_peer_input_held(tick);
  // Only the presence of an input matters, so the slot's contents are ignored. With no other seat
  // the loop finds nothing missing and the answer is 1.
  VoskInputSlot slot;
  for (int seat = 0; seat < g_np.slot_count; seat++)
    if (seat != g_np.local_slot && !vosk_session_peek_remote_input(g_np.session, seat, tick, &slot)) return 0;
  return 1;
}

void psx_netplay_finish_frame(void) {
  if (!g_np.session) return;
  // Runs before either branch below, since finishing the frame can move the session to another
  // tick.
  if (g_np.admitted) np_cd_bisect_tick(sim_tick());
  if (g_np.admitted && psx_netplay_rb_running()) {
    psx_netplay_rb_finish_frame();
  } else if (g_np.admitted) {
    // The commit and the diagnostics belong to the tick just run, so they come before
    // vosk_session_advance.
    const uint32_t tick = sim_tick();
    np_emit_frame_commit(tick);
    psx_netplay_diag_frame_finished(tick);
    vosk_session_advance(g_np.session);
  }
  // Counts unadmitted frames too, such as those run while a load is pending:
  // psx_netplay_poll_admit lets them through without setting admitted, so they do not advance the
  // session.
  g_np.frames_finished++;
  g_np.admitted = 0;
}

int psx_netplay_catchup_budget(void) {
  if (!g_np.session) return 0;
  // No running ahead while the machines are to re-converge after a movie.
  if (psx_netplay_rb_running() && (psx_netplay_rb_fmv_desync_hold() || psx_netplay_rb_post_fmv_heal_sticky())) return 0;
  if (psx_start_bisect_no_catchup()) return 0;
  const int cap = psx_host_options()->net_catchup_cap;
  if (cap < 1) return 0;
  const int delay = g_np.delay > 0 ? g_np.delay : 0;
  // Extra frames are the lead beyond the input delay, or the burst if larger, held between 0 and
  // the cap. Lead 7, delay 2 and cap 3 give 5, cut to 3; lead 1 gives -1, so 0, or 2 with a burst
  // of 2.
  int want = psx_netplay_remote_lead() - delay;
  const int burst = g_starv.recovery_burst > 0 ? g_starv.recovery_burst : 0;
  if (burst > want) want = burst;
  return want < cap ? (want > 0 ? want : 0) : cap;
}

void psx_netplay_catchup_consume_frame(void) {
  // Only the burst is used up here; the share that comes from the lead is worked out anew on each
  // budget call.
  if (g_starv.recovery_burst > 0) g_starv.recovery_burst--;
}

int psx_netplay_in_barrier_phase(void) {
  return g_np.session && g_np.barrier_phase != NP_PHASE_NONE;
}

void psx_netplay_wait_recv(int ms) {
  if (g_np.session) vosk_session_wait_recv(g_np.session, ms);
}

void psx_netplay_admit_wait_info(char *buf, size_t size, uint32_t *sim, int32_t *lead) {
  if (sim) *sim = g_np.session ? sim_tick() : 0;
  if (lead) *lead = psx_netplay_remote_lead();
  // The tick and lead are stored before this check, so a caller can pass no buffer and get the
  // numbers alone.
  if (!buf || !size) return;
  if (!g_np.session) {
    std::snprintf(buf, size, "inactive");
    return;
  }
  VoskSessionStats st{};
  vosk_session_get_stats(g_np.session, &st);
  const char *stall = vosk_admit_stall_name(st.stall);
  if (!stall) stall = "unknown";
  // Indexed by barrier phase, so the order must match the NP_PHASE_ values; the empty first entry
  // stands for no phase.
  static const char *const kNames[] = {"",          "mc_upload",  "mc_probe",  "mc_xfer",       "save_coord", "save_probe",
                                       "save_xfer", "load_probe", "load_xfer", "load_applying", "load_ready"};
  const int phase = g_np.barrier_phase;
  // Transfer phases show progress, such as load_xfer_3/8, only once a total is known; until then
  // the bare phase name is printed. The first matching case wins, so a barrier phase hides card
  // waits, and those hide rollback and stall texts.
  const bool counted = st.state_total > 0;
  if ((phase == NP_PHASE_MC_UPLOAD || phase == NP_PHASE_MC_XFER || phase == NP_PHASE_SAVE_XFER ||
       phase == NP_PHASE_LOAD_XFER) &&
      counted)
    std::snprintf(buf, size, "%s_%u/%u", kNames[phase], st.state_done, st.state_total);
  else if (phase == NP_PHASE_LOAD_APPLYING)
    std::snprintf(buf, size, "%s+%s%s", savestate_pending() ? "load_applying" : "load_apply_done",
                  g_starv.starved ? "starv_" : "", stall);
  else if (phase == NP_PHASE_LOAD_READY)
    std::snprintf(buf, size, "%s+%s",
                  g_np.load_sync_committed && g_np.load_peer_ready ? "load_ready_admit"
                  : g_np.load_applied                               ? "load_ready_wait_peer"
                                                                    : "load_ready",
                  stall);
  else if (phase > 0 && phase <= NP_PHASE_LOAD_READY)
    std::snprintf(buf, size, "%s", kNames[phase]);
  else if (g_np.is_host && !g_np.guest_card_done)
    counted ? std::snprintf(buf, size, "mc_guest_recv_%u/%u", st.state_done, st.state_total)
            : std::snprintf(buf, size, "mc_guest_wait");
  else if (!g_np.cards_ready)
    std::snprintf(buf, size, "mc_wait_cards");
  else if (psx_netplay_rb_active())
    rb_phase_text(buf, size, psx_rb_episode_own_phase());
  else if (psx_netplay_rb_running() && *np_sched_admit_stall_tag())
    std::snprintf(buf, size, "%s", np_sched_admit_stall_tag());
  else
    std::snprintf(buf, size, "%s", stall);
}

}  // extern "C"
