// A remote seat's missing input: stall or invent, with the invention grace,
// the prediction-cap freeze, the cushion rebuild, gap-one invention and the
// wire-hole diagnostic.
#include <cstdio>

#include "net/vosk_rings.h"
#include "net/vosk_sched_internal.h"
#include "util/psx_log.h"

namespace vosk_sched {

namespace {

// kExpired means the caller may invent now. It is also the answer when no grace applies: floor 0,
// a seat outside 0 to 7, or the five-second off period.
enum GraceAnswer { kWait, kExpired };

struct Miss {
  int32_t seat;
  uint32_t tick, wire;
  const VoskSessionStats *st;
  const char **text;
};

void out(const Miss &m, const char *text) {
  if (m.text) *m.text = text;
}

// Diagnostic for a tick the tip has already passed but whose input is absent. The tag is set
// before the early returns, so the stall shows as wire_hole even when the log line is held back.
void wire_hole(const Miss &m, const char *stall) {
  set_tag("wire_hole");
  VoskSession *s = session();
  const uint32_t tip = m.st->remote_wire, t = now();
  if (!s || m.wire >= tip) return;
  if (g_s.hole_seen && g_s.hole_wire == m.wire && g_s.hole_tip == tip && since(t, g_s.hole_ms) < 1000) return;
  g_s.hole_seen = 1;
  g_s.hole_wire = m.wire;
  g_s.hole_tip = tip;
  g_s.hole_ms = t;
  int64_t first = -1;
  // The search for the next input present looks at most VOSK_RING_SLOTS ticks ahead, however far
  // the tip has run on. A slot counts only if it is valid and carries the very tick asked for.
  const uint32_t last = tip - m.wire > VOSK_RING_SLOTS ? m.wire + VOSK_RING_SLOTS : tip;
  for (uint32_t u = m.wire + 1; u <= last; u++) {
    VoskInputSlot slot;
    if (vosk_session_peek_remote_input(s, m.seat, u, &slot) && slot.valid && slot.tick == u) {
      first = u;
      break;
    }
  }
  // The hole ends just before the first input found, or at the tip if none was found. With wire
  // 100 and input present at 103, end is 102 and the span is 3.
  const uint32_t end = first >= 0 ? uint32_t(first) - 1 : tip;
  const uint32_t span = end >= m.wire ? end - m.wire + 1 : 1;
  const int32_t d = delay();
  // The printed window is the last D+1 ticks up to the tip, at least 3. With D=4 and tip 110 it
  // starts at 106, so a need of 100 lies outside it.
  const uint32_t q = uint32_t(d + 1 > 3 ? d + 1 : 3);
  const uint32_t lo = tip >= q - 1 ? tip - q + 1 : 0;
  psx_log(PSX_LOG_INFO,
          "zib: WIRE_HOLE slot=%d sim=%u need=%u tip=%u hole_end=%u hole_span=%u first_present=%d lead=%d "
          "red_win_lo\xE2\x89\x88%u need_in_red_win=%d stall=%s (tip-window retransmit may no longer cover need)\n",
          m.seat, m.tick, m.wire, tip, end, span, int(first), m.st->remote_lead, lo, m.wire >= lo && m.wire <= tip,
          stall);
}

// Returns 1, which holds the tick. When the tip is already past the wanted tick the session tag
// becomes wire_hole, while the caller's text still gets the stall reason passed in.
int stall(const Miss &m, const char *tag) {
  if (m.wire < m.st->remote_wire)
    wire_hole(m, tag);
  else
    set_tag(tag);
  out(m, tag);
  return 1;
}

// Returns 0, which lets the tick run on a made-up input. The counter argument is an extra count by
// reason; the count by depth happens in any case, with depths 0 and 1 sharing invent_gap1.
int invent(const Miss &m, const char *reason, uint32_t *counter) {
  const uint32_t tip = m.st->remote_wire, t = now();
  const uint32_t depth = tip < m.wire ? m.wire - tip : 0;
  (depth <= 1 ? g_s.c.invent_gap1 : depth == 2 ? g_s.c.invent_gap2 : g_s.c.invent_gap3)++;
  if (counter) (*counter)++;
  // Inventions less than 50 ms apart form a burst. The first is logged and then one in 16, so a
  // long run of them does not flood the log.
  const bool burst = g_s.invent_line_seen && since(t, g_s.invent_line_ms) < 50;
  g_s.burst_n = burst ? g_s.burst_n + 1 : 0;
  if (!burst || g_s.burst_n % 16 == 0)
    psx_log(PSX_LOG_INFO, "zib: invent sim=%u wire=%u remote_tip=%u D=%d pred_depth=%u remote_lead=%d reason=%s%s\n",
            m.tick, m.wire, tip, delay(), depth, m.st->remote_lead, reason, burst ? " (burst)" : "");
  g_s.invent_line_seen = 1;
  g_s.invent_line_ms = t;
  // The miss counted in vosk_sched_on_remote_miss is taken back, so it does not raise the miss
  // rate that auto delay reads. The zero test is needed because auto_delay_step may have emptied
  // the window since then.
  if (g_s.miss_pending) {
    if (g_s.arr.misses) g_s.arr.misses--;
    g_s.miss_pending = 0;
  }
  out(m, reason);
  g_p.tag[0] = 0;
  return 0;
}

GraceAnswer grace(const Miss &m, uint32_t cap, bool count_expiry) {
  const int floor = env().grace_floor_ms;
  if (!g_p.grace_floor_logged) {
    g_p.grace_floor_logged = 1;
    psx_log(PSX_LOG_INFO,
            "zib: invent grace floor=%d ms (minimum stall before hold-last invent; ZIB_RB_INVENT_GRACE_MS "
            "\xE2\x80\x94 actual per-stall budget scales up from measured/synth RTT, see 'rb invent grace budget' "
            "lines; gap=1 uses a short cap, see \xC2\xA7"
            "23)\n",
            floor);
  }
  if (m.seat < 0 || m.seat >= 8 || floor == 0) return kExpired;
  const uint32_t t = now();
  if (ahead(g_p.grace_off_armed, g_p.grace_off_until)) return kExpired;
  g_p.grace_off_armed = 0;
  Grace &g = g_p.grace[m.seat];
  // A new wire tick restarts the seat's clock and always answers kWait, so even a tiny budget
  // costs one more call. If the previous tick never expired, the run of expiries is broken and the
  // streak returns to 0.
  if (!g.valid || m.wire != g.wire) {
    if (g.valid && !g.expired) g_p.grace_streak = 0;
    const int32_t x = since(t, g.start);
    // Only directly following wire ticks 1 to 250 ms apart feed the average, so pauses and skips
    // do not distort it. A gap of 20 ms on an average of 16 gives (20 + 48) / 4 = 17.
    if (g.valid && m.wire == g.wire + 1 && x >= 1 && x <= 250) g_p.grace_ema = (uint32_t(x) + 3 * g_p.grace_ema) / 4;
    g = Grace{1, 0, 0, m.wire, t};
    return kWait;
  }
  const int32_t d = delay();
  const uint32_t budget = vosk_sched_grace_budget_ms(cap, rtt_eff(), d, g_p.grace_ema, floor);
  if (!g.budget_logged) {
    g.budget_logged = 1;
    const uint32_t delay_ms = d <= 0 ? 0 : uint32_t(d) * (g_p.grace_ema ? g_p.grace_ema : 17u);
    // Repeats the cap steps of vosk_sched_grace_budget_ms for the log line only; change both
    // together or the log will disagree with the budget in use.
    const uint32_t lcap = d <= 0 ? 20 : delay_ms < 40 ? 20 : delay_ms < 162 ? delay_ms / 2 : 80;
    psx_log(PSX_LOG_INFO,
            "zib: invent grace budget=%u ms (floor=%d rtt=%u rtt_raw=%u tick_ema=%u delay_ms=%u cap=%u) slot=%d "
            "wire=%u\n",
            budget, floor, rtt_eff(), rtt_raw(), g_p.grace_ema, delay_ms, lcap < cap ? lcap : cap, m.seat, m.wire);
  }
  if (since(t, g.start) < int32_t(budget)) return kWait;
  if (!g.expired) {
    g.expired = 1;
    // The expired flag lets each tick count once for a seat, but the streak is shared by the
    // seats. At 15 expiries the wait is evidently not helping, so grace is skipped for 5 seconds
    // and inputs are invented without delay.
    if (count_expiry && ++g_p.grace_streak >= 15) {
      g_p.grace_off_armed = 1;
      g_p.grace_off_until = t + 5000;
      g_p.grace_streak = 0;
      psx_log(PSX_LOG_WARN, "zib: invent grace OFF 5s (remote input consistently later than %u ms)\n", budget);
    }
  }
  return kExpired;
}

void count_gap1_grace(uint32_t wire) {
  if (g_s.grace_w_seen && g_s.grace_wire == wire) return;
  g_s.grace_w_seen = 1;
  g_s.grace_wire = wire;
  g_s.c.gap1_grace++;
  stats_line_when_due();
}

// Handles a need exactly one tick past the tip. It waits in grace() under a short cap and then
// invents; count_expiry is false, so expiries here do not feed the five-second off switch.
int gap_one(const Miss &m) {
  const uint32_t t = now();
  const int32_t lead = m.st->remote_lead;
  bool healthy = false;
  uint32_t cap = 0;
  if (env().gap1_flat_ms >= 0) {
    if (!g_p.flat_logged) {
      g_p.flat_logged = 1;
      psx_log(PSX_LOG_INFO,
              "zib: gap1 invent grace cap=%d ms (ZIB_RB_GAP1_GRACE_MS override; \xC2\xA7"
              "28 adaptive "
              "split disabled)\n",
              env().gap1_flat_ms);
    }
    if (env().gap1_flat_ms == 0) return invent(m, "GAP1_LEGACY", &g_s.c.invent_gap1_legacy);
    cap = uint32_t(env().gap1_flat_ms);
    if (rtt_raw() > 3 && ahead(g_s.shrink_armed, g_s.shrink_until))
      cap = cap < 6 ? cap : 6;
    else
      g_s.shrink_armed = 0;
  } else {
    if (!g_p.adaptive_logged) {
      g_p.adaptive_logged = 1;
      psx_log(PSX_LOG_INFO,
              "zib: gap1 invent grace: adaptive \xC2\xA7"
              "28 split (healthy/advancing tip waits a few ms; "
              "stale tip invents now; ZIB_RB_GAP1_GRACE_MS forces a flat cap)\n");
    }
    const uint32_t ema = g_s.tip_ema ? g_s.tip_ema : 17;
    // The tip is healthy if it has advanced before, the lead is at least 1 and the last advance is
    // under one and a half average intervals old. With an average of 16 ms, 23 ms passes and 24 ms
    // does not.
    healthy = g_s.tip_advanced && lead >= 1 && 2 * uint32_t(since(t, g_s.tip_ms)) < 3 * ema;
    (healthy ? g_s.c.gap1_case_a : g_s.c.gap1_case_b)++;
    if (media_active())
      return healthy ? invent(m, "GAP1_PHASE", nullptr) : invent(m, "GAP1_LEGACY", &g_s.c.invent_gap1_legacy);
    cap = vosk_sched_gap1_grace_cap_ms(g_p.b.rtt_ms != nullptr, rtt_raw());
  }
  if (grace(m, cap, false) == kWait) {
    count_gap1_grace(m.wire);
    set_tag("gap1_grace");
    out(m, "gap1_grace");
    return 1;
  }
  if (rtt_raw() > 3) {
    // Ten expiries in a row with a raw RTT above 3 ms arm a one-second shrink. Only the flat-cap
    // branch above reads it, where it limits the cap to 6 ms.
    if (++g_s.expire_streak >= 10) {
      g_s.shrink_armed = 1;
      g_s.shrink_until = t + 1000;
      g_s.expire_streak = 0;
      psx_log(PSX_LOG_INFO,
              "zib: gap1 invent grace SHRINK %ums for %ums (stall expired into invent repeatedly; "
              "trusted RTT only)\n",
              6u, 1000u);
    }
  } else {
    g_s.expire_streak = 0;
  }
  return healthy ? invent(m, "GAP1_PHASE", nullptr) : invent(m, "GAP1_LEGACY", &g_s.c.invent_gap1_legacy);
}

// Step 4: the prediction cap. 1 when it froze the admission.
int pcap(const Miss &m, int32_t cap) {
  const uint32_t tip = m.st->remote_wire, t = now();
  // The sum is 64-bit so that tip plus cap cannot wrap. With tip 100 and cap 4, wire 104 passes
  // and 105 freezes; a negative cap counts as 0.
  if (!(uint64_t(tip) + uint32_t(cap > 0 ? cap : 0) < m.wire)) return 0;
  g_s.c.pcap_stalls++;
  g_s.freeze_seen = 1;
  g_s.freeze_last_ms = t;
  if (!g_s.frozen) {
    g_s.c.pcap_enters++;
    g_s.frozen = 1;
    psx_log(PSX_LOG_INFO, "zib: pcap FREEZE enter wire=%u remote=%u P=%d gap=%u D=%d\n", m.wire, tip, cap, m.wire - tip,
            delay());
    // In zero-delay consumption the delay is no cushion (a tick plays the
    // sample of its own tick whatever D is), and a change would move the
    // wire tick of ticks a seat that commits it late has already run.
    if (env().adapt_delay && session() && local_is_seat0() && !media_active() && vosk_sched_real_delay_enabled()) {
      // Freezes are counted in a window of 5 seconds. The third one asks for one more tick of
      // delay, if the last bump is at least 10 seconds old and D is at most 15, so the request
      // never exceeds 16.
      if (!g_s.freeze_window_open || since(t, g_s.freeze_window_ms) > 5000) {
        g_s.freeze_window_open = 1;
        g_s.freeze_window_ms = t;
        g_s.freeze_window_n = 1;
      } else {
        g_s.freeze_window_n++;
      }
      const int32_t d = delay();
      if (g_s.freeze_window_n >= 3 && (!g_s.bump_seen || since(t, g_s.bump_ms) >= 10000) && d <= 15) {
        // The window and bump time change only when the request is accepted, so a refused one can
        // be tried again at the next freeze entry.
        if (vosk_session_request_delay_change(session(), uint8_t(d + 1))) {
          g_s.freeze_window_ms = t;
          g_s.freeze_window_n = 0;
          g_s.bump_seen = 1;
          g_s.bump_ms = t;
          psx_log(PSX_LOG_WARN, "zib: adaptive delay bump %d \xE2\x86\x92 %d (pcap freezes in window; P stays %d)\n", d,
                  d + 1, prediction());
        }
      }
    }
  }
  stats_line_when_due();
  set_tag("pcap_freeze");
  out(m, "pcap_freeze");
  return 1;
}

}  // namespace

}  // namespace vosk_sched

