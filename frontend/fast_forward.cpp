/*
 * Decides for each frame whether it runs fast, how long it waits and whether it is shown. The step
 * function combines the hold with the latch, advances the skip counter and sets the flag that the
 * query returns. Other fast modes raise the same flag through the note function; as every step
 * overwrites it, a note has to follow that frame's step to be seen.
 */
#include "frontend/fast_forward.h"

#include <cstdio>

#include "config/host_options.h"
#include "frontend/host_osd.h"
#include "util/psx_log.h"

extern "C" {
int g_manual_turbo_latched = 0;
}

namespace {

int s_turbo_skip;
bool s_presentation_fast_forward;
bool s_pad_toggle_was_down;
bool s_held_was;

/* How long the mark outlasts the last fast frame. */
constexpr int kMarkMs = 400;

void show_speed(int m, const char *suffix, int duration_ms = 900) {
  char text[64];
  if (m == FAST_FORWARD_MAX)
    std::snprintf(text, sizeof text, "Fast forward: max%s", suffix);
  else
    std::snprintf(text, sizeof text, "Fast forward: %dx%s", m, suffix);
  host_osd_push(text, duration_ms);
}

}  // namespace

extern "C" {

int manual_fast_forward_multiplier(void) {
  return psx_host_options()->fast_forward_speed;
}

void fast_forward_toggle_flip(void) {
  g_manual_turbo_latched = !g_manual_turbo_latched;
  psx_log(PSX_LOG_INFO, "morvathen: fast forward %s\n", g_manual_turbo_latched ? "locked" : "unlocked");
  if (g_manual_turbo_latched)
    show_speed(manual_fast_forward_multiplier(), " (locked)");
  else
    host_osd_push("Fast forward: off", 900);
}

int fast_forward_pad_toggle(int down) {
  // Only the change from up to down counts, so a button kept down flips the latch once.
  const bool press = down && !s_pad_toggle_was_down;
  s_pad_toggle_was_down = down != 0;
  if (press) fast_forward_toggle_flip();
  return press ? 1 : 0;
}

int fast_forward_held(int keys_down, int window_focused, int pad_down) {
  return (keys_down && window_focused) || pad_down ? 1 : 0;
}

int fast_forward_step(int held, int m, double period_ms, double *wait_ms, int *present) {
  *wait_ms = 0;
  *present = 1;
  if (held != 0 && !s_held_was) psx_log(PSX_LOG_INFO, "morvathen: fast forward held\n");
  if (held == 0 && s_held_was) psx_log(PSX_LOG_INFO, "morvathen: fast forward released\n");
  s_held_was = held != 0;
  s_presentation_fast_forward = held || g_manual_turbo_latched;
  if (!s_presentation_fast_forward) {
    s_turbo_skip = 0;
    return 0;
  }
  // FAST_FORWARD_MAX is negative and needs its own test; 4x shows every second frame, 5x every
  // fourth.
  const int divisor = m == FAST_FORWARD_MAX || m > 4 ? 4 : 2;
  /* The mark stays on screen for as long as fast forward runs. */
  show_speed(m, g_manual_turbo_latched ? " (locked)" : "", kMarkMs);
  // At 4x a 20 ms period gives a 5 ms wait; with max, or without a period, the wait stays 0.
  if (m != FAST_FORWARD_MAX && period_ms > 0) *wait_ms = period_ms / m;
  // The counter moves before it is tested, so from 0 with divisor 2 the first fast frame is
  // skipped and the second shown.
  s_turbo_skip = (s_turbo_skip + 1) % divisor;
  *present = s_turbo_skip == 0;
  return 1;
}

void fast_forward_note_fast_frame(void) { s_presentation_fast_forward = true; }

int psx_presentation_fast_forward(void) { return s_presentation_fast_forward ? 1 : 0; }

// The edge states stay as well as the latch, so a button held across the reset is not taken for a
// new press.
void fast_forward_reset(void) {
  s_turbo_skip = 0;
  s_presentation_fast_forward = false;
}

}  // extern "C"
