/* The FPS readout: once a second of host time the game's frame rate and its
   ratio to the video standard's rate go to the window title, the on-screen
   status line and standard error. Switched on by PSX_FPS_TELEMETRY and
   toggled by the DisplayPerf hotkey; switching it off puts the title back.
   Main thread only. */
#ifndef MORV_FRONTEND_FPS_READOUT_H
#define MORV_FRONTEND_FPS_READOUT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Whether the readout is on (the environment is read on first use). */
int fps_telemetry_enabled(void);
void fps_telemetry_toggle(void);
/* One VBlank at counter value `now` (`freq` ticks a second) with `frame`
   frames run. 1 when a reading was made this VBlank. */
int fps_telemetry_tick(uint64_t now, uint64_t freq, uint64_t frame, int pal);
/* The texts of a reading: "<base>  [Game F fps Rx]" and "Game F FPS  Rx". */
void fps_readout_format(double fps, double ratio, const char *base, char *title, size_t title_size, char *status,
                        size_t status_size);
/* Every boot: the measurement and the saved title start again. */
void fps_telemetry_reset(void);

#ifdef __cplusplus
}
#endif

#endif
