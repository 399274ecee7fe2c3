/* The admission scheduler of a rollback session: around the admission of
   each tick it may hold the tick (a host gate, or time-sync pacing that slows
   a machine running ahead of its peers), decides per missing remote input
   whether to stall or to invent it (hold the seat's last input), keeps the
   input delay tuned to the link (auto delay from arrival statistics, a bump
   when the prediction cap keeps freezing) and rebuilds the input cushion
   after every rollback episode. Diagnostic lines start with "zib: " and are
   rate-limited. Everything it knows of the host comes through the binding's
   gates; one scheduler per process, main thread only, no allocation. */
#ifndef MORV_NET_VOSK_SCHED_H
#define MORV_NET_VOSK_SCHED_H

#include <stdint.h>

#include "net/vosk_session.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Gates of the host; any may be null (predicates count as false, numbers as
   0). Each receives `gate_ctx` first. */
typedef struct VoskSchedBinding {
  VoskSession *const *session; /* the running session; a null handle: none */
  int32_t *input_delay;        /* D, written by vosk_sched_sync_delay_from_session */
  const int32_t *prediction;   /* P */
  const uint32_t *local_slot;  /* only seat 0 proposes delay changes */
  uint32_t relay_forced;       /* forced through a relay: the auto-delay floor is 6, not 5 */
  const int32_t *rollback_on;  /* nonzero: a committed delay of 2..4 is raised to 5 */
  void *gate_ctx;
  uint32_t (*now_ms)(void *ctx);
  uint32_t (*rtt_ms)(void *ctx);
  int (*episode_active)(void *ctx);
  int (*tip_holding)(void *ctx);
  int (*lockstep_no_invent)(void *ctx, uint32_t tick);
  const char *(*lockstep_stall_tag)(void *ctx);
  int (*media_active)(void *ctx);
  int (*desync_hold)(void *ctx);
  int (*pre_admit_hold)(void *ctx, uint32_t tick, uint32_t wire, const char **text);
  uint32_t (*episode_count)(void *ctx);
  uint64_t (*replay_ticks_total)(void *ctx);
} VoskSchedBinding;

/* The counters behind the statistics lines. */
typedef struct VoskSchedCounters {
  uint32_t invent_gap1, invent_gap2, invent_gap3;
  uint32_t gap1_grace, gap1_case_a, gap1_case_b;
  uint32_t invent_runway_empty, invent_tip_stale, invent_gap1_legacy;
  uint32_t cushion_wait, pcap_stalls, pcap_enters, miss_at_need;
  uint32_t cushion_rebuilt;
  uint32_t mispredicts, note_late, suppressed_rb, suppressed_off, debt_added;
} VoskSchedCounters;

/* Binds (resetting the session state and copying the record) or, with null,
   unbinds after a last statistics line. */
void vosk_sched_bind(const VoskSchedBinding *binding);
void vosk_sched_reset_session(void);
/* 1: guest tick T plays wire tick T (the local sample is stored at T + D);
   0: the legacy zero-delay consumption (ZIB_RB_ZERO_DELAY / PSX_RB_ZERO_DELAY). */
int vosk_sched_real_delay_enabled(void);
uint32_t vosk_sched_wire_for_sim(uint32_t tick);
/* Takes the session's committed delay into D. */
void vosk_sched_sync_delay_from_session(void);
/* 1 holds the tick now (the stall tag says why). */
int vosk_sched_pre_admit(uint32_t tick, uint32_t wire, const VoskSessionStats *stats);
/* A remote seat's input for `wire` is missing: 1 stall, 0 invent (hold the
   seat's last input). `*text` gets the stall tag or the invention reason. */
int vosk_sched_on_remote_miss(int32_t seat, uint32_t tick, uint32_t wire, const VoskSessionStats *stats,
                              int32_t prediction_cap, const char **text);
