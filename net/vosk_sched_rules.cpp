// The scheduler's pure rules: RTT floor, grace budget, cushion bounds,
// mispredict debt, the auto-delay target and the hysteresis of delay changes.
#include <algorithm>

#include "net/vosk_sched.h"

extern "C" {

// A delay of 0 or less gives 17 ms. Otherwise it is a quarter of the delay at 17 ms a tick, with 8
// for D=1 and 24 from D=6; D=3 gives 51 / 4 = 12.
uint32_t vosk_sched_rtt_floor_ms(int32_t delay) {
  if (delay <= 0) return 17;
  const int32_t x = 17 * delay;
  if (x < 32) return 8;
  if (x >= 100) return 24;
  return uint32_t(x / 4);
}

uint32_t vosk_sched_gap1_grace_cap_ms(int has_rtt_gate, uint32_t rtt_ms) {
  return has_rtt_gate ? std::min(rtt_ms / 2 + 4, 20u) : 4u;
}

uint32_t vosk_sched_depth_stale_ms(uint32_t rtt_ms) {
  return std::max(rtt_ms, 40u);
}

// The RTT is limited to 100 before multiplying, which also rules out overflow. An RTT of 30 is
// raised to 150 and 60 gives 240.
uint32_t vosk_sched_tip_stale_ms(uint32_t effective_rtt_ms) {
  return std::clamp(4 * std::min(effective_rtt_ms, 100u), 150u, 400u);
}

uint32_t vosk_sched_grace_budget_ms(uint32_t cap_ms, uint32_t effective_rtt_ms, int32_t delay, uint32_t tick_ema_ms,
                                    int32_t floor_ms) {
  const uint32_t delay_ms = delay <= 0 ? 0 : uint32_t(delay) * (tick_ema_ms ? tick_ema_ms : 17u);
  uint32_t cap = 20;
  if (delay > 0) cap = delay_ms < 40 ? 20 : delay_ms < 162 ? delay_ms / 2 : 80;
  // The wish is one and a half RTT but at least the floor; the smallest of the three limits then
  // wins. With D=3 and a 17 ms tick the delay cap is 51 / 2 = 25, so a cap_ms of 12 decides.
  const uint32_t want = std::max(uint32_t(floor_ms > 0 ? floor_ms : 0), effective_rtt_ms + effective_rtt_ms / 2);
  return std::min({cap_ms, cap, want});
}

int32_t vosk_sched_cushion_upper(int has_delay, int32_t delay, int32_t prediction) {
  if (!has_delay) return prediction > 1 ? prediction : prediction == 1 ? 2 : 4;
  const int32_t p = prediction > 0 ? prediction : 4;
  const int32_t low = std::max(delay, 0);
  return std::max(delay + p, low + 2);
}

int32_t vosk_sched_cushion_achievable(int32_t delay, int32_t transit16) {
  // At a delay of one tick the peer's input of a tick arrives after its
  // start on any link: a lead of -1 is what the cushion reaches.
  const int32_t top = delay == 1 ? -1 : delay - 1;
  if (transit16 < 0) return top;
  // Rounds sixteenths to whole ticks. With D=6 and 24 sixteenths r is 2, so the result is 6 - 2 -
  // 1 = 3.
  const int32_t r = (transit16 + 8) / 16;
  return std::min(top, std::max(1, delay - r - 1));
}

int32_t vosk_sched_cushion_invent_lead(int32_t delay, int32_t prediction) {
  if (prediction == 1) return delay + 2;
  if (prediction <= 0) return delay + 4;
  return delay + prediction;
}

uint32_t vosk_sched_mispredict_debt_ms(uint32_t tick_ema_ms, int32_t delay, uint32_t age) {
  const uint32_t c = tick_ema_ms ? tick_ema_ms * 5 / 4 : 20;
  const uint32_t d = delay < 1 ? 2 : uint32_t(delay);
  // Ages up to the delay cost a flat amount, and each tick beyond adds a quarter of it. With a 16
  // ms tick, D=4 and age 6, that is 20 + 20 * 2 / 4 = 30 ms.
  return age > d ? c + c * (age - d) / 4 : c;
}

int32_t vosk_sched_auto_delay_target(int32_t delay, const VoskSchedArrivals *a, uint32_t tick_ema_ms,
                                     uint32_t relay_forced) {
  int32_t u = delay;
  if (a && a->ticks) {
    const uint32_t rate = uint32_t(1000ull * a->misses / a->ticks);
    const int32_t y16 = int32_t(16ll * a->lead_sum / int32_t(a->ticks));
    if (rate > 20 && a->late_count) {
      const uint32_t tick = tick_ema_ms ? tick_ema_ms : 17;
      const uint32_t mean = a->late_sum_ms / a->late_count;
      // Rounds mean lateness up to ticks and raises D by 1 or 2. A mean of 20 ms at 17 ms a tick
      // gives 2.
      const uint32_t up = (mean + tick - 1) / tick;
      u = delay + int32_t(std::clamp(up, 1u, 2u));
    } else if (rate == 0 && y16 > 47) {
      u = delay - 1;
    }
  }
  // The limits apply even without samples, so a delay below 5, or 6 on a forced relay, yields a
  // higher target.
  return std::max(std::min(u, 16), relay_forced ? 6 : 5);
}

int vosk_sched_auto_delay_window_due(uint32_t age_ms, uint32_t ticks) {
  return age_ms >= 5000 && ticks >= 120;
}

int vosk_sched_delay_hyst_step(VoskSchedDelayHyst *h, int32_t delay, int32_t target, uint32_t now_ms,
                               int32_t freeze_seen, uint32_t last_freeze_ms) {
  if (target == delay) {
    h->streak = 0;
    h->last_target = delay;
    return 0;
  }
  // Must be read before last_target is overwritten below, or every target would look like a
  // repeat.
  const bool same = target == h->last_target;
  const bool change_old = !h->changed || int32_t(now_ms - h->last_change_ms) > 30000;
  // Until a change has been accepted, a rise passes at once. Later rises need two equal targets in
  // a row and 30 seconds since the last change; a drop needs three, and no freeze within 30
  // seconds either.
  if (target > delay && !h->changed) {
    h->last_target = target;
    h->streak = same ? h->streak + 1 : 1;
    return 1;
  }
  h->streak = same ? h->streak + 1 : 1;
  h->last_target = target;
  if (target > delay) return h->streak >= 2 && change_old;
  const bool freeze_old = !freeze_seen || int32_t(now_ms - last_freeze_ms) > 30000;
  return h->streak >= 3 && change_old && freeze_old;
}

void vosk_sched_delay_hyst_accepted(VoskSchedDelayHyst *h, uint32_t now_ms) {
  h->streak = 0;
  h->changed = 1;
  h->last_change_ms = now_ms;
}

}  // extern "C"
