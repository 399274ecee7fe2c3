/*
 * Decides once per VBlank whether sound plays, is muted or is sunk, and applies the fades around
 * those changes. audio_gate_update keeps the gate and a count of pending fade-in frames in static
 * state; the fade functions use up or cancel that count, so they must be given the blocks in
 * playing order.
 */
#include "frontend/audio_gate.h"

#include "frontend/load_accel.h"

extern "C" {
int g_turbo_audio_sink_active = 0;
uint64_t g_turbo_audio_sink_frames = 0;
}

namespace {

constexpr float kFade = float(AUDIO_GATE_FADE_FRAMES);

int s_gate = AUDIO_GATE_PLAY;
bool s_muted;
int s_hangover;
bool s_sink_was_active;
int s_fadein_left;

void scale(int16_t *frame, float gain) {
  frame[0] = int16_t(float(frame[0]) * gain);
  frame[1] = int16_t(float(frame[1]) * gain);
}

}  // namespace

extern "C" {

int audio_gate_update(int mute, int turbo, int *fade_out) {
  *fade_out = 0;
  if (mute) {
    if (!s_muted) *fade_out = 1;
    s_muted = true;
    // Each muting frame reloads the hangover, so after the last one 8 more calls stay muted and
    // the ninth can play.
    s_hangover = AUDIO_GATE_HANGOVER;
    return s_gate = AUDIO_GATE_MUTED;
  }
  if (s_muted) {
    if (s_hangover > 0) {
      s_hangover--;
      return s_gate = AUDIO_GATE_MUTED;
    }
    s_muted = false;
    s_fadein_left = AUDIO_GATE_FADE_FRAMES;
  }
  if (turbo && g_turbo_audio_sink_enabled) {
    s_sink_was_active = true;
    g_turbo_audio_sink_active = 1;
    return s_gate = AUDIO_GATE_SINK;
  }
  g_turbo_audio_sink_active = 0;
  if (s_sink_was_active) {
    s_sink_was_active = false;
    s_fadein_left = AUDIO_GATE_FADE_FRAMES;
  }
  return s_gate = AUDIO_GATE_PLAY;
}

int audio_gate_current(void) { return s_gate; }

int audio_gate_fade_in_left(void) { return s_fadein_left; }

void audio_gate_fade_in(int16_t *frames, int n) {
  const int k = n < s_fadein_left ? n : s_fadein_left;
  // The count carries over between blocks: with 882 frames left, the next gain is 0.5.
  for (int j = 0; j < k; ++j) scale(frames + 2 * j, 1.0f - float(s_fadein_left - j) / kFade);
  s_fadein_left -= k > 0 ? k : 0;
}

void audio_gate_fade_out(int16_t *frames, int n) {
  // With 441 fade-in frames left the fade-out starts at 0.75, so a mute during a fade-in makes no
  // jump.
  const float g0 = 1.0f - float(s_fadein_left) / kFade;
  s_fadein_left = 0;
  if (n > AUDIO_GATE_FADE_FRAMES) n = AUDIO_GATE_FADE_FRAMES;
  for (int j = 0; j < n; ++j) scale(frames + 2 * j, g0 - float(j) * g0 / kFade);
}

void audio_gate_reset(void) {
  s_gate = AUDIO_GATE_PLAY;
  s_muted = s_sink_was_active = false;
  s_hangover = s_fadein_left = 0;
  g_turbo_audio_sink_active = 0;
}

}  // extern "C"
