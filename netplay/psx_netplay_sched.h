/* The admission scheduler's binding to this emulator: its gates answer from
   the session driver's variables and the rollback controller, and the
   np_sched_* entry points are the only way the emulator's code reaches the
   scheduler. Main thread only. */
#ifndef MORV_NETPLAY_PSX_NETPLAY_SCHED_H
#define MORV_NETPLAY_PSX_NETPLAY_SCHED_H

#include <stdint.h>

#include "net/vosk_sched.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What the session driver hands over: the addresses of its session handle,
   input delay, prediction setting and local seat, and the relay flag. */
typedef struct NpSchedHost {
  VoskSession *const *session;
  int32_t *input_delay;
  const int32_t *prediction;
  const uint32_t *local_slot;
  uint32_t relay_forced;
} NpSchedHost;

/* Binds the scheduler with the gates below, or unbinds it (null). */
void np_sched_bind(const NpSchedHost *host);
/* 1 when PSX_NET_FORCE_TURN begins with "1", 0 when with "0", otherwise the
   configuration's force-TURN switch. */
uint32_t np_sched_relay_forced(int config_force_turn);

/* The gates. */
uint32_t np_gate_now_ms(void *ctx);
/* The rollback controller's round-trip estimate (0 until measured). */
uint32_t np_gate_rtt_ms(void *ctx);
int np_gate_episode_active(void *ctx);
int np_gate_tip_holding(void *ctx);
int np_gate_lockstep_no_invent(void *ctx, uint32_t tick);
const char *np_gate_lockstep_stall_tag(void *ctx);
int np_gate_media_active(void *ctx);
int np_gate_desync_hold(void *ctx);
/* Tick 1 while no episode is open and the boot digest gate holds:
   "boot_dig0_wait". */
int np_gate_pre_admit_hold(void *ctx, uint32_t tick, uint32_t wire, const char **text);
uint32_t np_gate_episode_count(void *ctx);
uint64_t np_gate_replay_ticks_total(void *ctx);

/* Forwarders to the scheduler. */
void np_sched_reset_session(void);
uint32_t np_sched_wire_for_sim(uint32_t tick);
int np_sched_real_delay_enabled(void);
void np_sched_sync_delay_from_session(void);
int np_sched_pre_admit(uint32_t tick, uint32_t wire, const VoskSessionStats *stats);
int np_sched_on_remote_miss(int32_t seat, uint32_t tick, uint32_t wire, const VoskSessionStats *stats,
                            int32_t prediction_cap);
void np_sched_note_remote_hit(void);
void np_sched_post_admit(int invented);
void np_sched_set_admit_stall(const char *text);
void np_sched_clear_admit_stall(void);
const char *np_sched_admit_stall_tag(void);
void np_sched_note_mispredict(uint32_t age);
void np_sched_note_episode_boundary(void);
void psx_netplay_timesync_on_episode_boundary(void);
void np_sched_arm_absurd_invent_catchup(void);
/* An episode begun, extended, committed or aborted since the last call is an
   episode boundary (called after the controller's episode steps). */
void np_sched_track_episodes(void);

#ifdef __cplusplus
}
#endif

#endif
