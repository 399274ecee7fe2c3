/*
 * Imitates a poor link on the receiving side by delaying, jittering and dropping datagrams as
 * environment variables ask. The caller offers each datagram to vosk_netsim_hold: 1 means the
 * simulator took it, whether kept or dropped, and 0 means the caller delivers it itself.
 * vosk_netsim_due later hands back kept datagrams, one per call. Two tick windows act on input
 * datagrams by the ticks inside them, one holding and one dropping. With nothing configured
 * vosk_netsim_create returns null, which the other calls accept. Nothing here locks, so calls on
 * one simulator must not overlap.
 */
#include "net/vosk_netsim.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/env_variables.h"
#include "config/settings_table.h"
#include "util/psx_log.h"

namespace {

constexpr uint64_t kReportMs = 10000;
constexpr uint32_t kDefaultSeed = 0x5EED1234u;

/* Decimal value of a variable; false when unset, unreadable or above 2^32 - 1. */
bool env_u32(const char *name, uint32_t *out) {
  const char *v = env_text::env_value(name);
  if (!v || !*v) return false;
  char *end = nullptr;
  // strtoull reports overflow through errno but never clears it, so an old error would reject a
  // good value.
  errno = 0;
  unsigned long long n = strtoull(v, &end, 10);
  // The minus test is needed because strtoull accepts a sign and wraps the result into the
  // unsigned range. Text after the digits is ignored: "50ms" reads as 50.
  if (end == v || errno != 0 || n > 0xFFFFFFFFull || *v == '-') return false;
  *out = (uint32_t)n;
  return true;
}

/* "FIRST-LAST" with FIRST <= LAST; false when unset or malformed. */
bool env_tick_range(const char *name, uint32_t *first, uint32_t *last) {
  const char *v = env_text::env_value(name);
  if (!v || !*v) return false;
  char *end = nullptr;
  errno = 0;
  const unsigned long long a = strtoull(v, &end, 10);
  // The first number must run right up to the dash and the second to the end of the text:
  // "120-180" gives 120 and 180, while "120-", "120 - 180" and "180-120" are refused.
  if (end == v || *end != '-' || errno != 0 || a > 0xFFFFFFFFull || *v == '-') return false;
  const char *second = end + 1;
  const unsigned long long b = strtoull(second, &end, 10);
  if (end == second || *end != '\0' || errno != 0 || b > 0xFFFFFFFFull || *second == '-' || b < a) return false;
  *first = (uint32_t)a;
  *last = (uint32_t)b;
  return true;
}

/* A tick window variable read with env_tick_range; a malformed one is
   said (`what` the ticks that then stay untouched). */
bool tick_window(const char *name, const char *what, uint32_t *first, uint32_t *last) {
  const char *v = env_text::env_value(name);
  if (env_tick_range(name, first, last)) return true;
  if (v && *v)
    psx_log(PSX_LOG_INFO, "vosk: %s=%s is not FIRST-LAST with FIRST <= LAST \xE2\x80\x94 no ticks %s\n", name, v, what);
  return false;
}

/* The oldest and newest ticks an input datagram carries; false for any
   other datagram. */
bool input_tick_span(const void *data, size_t length, uint32_t *oldest, uint32_t *newest) {
  const uint8_t *d = (const uint8_t *)data;
  if (length < 4) return false;
  // The simulator is not told which magic is in use, so it gives the decoder the datagram's own
  // first four bytes, read as little-endian.
  const uint32_t magic = (uint32_t)d[0] | (uint32_t)d[1] << 8 | (uint32_t)d[2] << 16 | (uint32_t)d[3] << 24;
  VoskMessage m;
  if (vosk_proto_decode(d, length, magic, &m) != 0 || m.type != VOSK_MSG_INPUT || m.input_count == 0) return false;
  *oldest = *newest = m.inputs[0].tick;
  // Looks at all inputs, so their order in the datagram does not matter.
  for (uint32_t i = 1; i < m.input_count; i++) {
    if (m.inputs[i].tick < *oldest) *oldest = m.inputs[i].tick;
    if (m.inputs[i].tick > *newest) *newest = m.inputs[i].tick;
  }
  return true;
}

VoskNetsimSlot *free_slot(VoskNetsim *sim) {
  for (VoskNetsimSlot &s : sim->slots)
    if (!s.used) return &s;
  return nullptr;
}

// Fills a free slot; vosk_netsim_hold has already bounded the length. `held` counts all datagrams
// ever taken and doubles as the arrival number that breaks ties between equal due times, while
// `queue` counts those waiting now.
void take(VoskNetsim *sim, VoskNetsimSlot *s, const void *data, size_t length, const VoskSockAddr *from,
          uint64_t due_ms) {
  memcpy(s->data, data, length);
  s->length = length;
  if (from)
    s->from = *from;
  else
    memset(&s->from, 0, sizeof s->from);
  s->due_ms = due_ms;
  s->arrival = sim->held++;
  s->used = 1;
  if (++sim->queue > sim->peak_queue) sim->peak_queue = sim->queue;
}

/* Ends the tick window: its held datagrams are due `now`. */
void deliver_held(VoskNetsim *sim, uint64_t now) {
  // All of them get the same due time, so they come out in order of arrival. The window is armed
  // only at creation, so it works once per simulator.
  for (VoskNetsimSlot &s : sim->slots)
    if (s.used && s.due_ms == VOSK_NETSIM_BY_TICK) s.due_ms = now;
  sim->hold_armed = 0;
}

/* Holds an input datagram of the tick window, or ends the window when one
   newer than it comes: 1 when the datagram was held. */
int hold_by_tick(VoskNetsim *sim, const void *data, size_t length, const VoskSockAddr *from) {
  uint32_t oldest = 0, tick = 0;
  // The newest tick decides. With a window of 100-110, a datagram of ticks 95-104 is held, one of
  // 90-99 passes on, and one of 104-111 ends the window.
  if (!input_tick_span(data, length, &oldest, &tick) || tick < sim->hold_first) return 0;
  if (tick <= sim->hold_last) {
    VoskNetsimSlot *s = free_slot(sim);
    if (!s) {
      /* Full: a held datagram gives way, as this newer one carries its
         inputs again (the receiver acknowledged none of the window). */
      for (VoskNetsimSlot &h : sim->slots)
        if (h.used && h.due_ms == VOSK_NETSIM_BY_TICK) s = &h;
      if (!s) return 0; /* the overflow path reports it */
      // Freed by hand because take looks for no slot itself and raises `queue` again; without the
      // decrement the count would drift upwards.
      s->used = 0;
      sim->queue--;
    }
    take(sim, s, data, length, from, VOSK_NETSIM_BY_TICK);
    // A copy for vosk_netsim_held_notice, so the caller can learn of the datagram while it stays
    // queued. A later one replaces a notice not yet fetched.
    sim->notice = *s;
    // Only a newer tick restarts the timer behind the valve in vosk_netsim_due. Repeats of the
    // same ticks must not, or a sender that keeps resending would put the release off forever.
    if (sim->hold_count++ == 0 || tick > sim->hold_newest) {
      sim->hold_newest = tick;
      sim->hold_grew_ms = vosk_os_monotonic_ms();
    }
    return 1;
  }
  // The newer datagram then takes the normal path; if it gets a slot, its due time is no earlier
  // and its arrival number higher, so the held ones come out first.
  deliver_held(sim, vosk_os_monotonic_ms());
  psx_log(PSX_LOG_INFO, "vosk: link simulator delivers the %u input datagrams held for ticks %u-%u (tick %u came)\n",
          (unsigned)sim->hold_count, (unsigned)sim->hold_first, (unsigned)sim->hold_last, (unsigned)tick);
  fflush(stderr);
  return 0;
}

/* Drops an input datagram that carries a tick of the drop window, or ends
   the window when one carrying only newer ticks comes: 1 when the datagram
   was dropped. */
int drop_by_tick(VoskNetsim *sim, const void *data, size_t length) {
  uint32_t oldest = 0, newest = 0;
  // Any overlap with the window counts, since a later datagram may repeat an earlier tick. With a
  // window of 100-110, ticks 105-115 are dropped, 90-99 pass, and 111-118 end the window.
  if (!input_tick_span(data, length, &oldest, &newest) || newest < sim->drop_first) return 0;
  if (oldest <= sim->drop_last) {
    sim->drop_count++;
    return 1;
  }
  sim->drop_armed = 0;
  psx_log(PSX_LOG_INFO, "vosk: link simulator dropped the %u input datagrams carrying ticks %u-%u (ticks %u-%u came)\n",
          (unsigned)sim->drop_count, (unsigned)sim->drop_first, (unsigned)sim->drop_last, (unsigned)oldest,
          (unsigned)newest);
  fflush(stderr);
  return 0;
}

// A 32-bit xorshift generator: the same seed gives the same sequence, and a state other than 0
// never becomes 0.
uint32_t next_random(VoskNetsim *sim) {
  uint32_t x = sim->random_state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  sim->random_state = x;
  return x;
}

void status_line(const VoskNetsim *sim) {
  psx_log(PSX_LOG_WARN,
          "vosk: *** LINK SIMULATOR ENGAGED *** +%ums recv delay, +/-%ums jitter, %u%% loss (this side only; peer "
          "adds its own). held=%llu dropped=%llu overflow=%llu queue=%u/%u\n",
          sim->latency_ms, sim->jitter_ms, sim->loss_pct, (unsigned long long)sim->held,
          (unsigned long long)sim->dropped, (unsigned long long)sim->overflow, (unsigned)sim->peak_queue,
          VOSK_NETSIM_SLOTS);
  fflush(stderr);
}

}  // namespace

