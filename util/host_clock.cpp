#include "util/host_clock.h"

#include <cerrno>
#include <ctime>

namespace {

void sleep_ts(struct timespec req) {
  while (nanosleep(&req, &req) != 0 && errno == EINTR) {
  }
}
}  // namespace

extern "C" uint64_t psx_host_mono_ms(void) {
  struct timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return (uint64_t)time(nullptr) * 1000u;
  return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}

extern "C" void psx_host_sleep_ms(uint32_t ms) {
  if (ms == 0) return;
  if (ms > 1000000u) ms = 1000000u;
  sleep_ts({(time_t)(ms / 1000u), (long)(ms % 1000u) * 1000000L});
}

extern "C" void psx_host_sleep_micros(uint32_t us) {
  if (us == 0) return;
  sleep_ts({(time_t)(us / 1000000u), (long)(us % 1000000u) * 1000L});
}

extern "C" uint64_t psx_host_perf_counter(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000000000u + (uint64_t)ts.tv_nsec;
}

extern "C" uint64_t psx_host_perf_frequency(void) {
  return 1000000000u;
}

extern "C" void frame_pacer_wait(uint64_t *deadline, double period_ms) {
  if (!deadline) return;
  const uint64_t f = psx_host_perf_frequency();
  const uint64_t period = (uint64_t)(period_ms / 1000.0 * (double)f);
  const uint64_t now = psx_host_perf_counter();
  if (*deadline == 0 || now >= *deadline + 12 * period) {
    *deadline = now + period;
    return;
  }
  if (now >= *deadline) {
    *deadline += period;
    return;
  }
  for (;;) {
    const uint64_t c = psx_host_perf_counter();
    if (c >= *deadline) break;
    uint64_t left = *deadline - c;
    if (left > period) left = period;
    const uint64_t ms = f ? left * 1000u / f : 0;
    if (ms > 1)
      psx_host_sleep_ms((uint32_t)(ms - 1));
    else
      while (psx_host_perf_counter() < *deadline) {
      }
  }
  *deadline += period;
}

extern "C" uint32_t frame_pacing_sleep_ms(uint64_t now, uint64_t deadline, uint64_t ticks_per_second, uint64_t max_ticks) {
  if (now >= deadline || ticks_per_second == 0) return 0;
  uint64_t left = deadline - now;
  if (left > max_ticks) left = max_ticks;
  const uint64_t ms = left * 1000u / ticks_per_second;
  return ms > 1 ? (uint32_t)(ms - 1) : 0;
}
