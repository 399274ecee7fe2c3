/* Load acceleration: a mod's choice to run loading screens faster. Four
   consecutive loading frames start it, and it runs on for the release frames
   after loading ends; the BIOS boot skip also accelerates. Only host pacing
   changes: an accelerated frame waits 1/multiplier of the frame period
   (nothing when the multiplier is 0 or 1) and one frame in 30 is presented.
   Main thread only. */
#ifndef MORV_FRONTEND_LOAD_ACCEL_H
#define MORV_FRONTEND_LOAD_ACCEL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern int g_turbo_loads_enabled;
extern int g_turbo_load_wall_multiplier;      /* 0: uncapped */
extern int g_turbo_load_release_frames;       /* 6 */
extern int g_turbo_audio_sink_enabled;        /* the configured switch, or on when the multiplier is above 1 */
extern int g_turbo_audio_sink_config_enabled; /* game.toml [runtime] turbo_audio_sink */
extern uint64_t g_turbo_loads_frames;         /* accelerated frames */

/* One frame's decision: `load` a disc load of the started game, `blocked`
   netplay or a resimulated frame, `boot_turbo` the BIOS boot skip. Returns
   whether this frame is accelerated. */
int load_accel_step(int load, int blocked, int boot_turbo);
/* The pacing of an accelerated frame with period `period_ms`: `*wait_ms`
   (0: none); returns whether the frame is presented. Counts the frame. */
int load_accel_pace(double period_ms, double *wait_ms);
/* Every boot: the runs and the present counter start again. */
void load_accel_reset(void);

#ifdef __cplusplus
}
#endif

#endif
