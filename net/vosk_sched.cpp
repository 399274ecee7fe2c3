// The admission scheduler: binding, environment, delay sync, the stall tag,
// episode boundaries, mispredict notes and the statistics lines.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/env_variables.h"
#include "config/settings_table.h"
#include "net/vosk_sched_internal.h"
#include "util/psx_log.h"

namespace vosk_sched {

using env_text::apply_variables;
using env_text::EnvVariable;

// The environment is latched once per process, the session state is wiped by every bind or reset,
// and the process state (binding, tag, log-once flags) outlives a session reset.
Env g_env;
Session g_s;
Process g_p;

namespace {

// A leading decimal, else `fallback`.
int number(const char *v, int fallback) {
  // `end` still equals `v` when no digits were read, which tells "abc" (fallback) from "0" (zero).
  char *end = nullptr;
  const long n = std::strtol(v, &end, 10);
  return end != v ? int(n) : fallback;
}

int clamp(int v, int lo, int hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

// The counters go too, so whoever wants them must read or log them first. `transit16` starts at -1
// because 0 would be a valid measurement, while -1 stands for unknown.
void fresh_session() {
  std::memset(&g_s, 0, sizeof g_s);
  g_s.arr = VoskSchedArrivals{};
  g_s.transit16 = -1;
  g_p.tag[0] = 0;
}

// Each ZIB_ variable set and not empty wins over its PSX_ alias; a value
// without digits leaves the default.
const EnvVariable<Env> kEnvVariables[] = {
    {env_key("ZIB_RB_ZERO_DELAY"), [](Env &e, const char *v) { e.zero_delay = number(v, 0) != 0; },
     env_key("PSX_RB_ZERO_DELAY")},
    {env_key("ZIB_RB_TIMESYNC"), [](Env &e, const char *v) { e.timesync = number(v, 1) != 0; },
     env_key("PSX_RB_TIMESYNC")},
    {env_key("ZIB_RB_AUTO_DELAY"), [](Env &e, const char *v) { e.auto_delay = number(v, 1) != 0; },
     env_key("PSX_RB_AUTO_DELAY")},
    {env_key("ZIB_RB_ADAPT_DELAY"), [](Env &e, const char *v) { e.adapt_delay = number(v, 1) != 0; },
     env_key("PSX_RB_ADAPT_DELAY")},
    {env_key("ZIB_RB_GAP1_INVENT"), [](Env &e, const char *v) { e.gap1_invent = number(v, 1) != 0; },
     env_key("PSX_RB_GAP1_INVENT")},
    {env_key("ZIB_RB_GAP1_GRACE_MS"),
     [](Env &e, const char *v) {
       // An empty value keeps the -1 set in env(), so an explicit 0 can be told from no setting.
       // 75 becomes 40.
       if (*v) e.gap1_flat_ms = clamp(number(v, 0), 0, 40);
     },
     env_key("PSX_RB_GAP1_GRACE_MS")},
    {env_key("ZIB_RB_INVENT_GRACE_MS"), [](Env &e, const char *v) { e.grace_floor_ms = clamp(number(v, 8), 0, 200); },
     env_key("PSX_RB_INVENT_GRACE_MS")},
    {env_key("ZIB_CROSS_OS_PACING_DIAG"), [](Env &e, const char *v) { e.pacing_diag = std::strcmp(v, "1") == 0; },
     env_key("PSX_NETPLAY_CROSS_OS_PACING_DIAG")},
};

}  // namespace

// Reads the environment on the first call only; a variable changed later has no effect. The
// defaults are written before the variables are applied over them.
const Env &env() {
  if (g_env.latched) return g_env;
  g_env = Env{.latched = 1,
              .zero_delay = 0,
              .timesync = 1,
              .auto_delay = 1,
              .adapt_delay = 1,
              .gap1_invent = 1,
              .gap1_flat_ms = -1,
              .grace_floor_ms = 8,
              .pacing_diag = 0};
  apply_variables(kEnvVariables, g_env);
  return g_env;
}

// Milliseconds from the host's clock, which wrap at 32 bits. Without a clock gate time stands
// still at 0.
uint32_t now() {
  return g_p.b.now_ms ? g_p.b.now_ms(g_p.b.gate_ctx) : 0;
}

int32_t delay() {
  return g_p.b.input_delay ? *g_p.b.input_delay : 0;
}

// Tells a missing delay from a delay of 0, which delay() reports alike.
int has_delay() {
  return g_p.b.input_delay != nullptr;
}

int32_t prediction() {
  return g_p.b.prediction ? *g_p.b.prediction : 0;
}

int has_prediction() {
  return g_p.b.prediction != nullptr;
}

uint32_t rtt_raw() {
  return g_p.b.rtt_ms ? g_p.b.rtt_ms(g_p.b.gate_ctx) : 0;
}

// The measured RTT, but never below the floor for the current delay; a missing gate or a reading
// of 0 therefore yields the floor.
uint32_t rtt_eff() {
  const uint32_t raw = rtt_raw(), floor = vosk_sched_rtt_floor_ms(delay());
  return raw > floor ? raw : floor;
}

bool gate(int (*fn)(void *)) {
  return fn && fn(g_p.b.gate_ctx) != 0;
}

bool episode_active() {
  return gate(g_p.b.episode_active);
}

bool tip_holding() {
  return gate(g_p.b.tip_holding);
}

bool media_active() {
  return gate(g_p.b.media_active);
}

bool no_invent(uint32_t tick) {
  return g_p.b.lockstep_no_invent && g_p.b.lockstep_no_invent(g_p.b.gate_ctx, tick) != 0;
}

// The binding holds a pointer to the host's handle, so a session the host starts or drops later is
// seen without binding again.
VoskSession *session() {
  return g_p.b.session ? *g_p.b.session : nullptr;
}

int local_is_seat0() {
  return g_p.b.local_slot && *g_p.b.local_slot == 0;
}

// Also ends an expired off period: the flag is dropped here on the first query after the deadline,
// as no timer does it.
int timesync_on() {
  if (!env().timesync) return 0;
  if (g_s.off_armed && !ahead(g_s.off_armed, g_s.off_until)) g_s.off_armed = 0;
  return !g_s.off_armed;
}

// Goes through "%s" so that a percent sign in the host's text stays literal; text longer than the
// tag is cut.
void set_tag(const char *text) {
  std::snprintf(g_p.tag, sizeof g_p.tag, "%s", text ? text : "");
}

void stats_line_when_due() {
  const uint32_t t = now();
  // `stats_seen` marks that a line was already written, since a time of 0 is a valid clock
  // reading. Clearing it forces the next line out at once.
  if (g_s.stats_seen && since(t, g_s.stats_ms) < 5000) return;
  g_s.stats_seen = 1;
  g_s.stats_ms = t;
  const VoskSchedCounters &c = g_s.c;
  psx_log(PSX_LOG_INFO,
          "zib: admit stats invent_gap1=%u gap2=%u gap3+=%u gap1_grace=%u gap1_case_a=%u gap1_case_b=%u "
          "tip_ema=%u invent_runway_empty=%u invent_tip_stale=%u invent_gap1_legacy=%u cushion_wait=%u "
          "pcap_stalls=%u pcap_enters=%u freeze=%d D=%d P=%d cushion=%d mispredict=%u note_late=%u "
          "suppressed_rb=%u suppressed_off=%u debt_ms=%u debt_added=%u\n",
          c.invent_gap1, c.invent_gap2, c.invent_gap3, c.gap1_grace, c.gap1_case_a, c.gap1_case_b, g_s.tip_ema,
          c.invent_runway_empty, c.invent_tip_stale, c.invent_gap1_legacy, c.cushion_wait, c.pcap_stalls, c.pcap_enters,
          g_s.frozen, delay(), prediction(), g_s.rebuild, c.mispredicts, c.note_late, c.suppressed_rb, c.suppressed_off,
          g_s.debt, c.debt_added);
}

void pacing_line(const VoskSessionStats *st) {
  if (!env().pacing_diag || !st) return;
  const uint32_t t = now();
  if (g_s.pacing_seen && since(t, g_s.pacing_ms) < 1000) return;
  g_s.pacing_seen = 1;
  g_s.pacing_ms = t;
  // The d_ fields, and the gap, grace, stale, runway and cushion_wait counts after them, cover the
  // time since the previous pacing line: a counter at 12 with a base of 9 prints 3.
  const VoskSchedCounters &c = g_s.c, &b = g_s.pacing_base;
  psx_log(PSX_LOG_INFO,
          "zib: cross_os_pacing platform=%s slot=%d sim=%u hr=%u remote_lead=%d D=%d P=%d tip_ema=%u tip_age=%u "
          "debt_ms=%u d_debt_added=%u d_invent_gap1=%u gap2=%u gap3+=%u grace=%u tip_stale=%u runway=%u "
          "cushion_wait=%u stall=%s freeze=%d cushion=%d\n",
          "linux", g_p.b.local_slot ? int(*g_p.b.local_slot) : -1, st->sim_tick, st->remote_wire, st->remote_lead,
          delay(), prediction(), g_s.tip_ema, g_s.tip_advanced ? uint32_t(since(t, g_s.tip_ms)) : 0u, g_s.debt,
          c.debt_added - b.debt_added, c.invent_gap1 - b.invent_gap1, c.invent_gap2 - b.invent_gap2,
          c.invent_gap3 - b.invent_gap3, c.gap1_grace - b.gap1_grace, c.invent_tip_stale - b.invent_tip_stale,
          c.invent_runway_empty - b.invent_runway_empty, c.cushion_wait - b.cushion_wait, g_p.tag[0] ? g_p.tag : "-",
          g_s.frozen, g_s.rebuild);
  // The base moves only when a line was written, so counts from calls held back by the one-second
  // limit appear in the next line.
  g_s.pacing_base = c;
}

}  // namespace vosk_sched

using namespace vosk_sched;

extern "C" {

// Order matters on unbinding: the last line needs the counters, which fresh_session() wipes, and
// the old binding's clock, delay and prediction, which the final assignment replaces. It is
// written only if some input was missing when needed. The record is copied, but the pointers in it
// still refer to host data, which must stay alive while bound.
void vosk_sched_bind(const VoskSchedBinding *binding) {
  if (!binding && g_p.bound && g_s.c.miss_at_need) {
    g_s.stats_seen = 0;  // the match's last word
    stats_line_when_due();
  }
  fresh_session();
  g_p.bound = binding != nullptr;
  g_p.b = binding ? *binding : VoskSchedBinding{};
}

void vosk_sched_reset_session(void) {
  fresh_session();
}

int vosk_sched_real_delay_enabled(void) {
  const int real = !env().zero_delay;
  // The flag lives in the process state, so later sessions do not repeat the line.
  if (!g_p.consumption_logged) {
    g_p.consumption_logged = 1;
    // The first literal is split before "44" because a hex escape would otherwise take in those
    // digits.
    psx_log(PSX_LOG_INFO, real
                              ? "zib: consumption REAL-DELAY (\xC2\xA7"
                                "44: guest tick T plays wire T; local sample "
                                "stored at T+D \xE2\x80\x94 D is a real cushion; ZIB_RB_ZERO_DELAY=1 restores legacy)\n"
                              : "zib: consumption ZERO-DELAY (legacy: guest tick T plays wire T+D sampled the same "
                                "admit \xE2\x80\x94 no cushion, permanent pred_depth 1)\n");
  }
  return real;
}

// With a delay of 5, tick 100 maps to wire 100 under real delay and to wire 105 under zero delay.
// An absent or negative delay leaves the tick as it is, and more than 255 counts as 255.
uint32_t vosk_sched_wire_for_sim(uint32_t tick) {
  if (vosk_sched_real_delay_enabled() || !g_p.b.input_delay || delay() < 0) return tick;
  return tick + uint32_t(delay() < 255 ? delay() : 255);
}

void vosk_sched_sync_delay_from_session(void) {
  VoskSession *s = session();
  if (!s || !g_p.b.input_delay) return;
  uint32_t v = vosk_session_committed_delay(s);
  // The raise comes before the comparison with the current delay. A committed 3 becomes 5 and,
  // once D is 5, counts as no change; compared first, it would be logged and written on every
  // call.
  if (v >= 2 && v <= 4 && g_p.b.rollback_on && *g_p.b.rollback_on && vosk_sched_real_delay_enabled()) {
    if (!g_p.floor_logged) {
      g_p.floor_logged = 1;
      psx_log(PSX_LOG_INFO, "zib: delay floor %u \xE2\x86\x92 %u (rollback min D; lobby seed was undersized)\n", v, 5u);
    }
    v = 5;
  }
  // A committed 0 or 1 is ignored and the host's delay stays.
  if (v < 2 || int32_t(v) == *g_p.b.input_delay) return;
  psx_log(PSX_LOG_INFO, "zib: delay committed %d \xE2\x86\x92 %u (session)\n", *g_p.b.input_delay, v);
  *g_p.b.input_delay = int32_t(v);
}

// Closes a pending miss and feeds its lateness into the arrival statistics: a miss begun at 1000
// and filled at 1030 adds one late arrival of 30 ms. The pending flag is cleared first, so one
// miss is counted once.
void vosk_sched_note_remote_hit(void) {
  g_s.expire_streak = 0;
  if (!g_s.miss_pending) return;
  g_s.miss_pending = 0;
  const uint32_t late = uint32_t(since(now(), g_s.miss_start));
  // Waits of two seconds or more are left out, as a single long pause would swamp the average.
  if (late > 1999) return;
  g_s.arr.late_count++;
  g_s.arr.late_sum_ms += late;
  if (late > g_s.late_max) g_s.late_max = late;
}

void vosk_sched_post_admit(int invented) {
  g_p.tag[0] = 0;
  // The frozen flag makes the exit line appear once per freeze, not on every admitted tick.
  if (g_s.frozen) {
    g_s.frozen = 0;
    psx_log(PSX_LOG_INFO, "zib: pcap FREEZE exit (remote caught up / invent ok) D=%d enters=%u\n", delay(),
            g_s.c.pcap_enters);
  }
  if (invented) stats_line_when_due();
  if (env().pacing_diag && session()) {
    VoskSessionStats st;
    vosk_session_get_stats(session(), &st);
    pacing_line(&st);
  }
}

// Turns a wrong prediction into pacing debt. Count and age are recorded before the checks, so the
// statistics also cover notes that add no debt: time sync disabled, an episode, tip hold or media
// activity, or an off period.
void vosk_sched_note_mispredict(uint32_t age) {
  g_s.c.mispredicts++;
  g_s.mis_age_sum += age;
  if (age > g_s.mis_age_max) g_s.mis_age_max = age;
  if (!env().timesync) return;
  if (episode_active() || tip_holding() || media_active()) {
    g_s.c.suppressed_rb++;
    return;
  }
  if (g_s.off_armed) {
    if (ahead(g_s.off_armed, g_s.off_until)) {
      g_s.c.suppressed_off++;
      return;
    }
    g_s.off_armed = 0;
  }
  const uint32_t c = vosk_sched_mispredict_debt_ms(g_s.tick_ema, delay(), age);
  // The cap is three average ticks, or 50 ms before an average exists. With a 16 ms tick it is 48,
  // so a debt of 40 plus 12 ends at 48.
  const uint32_t cap = g_s.tick_ema ? 3 * g_s.tick_ema : 50;
  if (g_s.debt >= cap) {
    // Counts notes that find the debt already at the cap. The 18th in a row drops the debt and
    // stops pacing for ten seconds; a note below the cap or an episode boundary starts the count
    // again.
    if (++g_s.pegged_streak > 17) {
      const uint32_t until = now() + 10000;
      g_s.off_armed = 1;
      g_s.off_until = until;
      psx_log(PSX_LOG_WARN,
              "zib: timesync OFF 10s (mispredicts keep landing at the pacing cap \xE2\x80\x94 transit "
              "latency, not phase skew)\n");
      g_s.debt = 0;
      g_s.pegged_streak = 0;
      return;
    }
  } else {
    g_s.pegged_streak = 0;
  }
  g_s.c.note_late++;
  // Adds the full amount even when the cap cuts the debt, so this counter can exceed what was
  // really owed.
  g_s.c.debt_added += c;
  g_s.debt = g_s.debt + c < cap ? g_s.debt + c : cap;
}

void vosk_sched_note_episode_boundary(void) {
  g_s.pegged_streak = 0;
  // A rebuild already under way keeps its start time, so the end of an episode does not restart
  // the clock set at its beginning.
  if (g_s.rebuild) return;
  g_s.rebuild = 1;
  g_s.rebuild_ms = now();
}

void vosk_sched_timesync_on_episode_boundary(void) {
  vosk_sched_note_episode_boundary();
}

void vosk_sched_arm_absurd_invent_catchup(void) {
  const uint32_t until = now() + 2500;
  g_s.absurd_armed = 1;
  // The sum can wrap to exactly 0; storing 1 instead keeps the deadline nonzero. Arming again
  // restarts the 2.5 seconds.
  g_s.absurd_until = until ? until : 1;
  psx_log(PSX_LOG_ERROR,
          "zib: absurd invent catchup armed %u ms (baseline-abort realign \xE2\x80\x94 invent allowed "
          "despite absurd lead)\n",
          2500u);
}

void vosk_sched_set_admit_stall(const char *text) {
  set_tag(text);
}

void vosk_sched_clear_admit_stall(void) {
  g_p.tag[0] = 0;
}

// Points at the scheduler's own buffer: never null, empty when nothing stalls, and overwritten by
// the next set or clear, so copy it to keep it.
const char *vosk_sched_admit_stall_tag(void) {
  return g_p.tag;
}

// A snapshot of the counts since the last bind or session reset.
void vosk_sched_counters(VoskSchedCounters *out) {
  if (out) *out = g_s.c;
}

}  // extern "C"
