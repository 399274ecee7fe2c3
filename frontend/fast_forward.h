/* Manual fast forward: held (the Turbo keys, the gamepad hold binding) or
   latched (TurboToggle). Only host pacing changes: an active frame waits
   1/m of the frame period (nothing with "max") and only every second
   (m up to 4) or fourth frame is presented. Main thread only. */
#ifndef MORV_FRONTEND_FAST_FORWARD_H
#define MORV_FRONTEND_FAST_FORWARD_H

#ifdef __cplusplus
extern "C" {
#endif

/* As PsxHostOptions::fast_forward_speed writes "max". */
#define FAST_FORWARD_MAX (-1)

extern int g_manual_turbo_latched;

/* The multiplier: PSX_FAST_FORWARD_SPEED's, 4 by default. */
int manual_fast_forward_multiplier(void);
/* Flips the latch and says so on screen. */
void fast_forward_toggle_flip(void);
/* Once a frame with the gamepad toggle binding's state: a press (up on the
   frame before) flips the latch. 1 when it flipped. */
int fast_forward_pad_toggle(int down);

/* Whether the Turbo hold applies this frame: the Turbo keys count only
   while the window has input focus (or no window exists), the gamepad hold
   binding always. */
int fast_forward_held(int keys_down, int window_focused, int pad_down);
/* One frame of manual fast forward with multiplier `m` and frame period
   `period_ms`; `held` is the Turbo keys or the gamepad binding. 1 when
   active: `*wait_ms` is then the pacing wait (0: none) and `*present`
   whether this frame is shown; 0 leaves normal pacing. */
int fast_forward_step(int held, int m, double period_ms, double *wait_ms, int *present);
/* Load acceleration or movie skipping runs this frame fast as well. */
void fast_forward_note_fast_frame(void);
/* Whether the last frame ran fast forward. */
int psx_presentation_fast_forward(void);
/* Every boot: the skip counter starts again (the latch is kept). */
void fast_forward_reset(void);

#ifdef __cplusplus
}
#endif

#endif
