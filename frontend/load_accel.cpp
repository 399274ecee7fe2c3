/*
 * Decides frame by frame whether loading runs accelerated, using a run of loading frames and a
 * release countdown, and paces the accelerated frames.
 */
#include "frontend/load_accel.h"

extern "C" {
int g_turbo_loads_enabled = 0;
int g_turbo_load_wall_multiplier = 0;
int g_turbo_load_release_frames = 6;
int g_turbo_audio_sink_enabled = 0;
int g_turbo_audio_sink_config_enabled = 0;
uint64_t g_turbo_loads_frames = 0;
}

namespace {

constexpr uint32_t kRunCap = 0x100000;
uint32_t s_load_run;
int s_release_run;
uint32_t s_turbo_present_skip;

}  // namespace

extern "C" {

int load_accel_step(int load, int blocked, int boot_turbo) {
  bool on = false;
  if (g_turbo_loads_enabled && !blocked) {
    if (load) {
      // Stops at the cap so a very long load cannot wrap the counter.
      if (s_load_run < kRunCap) s_load_run++;
      // Frames 1 to 3 of a load stay normal unless an earlier release is still counting down.
      on = s_load_run >= 4 || s_release_run > 0 || s_load_run >= kRunCap;
      if (on) s_release_run = g_turbo_load_release_frames;
    } else {
      s_load_run = 0;
      if (s_release_run > 0) {
        s_release_run--;
        on = true;
      }
    }
  } else {
    s_load_run = 0;
    s_release_run = 0;
  }
  return on || boot_turbo ? 1 : 0;
}

int load_accel_pace(double period_ms, double *wait_ms) {
  g_turbo_loads_frames++;
  *wait_ms = g_turbo_load_wall_multiplier > 1 && period_ms > 0 ? period_ms / g_turbo_load_wall_multiplier : 0;
  // After a reset, calls 1 to 29 are not presented and the 30th is.
  s_turbo_present_skip = (s_turbo_present_skip + 1) % 30;
  return s_turbo_present_skip == 0;
}

void load_accel_reset(void) {
  s_load_run = 0;
  s_release_run = 0;
  s_turbo_present_skip = 0;
}

}  // extern "C"