extern "C" {

VoskNetsim *vosk_netsim_create(void) {
  uint32_t latency = 0, loss = 0, jitter = 0, seed = 0, hold_first = 0, hold_last = 0, drop_first = 0, drop_last = 0;
  if (!env_u32("VOSK_SIM_LATENCY_MS", &latency)) latency = 0;
  if (!env_u32("VOSK_SIM_LOSS_PCT", &loss)) loss = 0;
  const bool hold_armed = tick_window(env_key("VOSK_SIM_HOLD_TICKS"), "held", &hold_first, &hold_last);
  const bool drop_armed = tick_window(env_key("VOSK_SIM_DROP_TICKS"), "dropped", &drop_first, &drop_last);
  // Jitter or a seed alone does not engage the simulator.
  if (latency == 0 && loss == 0 && !hold_armed && !drop_armed) return nullptr;
  if (loss > VOSK_NETSIM_MAX_LOSS_PCT) {
    psx_log(PSX_LOG_INFO,
            "vosk: VOSK_SIM_LOSS_PCT=%u clamped to 90 — above that the handshakes never complete and the run "
            "measures nothing\n",
            loss);
    loss = VOSK_NETSIM_MAX_LOSS_PCT;
  }
  // Too high a latency turns the whole simulator off, including any loss and tick windows, whereas
  // too high a loss is merely clamped.
  if (latency > VOSK_NETSIM_MAX_LATENCY_MS) {
    psx_log(PSX_LOG_ERROR,
            "vosk: VOSK_SIM_LATENCY_MS=%u exceeds the %u ms ceiling — refusing to engage (a hold that long is "
            "indistinguishable from a hung link)\n",
            latency, VOSK_NETSIM_MAX_LATENCY_MS);
    fflush(stderr);
    return nullptr;
  }
  if (!env_u32("VOSK_SIM_JITTER_MS", &jitter)) jitter = 0;
  // Keeps the shortest delay at 0 or more: latency 40 with jitter 60 becomes 40 and 40, giving
  // delays of 0 to 80 ms.
  if (jitter > latency) {
    psx_log(PSX_LOG_INFO,
            "vosk: VOSK_SIM_JITTER_MS=%u clamped to the %u ms latency (a wider spread would need negative delay)\n",
            jitter, latency);
    jitter = latency;
  }
  // Seed 0 is replaced because xorshift would return 0 forever, and with any loss set each roll
  // would then be a drop.
  if (!env_u32("VOSK_SIM_SEED", &seed) || seed == 0) seed = kDefaultSeed;
  VoskNetsim *sim = (VoskNetsim *)calloc(1, sizeof(VoskNetsim));
  if (!sim) return nullptr;
  sim->latency_ms = latency;
  sim->jitter_ms = jitter;
  sim->loss_pct = loss;
  sim->random_state = seed;
  sim->hold_first = hold_first;
  sim->hold_last = hold_last;
  sim->hold_armed = hold_armed;
  sim->drop_first = drop_first;
  sim->drop_last = drop_last;
  sim->drop_armed = drop_armed;
  status_line(sim);
  if (hold_armed)
    psx_log(PSX_LOG_INFO, "vosk: link simulator holds the input datagrams of ticks %u-%u\n", hold_first, hold_last);
  if (drop_armed)
    psx_log(PSX_LOG_INFO, "vosk: link simulator drops the input datagrams carrying ticks %u-%u\n", drop_first, drop_last);
  sim->next_report = vosk_os_monotonic_ms() + kReportMs;
  return sim;
}

void vosk_netsim_destroy(VoskNetsim *sim) {
  if (!sim) return;
  psx_log(PSX_LOG_WARN, "vosk: link simulator released — held=%llu dropped=%llu overflow=%llu peak queue=%u\n",
          (unsigned long long)sim->held, (unsigned long long)sim->dropped, (unsigned long long)sim->overflow,
          (unsigned)sim->peak_queue);
  fflush(stderr);
  free(sim);
}

int vosk_netsim_hold(VoskNetsim *sim, const void *data, size_t length, const VoskSockAddr *from) {
  if (!sim || !data || length < 1 || length > VOSK_PROTO_MAX_DATAGRAM) return 0;
  // The drop window goes first and uses no random number. The loss roll comes before the hold
  // window, so a datagram lost by chance is not held.
  if (sim->drop_armed && drop_by_tick(sim, data, length)) {
    sim->dropped++;
    return 1;
  }
  // The remainder is 0 to 99, so a loss of 5 drops on 0 to 4.
  if (sim->loss_pct > 0 && next_random(sim) % 100u < sim->loss_pct) {
    sim->dropped++;
    return 1;
  }
  if (sim->hold_armed && hold_by_tick(sim, data, length, from)) return 1;
  if (VoskNetsimSlot *s = free_slot(sim)) {
    int64_t delay = sim->latency_ms;
    // With latency 50 and jitter 10 the remainder is 0 to 20, which gives 40 to 60 ms. The sum is
    // signed as the offset can be negative; jitter never exceeds latency, so the cast below sees
    // no negative delay.
    if (sim->jitter_ms > 0) delay += (int64_t)(next_random(sim) % (2u * sim->jitter_ms + 1u)) - sim->jitter_ms;
    take(sim, s, data, length, from, vosk_os_monotonic_ms() + (uint64_t)delay);
    return 1;
  }
  /* Logged on the first overflow and every 64th after: a saturated link
     would otherwise print one line per datagram. */
  if (sim->overflow++ % 64u == 0) {
    psx_log(PSX_LOG_INFO,
            "vosk: LINK SIMULATOR OVERFLOW — hold queue full at %u, delivering undelayed (total %llu). Timings in "
            "this run are NOT the configured ones.\n",
            VOSK_NETSIM_SLOTS, (unsigned long long)sim->overflow);
    fflush(stderr);
  }
  // The caller delivers this datagram at once, so it can overtake those still queued.
  return 0;
}

size_t vosk_netsim_due(VoskNetsim *sim, void *buf, size_t cap, VoskSockAddr *from) {
  if (!sim) return 0;
  const uint64_t now = vosk_os_monotonic_ms();
  // Without this release a receiver that cannot go on without the held inputs might never see a
  // newer tick to end the window. hold_count is tested because hold_grew_ms means nothing before
  // the first held datagram.
  if (sim->hold_armed && sim->hold_count && now - sim->hold_grew_ms >= VOSK_NETSIM_HOLD_VALVE_MS) {
    deliver_held(sim, now);
    psx_log(PSX_LOG_INFO,
            "vosk: link simulator delivers the %u input datagrams held for ticks %u-%u (no newer tick for %u ms: "
            "the receiver ran no further without them)\n",
            (unsigned)sim->hold_count, (unsigned)sim->hold_first, (unsigned)sim->hold_last, VOSK_NETSIM_HOLD_VALVE_MS);
    fflush(stderr);
  }
  VoskNetsimSlot *best = nullptr;
  // The earliest due time wins, not the earliest arrival, so jitter reorders: a datagram delayed
  // 60 ms is overtaken by one that came 5 ms later with a 40 ms delay.
  for (VoskNetsimSlot &s : sim->slots)
    if (s.used && s.due_ms <= now &&
        (!best || s.due_ms < best->due_ms || (s.due_ms == best->due_ms && s.arrival < best->arrival)))
      best = &s;
  if (!best) return 0;
  // Freed before the size check; otherwise a datagram too big for the buffer would be chosen again
  // on each call and block the rest. The 0 returned for it looks the same as nothing being due.
  best->used = 0;
  sim->queue--;
  size_t len = (size_t)best->length;
  if (!buf || len > cap) {
    psx_log(PSX_LOG_INFO,
            "vosk: link simulator dropping a %u-byte datagram into a %u-byte buffer — this is a caller bug, not "
            "simulated loss\n",
            (unsigned)len, (unsigned)cap);
    fflush(stderr);
    return 0;
  }
  memcpy(buf, best->data, len);
  if (from) *from = best->from;
  return len;
}

size_t vosk_netsim_held_notice(VoskNetsim *sim, void *buf, size_t cap, VoskSockAddr *from) {
  if (!sim || !sim->notice.used) return 0;
  // A notice is given once, even if the buffer proves too small. The datagram itself stays queued,
  // so the caller may meet it again through vosk_netsim_due.
  sim->notice.used = 0;
  const size_t len = (size_t)sim->notice.length;
  if (!buf || len > cap) return 0;
  memcpy(buf, sim->notice.data, len);
  if (from) *from = sim->notice.from;
  return len;
}

void vosk_netsim_heartbeat(VoskNetsim *sim) {
  if (!sim) return;
  uint64_t now = vosk_os_monotonic_ms();
  if (now < sim->next_report) return;
  status_line(sim);
  // Counted from this call, so a late heartbeat is not followed by a burst of catch-up reports.
  sim->next_report = now + kReportMs;
}

}  // extern "C"