using namespace vosk_sched;

// Returns 1 to hold the tick and 0 to run it on an invented input. The checks go from absolute to
// tunable: no-invent states, boot, prediction cap and cushion rebuild come first, and only then
// the waits that end in an invention.
extern "C" int vosk_sched_on_remote_miss(int32_t seat, uint32_t tick, uint32_t wire, const VoskSessionStats *stats,
                                         int32_t prediction_cap, const char **text) {
  if (text) *text = nullptr;
  if (!stats) return 1;
  const Miss m{seat, tick, wire, stats, text};
  const uint32_t t = now(), tip = stats->remote_wire;
  const int32_t lead = stats->remote_lead, d = delay();
  if (!g_s.need_seen || g_s.need_wire != wire) {
    g_s.need_seen = 1;
    g_s.need_wire = wire;
    g_s.c.miss_at_need++;
    g_s.arr.misses++;
    g_s.miss_pending = 1;
    g_s.miss_start = t;
  }
  if (no_invent(tick)) {
    const char *tag = nullptr;
    if (g_p.b.lockstep_stall_tag) tag = g_p.b.lockstep_stall_tag(g_p.b.gate_ctx);
    else tag = media_active() ? "media" : gate(g_p.b.desync_hold) ? "desync_hold" : nullptr;
    return stall(m, tag && *tag ? tag : "lockstep_no_invent");
  }
  // Nothing is invented until the tip is past the larger of D and 2. With D=4 the tip must reach
  // 5.
  const uint32_t boot = uint32_t(has_delay() && d > 2 ? d : 2);
  if (boot >= tip) {
    set_tag("boot_tip_wait");
    out(m, "boot_tip_wait");
    if (!g_s.boot_logged) {
      g_s.boot_logged = 1;
      psx_log(PSX_LOG_INFO,
              "zib: boot tip wait sim=%u wire=%u remote_tip=%u D=%d (no invent until peer past "
              "delay-prefix \xE2\x80\x94 rematch dig asymmetry)\n",
              tick, wire, tip, d);
    }
    return 1;
  }
  if (pcap(m, prediction_cap)) return 1;
  if (g_s.rebuild && !episode_active()) {
    if (g_s.absurd_armed && !ahead(g_s.absurd_armed, g_s.absurd_until)) g_s.absurd_armed = 0;
    // During a rebuild a miss stalls, except while the catch-up deadline is armed and the lead is
    // above this bound. With D=4 and P=4 the bound is 8, so a lead of 9 goes on to the rules
    // below.
    const int32_t k = vosk_sched_cushion_invent_lead(d, has_prediction() ? prediction() : 0);
    if (!(g_s.absurd_armed && lead > k)) return stall(m, "cushion_rebuild");
  }
  if (!g_p.gap1_logged) {
    g_p.gap1_logged = 1;
    psx_log(PSX_LOG_INFO, "zib: gap1 invent %s (short grace then invent while remote_lead healthy%s)\n",
            env().gap1_invent ? "ON" : "OFF", env().gap1_invent ? "" : "; ZIB_RB_GAP1_INVENT=0");
  }
  // This clock starts at the first miss to get past the checks above, so time spent only in boot,
  // freeze or rebuild stalls does not count towards the stale limits.
  if (!g_s.clock_seen || g_s.clock_wire != wire) {
    g_s.clock_seen = 1;
    g_s.clock_wire = wire;
    g_s.clock_start = t;
  }
  const uint32_t gap = tip < wire ? wire - tip : 0;
  const uint32_t waited = uint32_t(since(t, g_s.clock_start));
  if (!env().gap1_invent && lead > 0) {
    if (waited >= vosk_sched_tip_stale_ms(rtt_eff())) return invent(m, "TIP_STALE", &g_s.c.invent_tip_stale);
    if (!g_s.cushion_w_seen || g_s.cushion_wire != wire) {
      g_s.cushion_w_seen = 1;
      g_s.cushion_wire = wire;
      g_s.c.cushion_wait++;
      if (gap == 1) count_gap1_grace(wire);
    }
    return stall(m, "tip_stale_wait");
  }
  if (env().gap1_invent && gap == 1) return gap_one(m);
  // Two or more ticks past the tip, the wait is the raw RTT but at least 40 ms. stall() is not
  // needed here, since the tip is behind the wire tick and there can be no hole.
  if (gap >= 2 && waited < vosk_sched_depth_stale_ms(rtt_raw())) {
    set_tag("depth_stale_wait");
    out(m, "depth_stale_wait");
    return 1;
  }
  // Also reached with gap 0, when the tip has passed the tick but its input is missing; stall()
  // then reports the hole. Expiries here do count towards switching grace off.
  if (grace(m, 12, true) == kWait) return stall(m, "runway_grace");
  return invent(m, "RUNWAY_EMPTY", &g_s.c.invent_runway_empty);
}
