// Internal resolution, supersampling and texture filter at boot: the factor
// the renderer draws at, from PSX_INTERNAL_RESOLUTION or the [video] request
// (a line count, or -1 for the display's height) over the reference height,
// else the configured supersampling; applied with the configured filter once
// the machine's renderer exists and before the window opens.
#ifndef MORV_FRONTEND_STARTUP_SCALE_H
#define MORV_FRONTEND_STARTUP_SCALE_H

extern int g_video_requested_scale; /* the factor asked for at boot */
extern int g_video_scale_applies;   /* 1: the renderer draws at it (not pinned to 1x by netplay) */
extern int g_video_internal_res;    /* [video] request in lines, -1 display, 0 none */
extern int g_video_internal_res_env; /* PSX_INTERNAL_RESOLUTION's request, 0 none */
extern int g_video_ref_lines;       /* reference height, 240 */
extern int g_video_texfilter;       /* [video] texture_filtering: 0 nearest, 1 bilinear */

// Highest factor of a renderer (PSX_RENDERER_*): 32 for OpenGL, else 4.
int video_scale_max(int renderer);
// The factor for `request` lines over `ref_lines` (240 when 0 or less):
// 1 for a request of 1 or less or one the reference already covers, else
// the quotient rounded up, at most `max_factor`.
int video_scale_for_request(int request, int ref_lines, int max_factor);
// PSX_INTERNAL_RESOLUTION's lines (-1 display), 0 when unset or not
// understood (logged).
int video_internal_res_from_env(void);
// The boot's scale choice for the active renderer, `supersampling` the
// configured factor (used without a resolution request); sets the globals
// above and g_video_scale (what the renderer reports: a card renderer sizes
// its surfaces, and reports the factor, once its context exists), then hands
// the renderer g_video_texfilter.
void startup_apply_scale(int supersampling, bool netplay);

#endif