void vosk_sched_note_remote_hit(void);
void vosk_sched_post_admit(int invented);
/* A prediction proved wrong `age` ticks ago. */
void vosk_sched_note_mispredict(uint32_t age);
/* An episode began, was aborted or ended (the two are one). */
void vosk_sched_note_episode_boundary(void);
void vosk_sched_timesync_on_episode_boundary(void);
/* After an abort with realignment: invention is allowed for 2.5 s even
   against an absurd remote lead. */
void vosk_sched_arm_absurd_invent_catchup(void);
void vosk_sched_set_admit_stall(const char *text);
void vosk_sched_clear_admit_stall(void);
const char *vosk_sched_admit_stall_tag(void);
void vosk_sched_counters(VoskSchedCounters *out);

/* Pure rules of the scheduler. */
/* The RTT floor for a delay of `delay` ticks, in ms. */
uint32_t vosk_sched_rtt_floor_ms(int32_t delay);
/* The gap-one grace cap H in ms: min(RTT / 2 + 4, 20), 4 without an RTT gate. */
uint32_t vosk_sched_gap1_grace_cap_ms(int has_rtt_gate, uint32_t rtt_ms);
/* How long a miss deeper than one tick waits for its input: max(40, RTT). */
uint32_t vosk_sched_depth_stale_ms(uint32_t rtt_ms);
/* With gap-one invention off, how long a miss waits before inventing:
   max(150, min(400, 4 x effective RTT)). */
uint32_t vosk_sched_tip_stale_ms(uint32_t effective_rtt_ms);
/* The invention grace budget in ms. */
uint32_t vosk_sched_grace_budget_ms(uint32_t cap_ms, uint32_t effective_rtt_ms, int32_t delay, uint32_t tick_ema_ms,
                                    int32_t floor_ms);
/* The cushion after an episode: the upper bound T and the achievable lead
   A (`transit16` in sixteenths of a tick, -1 while unknown; -1 at a delay
   of one tick); an absent prediction is passed as 0. */
int32_t vosk_sched_cushion_upper(int has_delay, int32_t delay, int32_t prediction);
int32_t vosk_sched_cushion_achievable(int32_t delay, int32_t transit16);
/* The lead above which an armed absurd catchup allows invention. */
int32_t vosk_sched_cushion_invent_lead(int32_t delay, int32_t prediction);
/* Debt a mispredict note adds, in ms. */
uint32_t vosk_sched_mispredict_debt_ms(uint32_t tick_ema_ms, int32_t delay, uint32_t age);
/* Auto delay: the target of one evaluation over `ticks` samples. */
typedef struct VoskSchedArrivals {
  uint32_t ticks, misses, late_count, late_sum_ms;
  int32_t lead_sum;
} VoskSchedArrivals;
int32_t vosk_sched_auto_delay_target(int32_t delay, const VoskSchedArrivals *a, uint32_t tick_ema_ms,
                                     uint32_t relay_forced);
/* 1 when an auto-delay window `age_ms` old with `ticks` samples is
   evaluated: at 5 s, or later on a machine too slow to sample 120 ticks in
   that time (the window stays open until it has them). */
int vosk_sched_auto_delay_window_due(uint32_t age_ms, uint32_t ticks);
/* The hysteresis of delay changes: 1 when the change to `target` is to be
   requested now. */
typedef struct VoskSchedDelayHyst {
  int32_t last_target; /* -1 none */
  uint32_t streak;
  int32_t changed; /* a change happened in this process */
  uint32_t last_change_ms;
} VoskSchedDelayHyst;
int vosk_sched_delay_hyst_step(VoskSchedDelayHyst *h, int32_t delay, int32_t target, uint32_t now_ms,
                               int32_t freeze_seen, uint32_t last_freeze_ms);
void vosk_sched_delay_hyst_accepted(VoskSchedDelayHyst *h, uint32_t now_ms);

#ifdef __cplusplus
}
#endif

#endif
