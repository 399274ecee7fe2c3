/* The VBlank host routine: the machine's frame door. Once per emulated
   VBlank it follows the guest's video standard, handles window events and
   quit signals, and in a window samples the held keys into the pads (the
   guest reads them in the frame that follows), paces the frame with the
   wall-clock pacer and presents it. Headless frames release the pads and are
   neither paced nor presented. Nothing is allocated per frame. */
#ifndef MORV_FRONTEND_VBLANK_HOST_H
#define MORV_FRONTEND_VBLANK_HOST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A PsxHost frame callback (the user pointer is not used). */
void sdl_vblank_present(void *user);
/* g_low_latency_input: the pads are sampled again after the pacing wait; 1. */
extern int g_low_latency_input;

/* The window's events of this VBlank, then the pads sampled from them. */
void vblank_host_input(void);
/* The held keys into the pads (the self-check's replay and the debug
   server's override win). */
void vblank_host_sample_pads(void);
/* The machine's VBlank count (kept by core/frame_counter, restored with a state);
   the first VBlank after boot is frame 1. */
uint64_t vblank_host_frame_count(void);
/* After a loaded state: the pacer starts again. */
void vblank_host_resync(void);
/* Every boot: the pacer and the frame filters start again. */
void vblank_host_reset(void);

#ifdef __cplusplus
}
#endif

#endif
