/* The per-VBlank audio decision: play, muted (while a movie is skipped, and
   8 VBlanks after the last skipping frame) or sink (loading accelerated with
   the turbo audio sink on: the machine's sound is drained and discarded).
   A mute starts with a 1,764-frame (40 ms) fade-out of what is waiting;
   leaving a mute or the sink fades the sound back in over 1,764 frames.
   Main thread only. */
#ifndef MORV_FRONTEND_AUDIO_GATE_H
#define MORV_FRONTEND_AUDIO_GATE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { AUDIO_GATE_PLAY = 0, AUDIO_GATE_MUTED = 1, AUDIO_GATE_SINK = 2 };
#define AUDIO_GATE_FADE_FRAMES 1764
#define AUDIO_GATE_HANGOVER 8

extern int g_turbo_audio_sink_active;
extern uint64_t g_turbo_audio_sink_frames; /* frames drained and discarded */

/* One VBlank: `mute` this frame skips a movie, `turbo` loading runs
   accelerated. Returns the gate until the next VBlank; `*fade_out` is 1 when
   this VBlank starts a mute (the caller fades out the frames waiting). */
int audio_gate_update(int mute, int turbo, int *fade_out);
int audio_gate_current(void);
/* Fade-in frames still to apply (0 to 1,764). */
int audio_gate_fade_in_left(void);
/* Applies the pending fade-in to `n` interleaved stereo frames: frame j of
   the block gets the gain 1 - (L - j) / 1,764 with L the frames pending. */
void audio_gate_fade_in(int16_t *frames, int n);
/* The fade-out of a mute over up to 1,764 frames: from the level the
   pending fade-in had reached down to silence; cancels the fade-in. */
void audio_gate_fade_out(int16_t *frames, int n);
/* Every boot: playing, nothing pending. */
void audio_gate_reset(void);

#ifdef __cplusplus
}
#endif

#endif
