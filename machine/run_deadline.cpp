/*
 * One deadline serves two checks: the run polls psx_deadline_passed, while a detached thread polls
 * the later, grace-extended time and calls the stuck callback if the run is still armed.
 */
#include "machine/run_deadline.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

double s_seconds;
Clock::time_point s_deadline;
std::atomic<bool> s_set{false};   /* a limit was armed this run */
std::atomic<bool> s_armed{false}; /* the watchdog may still act */

Clock::duration seconds(double s) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

void watch(Clock::time_point stuck_at, PsxDeadlineStuck stuck) {
  while (s_armed.load()) {
    if (Clock::now() >= stuck_at) {
      stuck();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

extern "C" int psx_deadline_parse_seconds(const char *text, double *out) {
  if (!text || !*text) return 0;
  char *end = nullptr;
  const double v = std::strtod(text, &end);
  // "10s" fails because text is left over, "inf" and "nan" fail the finite test.
  if (*end != 0 || !std::isfinite(v) || v <= 0) return 0;
  *out = v;
  return 1;
}

extern "C" void psx_deadline_arm(double limit, double grace, PsxDeadlineStuck stuck) {
  s_seconds = limit;
  s_deadline = Clock::now() + seconds(limit);
  // The plain variables are written before this store, so a thread that sees the flag set also
  // sees them.
  s_set.store(true);
  s_armed.store(true);
  // With limit 60 and grace 10 the callback is due at 70 seconds.
  if (stuck) std::thread(watch, s_deadline + seconds(grace), stuck).detach();
}

extern "C" int psx_deadline_passed(void) {
  return s_set.load() && Clock::now() >= s_deadline;
}

extern "C" double psx_deadline_seconds(void) {
  return s_set.load() ? s_seconds : 0.0;
}

extern "C" void psx_deadline_disarm(void) {
  s_armed.store(false);
}
