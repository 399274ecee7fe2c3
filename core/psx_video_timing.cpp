#include "core/psx_video_timing.h"

#include <cerrno>
#include <ctime>

#include "core/device_events.h"
#include "core/psx_cycles.h"

/* derived: the frame, line and HBlank lengths and the standard follow the
   GPU's display mode (the GPU sets them, also after its own restore).
   diagnostics: the generation. */
extern "C" {
PsxVideoTiming g_psx_video_timing = {PSX_NTSC_VBLANK_CYCLES, PSX_NTSC_LINES, PSX_NTSC_HBLANK_CYCLES, 0, 0};
}

namespace {

void sleep_ts(struct timespec req) {
  while (nanosleep(&req, &req) != 0 && errno == EINTR) {
  }
}
}  // namespace

extern "C" int psx_video_timing_set_pal(int pal) {
  const int want = pal ? 1 : 0;
  PsxVideoTiming &t = g_psx_video_timing;
  if (want == t.pal) return 0;
  t.pal = want;
  t.vblank_cycles = want ? PSX_PAL_VBLANK_CYCLES : PSX_NTSC_VBLANK_CYCLES;
  t.lines_per_frame = want ? PSX_PAL_LINES : PSX_NTSC_LINES;
  t.hblank_cycles = want ? PSX_PAL_HBLANK_CYCLES : PSX_NTSC_HBLANK_CYCLES;
  psx_devices_events_moved(); /* the VBlank and the counters clocked by lines */
  t.generation++;
  return 1;
}

extern "C" int psx_video_timing_is_pal(void) {
  return g_psx_video_timing.pal;
}
extern "C" u32 psx_video_timing_generation(void) {
  return g_psx_video_timing.generation;
}

extern "C" u64 psx_host_mono_ms(void) {
  struct timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return (u64)time(nullptr) * 1000u;
  return (u64)ts.tv_sec * 1000u + (u64)ts.tv_nsec / 1000000u;
}

extern "C" void psx_host_sleep_ms(u32 ms) {
  if (ms == 0) return;
  if (ms > 1000000u) ms = 1000000u;
  sleep_ts({(time_t)(ms / 1000u), (long)(ms % 1000u) * 1000000L});
}

extern "C" void psx_host_sleep_micros(u32 us) {
  if (us == 0) return;
  sleep_ts({(time_t)(us / 1000000u), (long)(us % 1000000u) * 1000L});
}

extern "C" u64 psx_host_perf_counter(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (u64)ts.tv_sec * 1000000000u + (u64)ts.tv_nsec;
}

extern "C" u64 psx_host_perf_frequency(void) {
  return 1000000000u;
}

extern "C" void frame_pacer_wait(u64 *deadline, double period_ms) {
  if (!deadline) return;
  const u64 f = psx_host_perf_frequency();
  const u64 period = (u64)(period_ms / 1000.0 * (double)f);
  const u64 now = psx_host_perf_counter();
  if (*deadline == 0 || now >= *deadline + 12 * period) {
    *deadline = now + period;
    return;
  }
  if (now >= *deadline) {
    *deadline += period;
    return;
  }
  for (;;) {
    const u64 c = psx_host_perf_counter();
    if (c >= *deadline) break;
    u64 left = *deadline - c;
    if (left > period) left = period;
    const u64 ms = f ? left * 1000u / f : 0;
    if (ms > 1)
      psx_host_sleep_ms((u32)(ms - 1));
    else
      while (psx_host_perf_counter() < *deadline) {
      }
  }
  *deadline += period;
}

extern "C" u32 frame_pacing_sleep_ms(u64 now, u64 deadline, u64 ticks_per_second, u64 max_ticks) {
  if (now >= deadline || ticks_per_second == 0) return 0;
  u64 left = deadline - now;
  if (left > max_ticks) left = max_ticks;
  const u64 ms = left * 1000u / ticks_per_second;
  return ms > 1 ? (u32)(ms - 1) : 0;
}
