/*
 * Keeps two baselines, the first tick and the last report, and prints once the interval since the
 * last report has passed. The interval is fixed by the first tick, so a different argument later
 * has no effect until a reset.
 */
#include "frontend/frame_report.h"

#include <cstdio>

#include "config/host_options.h"

namespace {

bool s_started;
int s_interval_ms;
uint64_t s_first_ms, s_last_ms, s_last_frame;

}  // namespace

extern "C" {

int frame_report_tick(uint64_t now_ms, uint64_t frame, int interval_ms) {
  if (!s_started) {
    s_started = true;
    s_interval_ms = interval_ms >= 0 ? interval_ms : psx_host_options()->frame_report_ms;
    s_first_ms = s_last_ms = now_ms;
    s_last_frame = frame;
    if (s_interval_ms > 0) std::printf("morvathen: frame report every %d ms\n", s_interval_ms);
  }
  // An interval of 0 turns reports off; a clock that went back is caught before the unsigned
  // subtraction can wrap.
  if (s_interval_ms <= 0 || now_ms < s_last_ms || now_ms - s_last_ms < uint64_t(s_interval_ms)) return 0;
  const double span = double(now_ms - s_last_ms) / 1000.0, total = double(now_ms - s_first_ms) / 1000.0;
  // 120 frames over 2000 ms give 60.0.
  const double fps = span > 0 ? double(frame - s_last_frame) / span : 0.0;
  const double avg = total > 0 ? double(frame) / total : 0.0;
  std::printf("morvathen: frames=%llu elapsed_ms=%llu fps=%.1f avg_fps=%.1f\n", (unsigned long long)frame,
              (unsigned long long)(now_ms - s_first_ms), fps, avg);
  std::fflush(stdout);
  s_last_ms = now_ms;
  s_last_frame = frame;
  return 1;
}

void frame_report_reset(void) {
  s_started = false;
  s_interval_ms = 0;
}

}  // extern "C"
