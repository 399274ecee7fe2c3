/*
 * Keeps four clock stamps per frame in a wrapping array and turns them into JSON, either as
 * statistics or as a frame-by-frame list. A frame opens with latency_ring_frame_begin, which makes
 * it the current one; later marks and the input restamp go to that frame until the next begin.
 * Both reports walk back from the head, skip slots that no longer hold the wanted frame, and
 * convert ticks to microseconds with the current clock frequency.
 */
#include "overlays/latency_ring.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// A zero stamp means the stage was not reached. The frame number tells which use of the slot the
// stamps belong to.
struct Slot {
  u64 input, paced, swap_begin, swap_end, frame;
};

Slot s_slots[LATENCY_RING_FRAMES];
u64 s_head;
char s_backend[16] = "?";
int s_present_mode = 1;
// Scratch space for one statistic at a time; stats sorts it in place.
double s_samples[LATENCY_RING_FRAMES];

u64 monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (u64)ts.tv_sec * 1000000000ull + (u64)ts.tv_nsec;
}
u64 (*s_now)(void) = monotonic_ns;
u64 s_freq = 1000000000ull;

double us(u64 ticks) {
  const u64 f = s_freq ? s_freq : 1000000ull;
  return (double)ticks * 1000000.0 / (double)f;
}

// A slot counts while it still carries the wanted number. The test against s_head keeps a zeroed
// slot from passing as frame 0 before a frame has begun.
bool valid(u64 frame) {
  return s_slots[frame % LATENCY_RING_FRAMES].frame == frame && frame < s_head;
}

struct Bounded {
  char *buf;
  size_t size, len = 0;
  void put(int w) {
    if (w > 0) len += (size_t)w < size - len ? (size_t)w : size - len - 1;
  }
};

void stats(Bounded &b, const char *name, int n) {
  std::sort(s_samples, s_samples + n);
  double sum = 0;
  for (int i = 0; i < n; i++) sum += s_samples[i];
  const double mean = n ? sum / n : 0.0, mn = n ? s_samples[0] : 0.0, mx = n ? s_samples[n - 1] : 0.0;
  // The factors are below 1, so the index stays under n: 20 samples take p50 from index 10 and p95
  // from index 19. Without samples each figure is 0.
  const double p50 = n ? s_samples[(int)(0.5 * n)] : 0.0, p95 = n ? s_samples[(int)(0.95 * n)] : 0.0;
  b.put(std::snprintf(b.buf + b.len, b.size - b.len,
                      "\"%s\":{\"mean_us\":%.1f,\"min_us\":%.1f,\"max_us\":%.1f,\"p50_us\":%.1f,\"p95_us\":%.1f,\"n\":%d}",
                      name, mean, mn, mx, p50, p95, n));
}

}  // namespace

extern "C" {

u64 latency_ring_frame_begin(void) {
  Slot &s = s_slots[s_head % LATENCY_RING_FRAMES];
  // The slot may hold a frame from 4096 frames ago, whose stamps must not show up in this one.
  s.paced = s.swap_begin = s.swap_end = 0;
  s.frame = s_head;
  s.input = s_now();
  s_head++;
  return s.input;
}

void latency_ring_mark(int stage) {
  if (!s_head || stage < 1 || stage > 3) return;
  Slot &s = s_slots[(s_head - 1) % LATENCY_RING_FRAMES];
  (stage == 1 ? s.paced : stage == 2 ? s.swap_begin : s.swap_end) = s_now();
}

void latency_ring_restamp_input(void) {
  if (s_head) s_slots[(s_head - 1) % LATENCY_RING_FRAMES].input = s_now();
}

void latency_ring_set_backend(const char *name) {
  if (name) std::snprintf(s_backend, sizeof s_backend, "%.15s", name);
}

void latency_ring_set_present_mode(int mode) {
  s_present_mode = mode;
}

void latency_ring_reset(void) {
  std::memset(s_slots, 0, sizeof s_slots);
  s_head = 0;
  std::snprintf(s_backend, sizeof s_backend, "?");
  s_present_mode = 1;
}

// The clock and its frequency change together, and a null clock restores both defaults. Stamps
// already stored are not converted.
void latency_ring_set_clock(u64 (*now)(void), u64 frequency) {
  s_now = now ? now : monotonic_ns;
  s_freq = now ? frequency : 1000000000ull;
}

size_t latency_ring_summary_json(char *buf, size_t size, int window) {
  if (!buf || !size) return 0;
  if (window < 1) window = 240;
  const u64 n = std::min<u64>(s_head, (u64)window), first = s_head - n;
  Bounded b{buf, size};
  b.put(std::snprintf(buf, size, "{\"backend\":\"%s\",\"present_mode\":%d,\"frames\":%llu,", s_backend, s_present_mode,
                      (unsigned long long)s_head));
  for (int which = 0; which < 4; which++) {
    int count = 0;
    // A window wider than the ring is harmless: overwritten frames fail valid, and the count limit
    // protects s_samples.
    for (u64 i = first; i < s_head && count < (int)LATENCY_RING_FRAMES; i++) {
      if (!valid(i)) continue;
      const Slot &s = s_slots[i % LATENCY_RING_FRAMES];
      u64 a = 0, z = 0;
      if (which == 0) {
        // The period needs the previous frame's input, which may lie just before the window; frame
        // 0 has none.
        if (i == 0 || !valid(i - 1)) continue;
        a = s_slots[(i - 1) % LATENCY_RING_FRAMES].input;
        z = s.input;
      } else {
        a = which == 3 ? s.input : which == 1 ? s.input : s.swap_begin;
        z = which == 1 ? s.swap_begin : which == 2 ? s.swap_end : s.paced;
      }
      // Drops a pair with an unreached stage, and one whose end precedes its start, which would
      // wrap in the unsigned subtraction.
      if (!a || !z || z < a) continue;
      s_samples[count++] = us(z - a);
    }
    if (which) b.put(std::snprintf(buf + b.len, size - b.len, ","));
    stats(b, which == 0 ? "frame_period" : which == 1 ? "input_to_swap" : which == 2 ? "swap_block" : "input_to_paced",
          count);
  }
  b.put(std::snprintf(buf + b.len, size - b.len, "}"));
  return b.len;
}

size_t latency_ring_dump_json(char *buf, size_t size, int count) {
  if (!buf || !size) return 0;
  if (count < 1) count = 120;
  const u64 n = std::min<u64>(s_head, (u64)count), first = s_head - n;
  Bounded b{buf, size};
  b.put(std::snprintf(buf, size, "["));
  bool any = false;
  u64 base = 0;
  for (u64 i = first; i < s_head; i++) {
    if (!valid(i)) continue;
    if (size - b.len < 128) break;
    const Slot &s = s_slots[i % LATENCY_RING_FRAMES];
    // Times are relative to the input of the first frame printed; an unreached stage prints as
    // -1.0.
    if (!any) base = s.input;
    // A stamp may precede the base: the first frame's input is restamped after its pacing.
    auto rel = [&](u64 t) { return !t ? -1.0 : t >= base ? us(t - base) : -us(base - t); };
    b.put(std::snprintf(buf + b.len, size - b.len,
                        "%s{\"f\":%llu,\"input\":%.1f,\"paced\":%.1f,\"swap_begin\":%.1f,\"swap_end\":%.1f}",
                        any ? "," : "", (unsigned long long)i, rel(s.input), rel(s.paced), rel(s.swap_begin),
                        rel(s.swap_end)));
    any = true;
  }
  b.put(std::snprintf(buf + b.len, size - b.len, "]"));
  return b.len;
}

}  // extern "C"
