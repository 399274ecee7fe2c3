// Pre-admission: tip arrival, the host's hold gate, time-sync pacing, the
// lead statistics and their lines, auto delay, the scorecard and the cushion
// rebuild after an episode.
#include <cstdio>

#include "net/vosk_sched_internal.h"
#include "util/psx_log.h"

namespace vosk_sched {

namespace {

// Times the gaps between changes of the tip. The first call has nothing to compare with and only
// records, and a jump of several ticks counts as one interval.
void note_tip(uint32_t tip) {
  const uint32_t t = now();
  if (!g_s.tip_seen) {
    g_s.tip_seen = 1;
    g_s.tip_last = tip;
    g_s.tip_ms = t;
    return;
  }
  if (tip == g_s.tip_last) return;
  const int32_t x = since(t, g_s.tip_ms);
  // Gaps outside 1 to 250 ms are left out, so a long pause does not swell the average. The first
  // sample seeds it; after that 24 ms on an average of 16 gives (24 + 48) / 4 = 18.
  if (x >= 1 && x <= 250) g_s.tip_ema = g_s.tip_ema ? (uint32_t(x) + 3 * g_s.tip_ema) / 4 : uint32_t(x);
  g_s.tip_advanced = 1;
  g_s.tip_last = tip;
  g_s.tip_ms = t;
}

// Limits the debt to three average ticks, or 50 ms before the average exists, so pacing cannot
// build up an endless hold.
uint32_t debt_cap() {
  return g_s.tick_ema ? 3 * g_s.tick_ema : 50;
}

// 1 while the pacing holds this tick.
int pace(uint32_t wire) {
  const uint32_t t = now();
  // Media playback drops the debt outright, so no old hold is left to slow the ticks that follow
  // it.
  if (media_active()) {
    g_s.debt = 0;
    g_s.stall_armed = 0;
    g_s.pacing_logged = 0;
    return 0;
  }
  // Debt is paid only when the wire tick changes. A held tick is offered again with the same wire
  // number, and those calls just test the deadline.
  if (!g_s.wire_seen || wire != g_s.wire_last) {
    const int32_t gap = since(t, g_s.wire_ms);
    if (g_s.wire_seen && wire == g_s.wire_last + 1 && gap >= 1 && gap <= 250)
      g_s.tick_ema = g_s.tick_ema ? (uint32_t(gap) + 7 * g_s.tick_ema) / 8 : uint32_t(gap);
    g_s.wire_seen = 1;
    g_s.wire_last = wire;
    g_s.wire_ms = t;
    if (g_s.debt) {
      // A debt of 14 ms is paid as 6, 6 and 2 over three new wire ticks, which spreads the
      // slowdown instead of causing one long stall.
      const uint32_t before = g_s.debt, shave = before < 6 ? before : 6;
      g_s.debt -= shave;
      g_s.stall_armed = 1;
      g_s.stall_until = t + shave;
      if (!g_s.pacing_logged || !g_s.debt) {
        g_s.pacing_logged = 1;
        psx_log(PSX_LOG_DEBUG, "zib: timesync pacing (debt=%u ms tick=%u ms \xE2\x80\x94 shaving <=6 ms/tick)\n",
                before, g_s.tick_ema);
      }
    }
  }
  if (ahead(g_s.stall_armed, g_s.stall_until)) {
    set_tag("timesync_pace");
    return 1;
  }
  g_s.stall_armed = 0;
  return 0;
}

void lead_stats(uint32_t tick, int32_t lead) {
  g_s.lead.add(lead);
  // Only an unbroken run of negative leads builds debt. Media, episodes, a held tip and no-invent
  // ticks restart the run, because the lead then does not reflect a steady drift.
  if (!timesync_on() || media_active() || episode_active() || tip_holding() || no_invent(tick) || lead >= 0) {
    g_s.ahead_streak = 0;
    return;
  }
  // Debt is added at the 8th negative lead in a row and at every 4th after it: 8, 12, 16 and so
  // on. A short dip adds nothing.
  if (++g_s.ahead_streak < 8 || g_s.ahead_streak % 4) return;
  const uint32_t half = g_s.tick_ema / 2;
  // Each addition is half an average tick kept within 4 to 12 ms, or 8 while the average is
  // unknown. An average of 16 ms gives 8.
  const uint32_t h = g_s.tick_ema ? (half < 4 ? 4 : half > 12 ? 12 : half) : 8;
  g_s.debt = g_s.debt + h < debt_cap() ? g_s.debt + h : debt_cap();
  g_s.c.debt_added += h;
}

void second_lines(uint32_t tick, uint32_t wire, const VoskSessionStats *st) {
  const uint32_t t = now();
  if (!g_s.runway_seen || since(t, g_s.runway_ms) >= 1000) {
    g_s.runway_seen = 1;
    g_s.runway_ms = t;
    const uint32_t depth = st->remote_wire < wire ? wire - st->remote_wire : 0;
    psx_log(PSX_LOG_INFO,
            "zib: runway sim=%u wire=%u remote_tip=%u D=%d P=%d pred_depth=%u remote_lead=%d runway_rem=%d "
            "cushion=%d rtt=%u rtt_raw=%u\n",
            tick, wire, st->remote_wire, delay(), prediction(), depth, st->remote_lead, st->remote_lead, g_s.rebuild,
            rtt_eff(), rtt_raw());
  }
  if (!g_s.phase_seen || since(t, g_s.phase_ms) >= 1000) {
    g_s.phase_seen = 1;
    g_s.phase_ms = t;
    const Stat &l = g_s.lead;
    const VoskSchedCounters &c = g_s.c;
    psx_log(PSX_LOG_INFO,
            "zib: phase ctrl slot=%d sim=%u lead=%d lead_avg=%d lead_min=%d lead_max=%d debt_ms=%u "
            "debt_added=%u mispredict=%u mispredict_age_avg=%u mispredict_age_max=%u note_late=%u "
            "suppressed_rb=%u suppressed_off=%u D=%d\n",
            g_p.b.local_slot ? int(*g_p.b.local_slot) : -1, tick, st->remote_lead, l.n ? int(l.sum / l.n) : 0, l.min,
            l.max, g_s.debt, c.debt_added, c.mispredicts, c.mispredicts ? g_s.mis_age_sum / c.mispredicts : 0u,
            g_s.mis_age_max, c.note_late, c.suppressed_rb, c.suppressed_off, delay());
    // The lead statistics start afresh, so each phase line covers only the time since the last
    // one; the counters printed beside them keep running.
    g_s.lead = Stat{};
  }
  pacing_line(st);
}

void scorecard(uint32_t tick, uint32_t wire, int32_t lead) {
  const uint32_t t = now();
  const uint32_t episodes = g_p.b.episode_count ? g_p.b.episode_count(g_p.b.gate_ctx) : 0;
  const uint64_t replay = g_p.b.replay_ticks_total ? g_p.b.replay_ticks_total(g_p.b.gate_ctx) : 0;
  // Opening a scorecard copies the counters, and the printed figures are differences from that
  // copy. The counters themselves are never cleared here.
  if (!g_s.score_open) {
    g_s.score_open = 1;
    g_s.score_ms = t;
    g_s.score_episodes = episodes;
    g_s.score_replay = replay;
    g_s.score_base = g_s.c;
  }
  // The same tick may come through several times while it waits for input, so the tick test makes
  // each one count once.
  if (!g_s.score_tick_seen || tick != g_s.score_tick) {
    g_s.score_tick_seen = 1;
    g_s.score_tick = tick;
    // These samples feed auto delay. Episodes, a held tip and leads beyond 31 ticks either way are
    // left out, since one such value would drag the average far off.
    if (!episode_active() && !tip_holding() && lead >= -31 && lead <= 31) {
      g_s.arr.ticks++;
      g_s.arr.lead_sum += lead;
    }
    g_s.score_lead.add(lead);
    if (VoskSession *s = session())
      for (int seat = 0; seat < 8; seat++) {
        const int32_t age = vosk_session_remote_arrival_age_ms(s, seat, wire);
        if (age >= 0) g_s.slack.add(age);
      }
  }
  if (since(t, g_s.score_ms) <= 30000) return;
  const uint32_t ep = episodes - g_s.score_episodes;
  const Stat &l = g_s.score_lead, &k = g_s.slack;
  psx_log(PSX_LOG_INFO,
          "zib: scorecard dt=%.1fs ep=+%u depth_avg=%.1f gap1=+%u tip_stale=+%u miss_need=%u lead avg=%.2f "
          "min=%d max=%d slack avg=%.0fms min=%u max=%u n=%u transit_est=%.2f D=%d cushion=%d\n",
          since(t, g_s.score_ms) / 1000.0, ep, ep ? double(replay - g_s.score_replay) / ep : 0.0,
          g_s.c.invent_gap1 - g_s.score_base.invent_gap1, g_s.c.invent_tip_stale - g_s.score_base.invent_tip_stale,
          g_s.c.miss_at_need - g_s.score_base.miss_at_need, l.n ? double(l.sum) / l.n : 0.0, l.min, l.max,
          k.n ? double(k.sum) / k.n : 0.0, uint32_t(k.min), uint32_t(k.max), k.n,
          g_s.transit16 < 0 ? -1.0 : g_s.transit16 / 16.0, delay(), g_s.rebuild);
  g_s.score_open = 0;
  g_s.score_lead = g_s.slack = Stat{};
}

}  // namespace

// Ends a rebuild in one of two ways: the lead lies between D and the upper bound, or it has
// reached the achievable level and 400 ms have gone by. With D=4 and P=4, leads 4 to 8 end it at
// once; with transit unknown, 3 ends it after the wait.
void cushion_check(int32_t lead) {
  if (!g_s.rebuild || episode_active()) return;
  const uint32_t t = now();
  const int32_t d = delay(), low = d > 0 ? d : 0;
  const int32_t upper = vosk_sched_cushion_upper(has_delay(), d, has_prediction() ? prediction() : 0);
  const int32_t ach = vosk_sched_cushion_achievable(d, g_s.transit16);
  if (lead >= low && lead <= upper) {
    g_s.rebuild = g_s.absurd_armed = 0;
    g_s.c.cushion_rebuilt++;
    psx_log(PSX_LOG_INFO, "zib: cushion rebuilt FULL remote_lead=%d D=%d\n", lead, d);
  } else if (lead >= ach && lead < low && since(t, g_s.rebuild_ms) > 399) {
    g_s.rebuild = g_s.absurd_armed = 0;
    g_s.c.cushion_rebuilt++;
    psx_log(PSX_LOG_INFO, "zib: cushion rebuilt ACH remote_lead=%d achievable=%d D=%d transit_est=%.2f held=%ums\n",
            lead, ach, d, g_s.transit16 < 0 ? 0.0 : g_s.transit16 / 16.0, uint32_t(since(t, g_s.rebuild_ms)));
  } else if (lead > upper) {
    // A lead above the upper bound does not end the rebuild. The deadline only decides which of
    // two lines is logged, each with its own one-second limit.
    const bool catchup = ahead(g_s.absurd_armed, g_s.absurd_until);
    if (!catchup) g_s.absurd_armed = 0;
    int &seen = catchup ? g_s.catchup_line_seen : g_s.keep_line_seen;
    uint32_t &at = catchup ? g_s.catchup_line_ms : g_s.keep_line_ms;
    if (seen && since(t, at) < 1000) return;
    seen = 1;
    at = t;
    if (catchup)
      psx_log(PSX_LOG_INFO,
              "zib: cushion CATCHUP (absurd lead=%d > %d \xE2\x80\x94 invent allowed until catchup expires)\n", lead,
              upper);
    else
      psx_log(PSX_LOG_ERROR,
              "zib: cushion KEEP (absurd lead=%d > %d \xE2\x80\x94 not a rebuilt cushion; refuse invent)\n", lead,
              upper);
  }
}

void auto_delay_step() {
  const uint32_t t = now();
  if (!g_p.auto_logged) {
    g_p.auto_logged = 1;
    psx_log(PSX_LOG_WARN,
            "zib: auto delay ON (\xC2\xA7"
            "57: D provisioned from arrival misses/lateness, host-proposed; "
            "ZIB_RB_AUTO_DELAY=0 off)\n");
  }
  // The first call only starts the clock, so the first window has a full length to be judged by.
  if (!g_p.eval_seen) {
    g_p.eval_seen = 1;
    g_p.eval_ms = t;
    return;
  }
  const int32_t age = since(t, g_p.eval_ms);
  if (age < 5000) return;
  // A movie's window is dropped; any other stays open until it holds enough
  // samples.
  const bool movie = media_active();
  if (!movie && !vosk_sched_auto_delay_window_due(uint32_t(age), g_s.arr.ticks)) return;
  g_p.eval_ms = t;
  // The window is copied and emptied before any later return, so every seat begins a new one,
  // whether or not it proposes a change. The 120-tick minimum checked above also keeps the
  // divisions by a.ticks from dividing by zero.
  const VoskSchedArrivals a = g_s.arr;
  const uint32_t late_max = g_s.late_max;
  g_s.arr = VoskSchedArrivals{};
  g_s.late_max = 0;
  if (movie) return;
  const int32_t d = delay();
  const int32_t y16 = int32_t(16ll * a.lead_sum / int32_t(a.ticks));
  // Transit in sixteenths of a tick is what is left of D-1 after the average lead. With D=4 and an
  // average lead of 2 it is 48 - 32 = 16, one tick; the result is kept within 0 to 12 ticks.
  int32_t x = 16 * (d - 1) - y16;
  x = x < 0 ? 0 : x > 192 ? 192 : x;
  g_s.transit16 = g_s.transit16 < 0 ? x : (x + 7 * g_s.transit16) / 8;
  // Every seat gets this far and updates transit16, which cushion_check uses; only seat 0 goes on
  // to propose a delay.
  if (!local_is_seat0()) return;
  const int32_t target = vosk_sched_auto_delay_target(d, &a, g_s.tick_ema, g_p.b.relay_forced);
  // The hysteresis is told of a change only after the session accepts it. If the request is
  // refused its streak stands, and the next window can ask again.
  if (!vosk_sched_delay_hyst_step(&g_p.hyst, d, target, t, g_s.freeze_seen, g_s.freeze_last_ms)) return;
  if (!vosk_session_request_delay_change(session(), uint8_t(target))) return;
  vosk_sched_delay_hyst_accepted(&g_p.hyst, t);
  const uint32_t rate = uint32_t(1000ull * a.misses / a.ticks);
  psx_log(PSX_LOG_INFO,
          "zib: auto delay %d \xE2\x86\x92 %d (arrival: miss=%u/%u (%u\xE2\x80\xB0) late avg=%ums max=%ums n=%u "
          "lead_avg=%.2f transit_est=%.2f ticks)\n",
          d, target, a.misses, a.ticks, rate, a.late_count ? a.late_sum_ms / a.late_count : 0u, late_max, a.late_count,
          y16 / 16.0, g_s.transit16 / 16.0);
}

}  // namespace vosk_sched

using namespace vosk_sched;

// Returns 1 to hold the tick before its input is looked at. Held calls leave before the lead
// statistics and scorecard, so waiting does not skew them.
extern "C" int vosk_sched_pre_admit(uint32_t tick, uint32_t wire, const VoskSessionStats *stats) {
  if (!stats) return 0;
  // Comes before both holds so that tip arrivals are still timed while ticks are held back.
  note_tip(stats->remote_wire);
  const char *text = nullptr;
  if (g_p.b.pre_admit_hold && g_p.b.pre_admit_hold(g_p.b.gate_ctx, tick, wire, &text)) {
    set_tag(text && *text ? text : "pre_admit_hold");
    pacing_line(stats);
    return 1;
  }
  if (!episode_active() && timesync_on() && pace(wire)) return 1;
  lead_stats(tick, stats->remote_lead);
  second_lines(tick, wire, stats);
  if (env().auto_delay && session() && vosk_sched_real_delay_enabled()) auto_delay_step();
  scorecard(tick, wire, stats->remote_lead);
  cushion_check(stats->remote_lead);
  return 0;
}
