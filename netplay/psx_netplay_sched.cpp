// The admission scheduler's gates and entry points; see the header.
#include "netplay/psx_netplay_sched.h"

#include "config/host_options.h"
#include "net/zib_snap_ring.h"
#include "netplay/psx_netplay_rb.h"
#include "netplay/psx_netplay_rb_episode.h"
#include "netplay/psx_netplay_rb_media.h"
#include "netplay/psx_netplay_rb_rtt.h"
#include "netplay/psx_netplay_state.h"

namespace {

// Holds the counter sum that np_sched_track_episodes last saw. Binding and unbinding both zero it,
// while np_sched_reset_session leaves it alone.
uint32_t g_episode_edges;  // begins, extensions, commits and aborts seen

// Folds the controller's episode counters into one number that is only compared for equality, so
// its size means nothing and unsigned wraparound does no harm. Opened 3 and committed 2, with the
// rest at 0, give 5.
uint32_t episode_edges() {
  PsxRbEpisodeStats st;
  psx_rb_episode_stats(&st);
  return st.opened + st.extended + st.followed + st.committed + st.aborted + st.nacked;
}

}  // namespace

extern "C" {

// Milliseconds in 32 bits wrap after about 49.7 days, so compare times by unsigned difference.
uint32_t np_gate_now_ms(void *) {
  return zib_mono_ms();
}

uint32_t np_gate_rtt_ms(void *) {
  return psx_netplay_rb_rtt_estimate_ms();
}

int np_gate_episode_active(void *) {
  return psx_netplay_rb_active();
}

int np_gate_tip_holding(void *) {
  return psx_netplay_rb_tip_holding();
}

// Movie media, their lockstep window and a desync hold forbid invention.
int np_gate_lockstep_no_invent(void *, uint32_t tick) {
  return rb_lockstep_no_invent_at(tick);
}

int np_gate_desync_hold(void *) {
  return psx_netplay_rb_fmv_desync_hold();
}

const char *np_gate_lockstep_stall_tag(void *) {
  return psx_netplay_rb_fmv_stall_tag();
}

int np_gate_media_active(void *) {
  return psx_netplay_rb_fmv_media_active();
}

int np_gate_pre_admit_hold(void *, uint32_t tick, uint32_t, const char **text) {
  // Ticks 0 and 2 onward pass at once, without asking the controller. On a 0 return the caller's
  // text is left untouched.
  if (tick != 1 || psx_netplay_rb_active() || !psx_rb_episode_boot_hold()) return 0;
  if (text) *text = "boot_dig0_wait";
  return 1;
}

uint32_t np_gate_episode_count(void *) {
  return psx_netplay_rb_episode_count();
}

uint64_t np_gate_replay_ticks_total(void *) {
  return psx_netplay_rb_replay_ticks_total();
}

uint32_t np_sched_relay_forced(int config_force_turn) {
  const int ft = psx_host_options()->net_force_turn;
  // Only an exact 0 or 1 overrides the configuration. With the option at -1 or 2, a
  // config_force_turn of 5 gives 1.
  if (ft == 0 || ft == 1) return uint32_t(ft);
  return config_force_turn ? 1 : 0;
}

void np_sched_bind(const NpSchedHost *host) {
  g_episode_edges = 0;
  // Null is the unbind request and must be caught before the host fields are read below.
  if (!host) {
    vosk_sched_bind(nullptr);
    return;
  }
  // Value initialisation leaves any field not assigned below at zero or null. The gates ignore
  // their context argument, so they need none set here.
  VoskSchedBinding b{};
  // The first four fields pass on addresses without reading them, so the driver's variables must
  // outlive the binding. The relay flag is taken by value, and a later change to it needs a new
  // bind.
  b.session = host->session;
  b.input_delay = host->input_delay;
  b.prediction = host->prediction;
  b.local_slot = host->local_slot;
  b.relay_forced = host->relay_forced;
  b.now_ms = np_gate_now_ms;
  b.rtt_ms = np_gate_rtt_ms;
  b.episode_active = np_gate_episode_active;
  b.tip_holding = np_gate_tip_holding;
  b.lockstep_no_invent = np_gate_lockstep_no_invent;
  b.lockstep_stall_tag = np_gate_lockstep_stall_tag;
  b.media_active = np_gate_media_active;
  b.desync_hold = np_gate_desync_hold;
  b.pre_admit_hold = np_gate_pre_admit_hold;
  b.episode_count = np_gate_episode_count;
  b.replay_ticks_total = np_gate_replay_ticks_total;
  vosk_sched_bind(&b);
}

void np_sched_reset_session(void) {
  vosk_sched_reset_session();
}

uint32_t np_sched_wire_for_sim(uint32_t tick) {
  return vosk_sched_wire_for_sim(tick);
}

int np_sched_real_delay_enabled(void) {
  return vosk_sched_real_delay_enabled();
}

void np_sched_sync_delay_from_session(void) {
  vosk_sched_sync_delay_from_session();
}

int np_sched_pre_admit(uint32_t tick, uint32_t wire, const VoskSessionStats *stats) {
  return vosk_sched_pre_admit(tick, wire, stats);
}

int np_sched_on_remote_miss(int32_t seat, uint32_t tick, uint32_t wire, const VoskSessionStats *stats,
                            int32_t prediction_cap) {
  return vosk_sched_on_remote_miss(seat, tick, wire, stats, prediction_cap, nullptr);
}

void np_sched_note_remote_hit(void) {
  vosk_sched_note_remote_hit();
}

void np_sched_post_admit(int invented) {
  vosk_sched_post_admit(invented);
}

void np_sched_set_admit_stall(const char *text) {
  vosk_sched_set_admit_stall(text);
}

void np_sched_clear_admit_stall(void) {
  vosk_sched_clear_admit_stall();
}

const char *np_sched_admit_stall_tag(void) {
  return vosk_sched_admit_stall_tag();
}

void np_sched_note_mispredict(uint32_t age) {
  vosk_sched_note_mispredict(age);
}

void np_sched_note_episode_boundary(void) {
  vosk_sched_note_episode_boundary();
}

// Reaches the same scheduler call as np_sched_note_episode_boundary, so calling both for one
// boundary reports it twice.
void psx_netplay_timesync_on_episode_boundary(void) {
  vosk_sched_note_episode_boundary();
}

void np_sched_arm_absurd_invent_catchup(void) {
  vosk_sched_arm_absurd_invent_catchup();
}

void np_sched_track_episodes(void) {
  const uint32_t edges = episode_edges();
  // Several edges between two calls merge into one boundary: a move from 5 to 8 notifies once, and
  // the next call at 8 returns here. After a bind the stored sum is 0, so a first nonzero sum
  // counts as a boundary.
  if (edges == g_episode_edges) return;
  g_episode_edges = edges;
  psx_netplay_timesync_on_episode_boundary();
}

}  // extern "C"
