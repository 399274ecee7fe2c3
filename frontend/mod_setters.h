/* The presentation, pacing and device choices mods make through plain
   functions that separately built mod code can call, and the debug
   accessors beside them. Each setter checks its arguments (unsigned
   comparisons: a negative rate is rejected like a large one): a rejected
   value changes nothing, logs to standard error and returns 0; an accepted
   one stores its globals and returns 1. Main thread only. */
#ifndef MORV_FRONTEND_MOD_SETTERS_H
#define MORV_FRONTEND_MOD_SETTERS_H

#include <stdint.h>

#include "frontend/controller_policy.h"

#ifdef __cplusplus
#include <string>
extern std::string g_game_config_path; /* the active "game.toml", empty when none */
extern "C" {
#endif

extern int g_frame_interpolation_fps;    /* 0: the display refresh */
extern int g_frame_interpolation_blend;  /* 0 crossfade, 1 motion-adaptive, 2 hold */
extern int g_frame_interpolation_source; /* 0 every VBlank, 1 frame flips */
extern int g_mod_controller_mode_override[3]; /* -1: none, else 1 or 2 */

/* 0 (uncapped) or 60 to 1000 guest VBlanks a second. */
int psx_mod_set_native_vblank_rate(unsigned fps);
/* Presentation-only blending at 0 (the display refresh) or 60 to 1000
   presents a second; needs the OpenGL renderer. */
int psx_mod_set_frame_interpolation(unsigned fps);
int psx_mod_set_frame_interpolation_blend(unsigned blend);
int psx_mod_set_frame_interpolation_source(unsigned source);
int psx_mod_set_auto_skip_fmv(int on);
/* player 0 to 2, mode 1 (analog) or 2 (digital). */
int psx_mod_set_controller_mode_override(unsigned player, unsigned mode);
int psx_mod_set_controller_presentation_policy(unsigned player, ControllerPolicyCallback policy,
                                               unsigned initial_mode, int config_capable);
/* Scanlines on or off; the strength is kept only within 0.0 to 1.0. */
void psx_video_set_scanlines(int on, double strength);
/* Whether scanlines are on; the strength when `strength` is given. */
int psx_video_get_scanlines(double *strength);
/* The resolution in force, for each pointer given: the internal-resolution
   request (PSX_INTERNAL_RESOLUTION's when set, else the configured one; in
   lines, -1 the display, 0 none), the reference line count, the factor asked
   for at boot, 1 when the window has more pixels than screen units, and the
   window's size in screen units and in pixels (0 without a window). */
void psx_video_resolution_info(int *internal_res, int *ref_lines, int *requested_scale, int *hidpi, int *win_w,
                               int *win_h, int *px_w, int *px_h);
/* Movie skipping as configured, for each pointer given; the path is the
   active "game.toml" or "(null)". */
void debug_get_fmv_config(int *enabled, uint32_t *table, uint32_t *movie_id, int *no_xa_hold,
                          const char **config_path);
/* Mod activation, before the plug-ins run: every mod choice of this module
   back to "not set". */
void mod_setters_reset(void);

#ifdef __cplusplus
}
#endif

#endif
