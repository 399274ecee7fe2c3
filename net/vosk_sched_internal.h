/* The admission scheduler's state, shared by its files. */
#ifndef MORV_NET_VOSK_SCHED_INTERNAL_H
#define MORV_NET_VOSK_SCHED_INTERNAL_H

#include <stdint.h>

#include "net/vosk_sched.h"

namespace vosk_sched {

// A negative gap1_flat_ms selects the adaptive split in gap_one, 0 invents at once, and a positive
// value is a flat grace cap in ms. A grace_floor_ms of 0 turns the invention grace off, since
// grace() then answers kExpired straight away.
struct Env {
  int latched;
  int zero_delay, timesync, auto_delay, adapt_delay, gap1_invent;
  int gap1_flat_ms; /* -1: adaptive */
  int grace_floor_ms;
  int pacing_diag;
};

struct Stat {
  int64_t sum;
  uint32_t n;
  int32_t min, max;
  // The first sample sets both bounds because n is still 0, so assigning Stat{} is a full reset;
  // min and max carry no meaning until n is non-zero.
  void add(int32_t v) {
    if (!n || v < min) min = v;
    if (!n || v > max) max = v;
    sum += v;
    n++;
  }
};

/* Everything vosk_sched_reset_session zeroes. */
struct Session {
  /* Tip arrival. */
  int tip_seen, tip_advanced;
  uint32_t tip_last, tip_ms, tip_ema;
  /* Time sync. */
  int wire_seen;
  uint32_t wire_last, wire_ms, tick_ema;
  // debt is the time in ms that pace() still has to hold back. It pays out at most 6 ms for each
  // new wire tick, by way of stall_until.
  uint32_t debt, stall_until;
  int stall_armed, pacing_logged;
  uint32_t ahead_streak, pegged_streak;
  int off_armed;
  uint32_t off_until;
  Stat lead;
  uint32_t mis_age_sum, mis_age_max;
  /* Cushion. */
  int rebuild;
  uint32_t rebuild_ms;
  int absurd_armed;
  uint32_t absurd_until;
  uint32_t catchup_line_ms, keep_line_ms;
  int catchup_line_seen, keep_line_seen;
  /* Auto delay. */
  VoskSchedArrivals arr;
  int miss_pending;
  uint32_t miss_start;
  uint32_t late_max;
  int32_t transit16; /* -1 unknown */
  /* Prediction-cap freeze. */
  int frozen, freeze_seen, bump_seen, freeze_window_open;
  uint32_t freeze_window_ms, freeze_window_n, freeze_last_ms, bump_ms;
  /* Gap one. */
  int shrink_armed;
  uint32_t shrink_until, expire_streak;
  /* The misses of one wire tick. */
  int need_seen, clock_seen, cushion_w_seen, grace_w_seen;
  // Each of these ticks is paired with a seen flag, so repeated calls for one wire tick count
  // once. clock_wire is set only after the boot, freeze and rebuild checks have let the miss
  // through.
  uint32_t need_wire, clock_wire, clock_start, cushion_wire, grace_wire;
  int boot_logged;
  /* Invent lines. */
  int invent_line_seen;
  uint32_t invent_line_ms, burst_n;
  /* Wire hole. */
  int hole_seen;
  uint32_t hole_wire, hole_tip, hole_ms;
  /* Lines. */
  int runway_seen, phase_seen, stats_seen, pacing_seen, score_open;
  uint32_t runway_ms, phase_ms, stats_ms, pacing_ms;
  VoskSchedCounters c, pacing_base, score_base;
  /* Scorecard. */
  uint32_t score_ms, score_episodes;
  uint64_t score_replay;
  int score_tick_seen;
  uint32_t score_tick;
  Stat score_lead, slack;
};

struct Grace {
  int valid, expired, budget_logged;
  uint32_t wire, start;
};

/* Process-wide: survives vosk_sched_reset_session. */
struct Process {
  VoskSchedBinding b;
  int bound;
  VoskSchedDelayHyst hyst = {-1, 0, 0, 0};
  int eval_seen;
  uint32_t eval_ms;
  Grace grace[8];
  uint32_t grace_ema, grace_streak;
  int grace_off_armed;
  uint32_t grace_off_until;
  int consumption_logged, floor_logged, auto_logged, gap1_logged, flat_logged, adaptive_logged, grace_floor_logged;
  char tag[80];
};

extern Env g_env;
extern Session g_s;
extern Process g_p;

const Env &env();
uint32_t now();
/* Signed difference a - b of two u32 times. */
inline int32_t since(uint32_t a, uint32_t b) {
  // Reading the wrapped difference as signed keeps it right across the u32 rollover: 5 minus
  // 0xFFFFFFFE gives 7. This holds while the two times are less than 2^31 ms apart.
  return int32_t(a - b);
}
/* A deadline armed and not yet passed. */
inline bool ahead(int armed, uint32_t until) {
  // The flag matters as well as the time: a deadline more than 2^31 ms old would read as ahead
  // again, so callers clear the flag once it has passed.
  return armed && since(until, now()) > 0;
}
int32_t delay();
int has_delay();
int32_t prediction();
int has_prediction();
uint32_t rtt_raw();
uint32_t rtt_eff();
bool gate(int (*fn)(void *));
bool episode_active();
bool tip_holding();
bool media_active();
bool no_invent(uint32_t tick);
VoskSession *session();
int local_is_seat0();
int timesync_on();
void set_tag(const char *text);
void stats_line_when_due();
void pacing_line(const VoskSessionStats *st);
/* The rebuild check of pre-admission; the auto-delay evaluation. */
void cushion_check(int32_t lead);
void auto_delay_step();

}  // namespace vosk_sched

#endif
