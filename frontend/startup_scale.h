// Internal resolution, supersampling and texture filter at boot: the factor
// the renderer draws at, from PSX_INTERNAL_RESOLUTION or the [video] request
// (a line count, or -1 for the display's height) over the reference height,
// else the configured supersampling; applied with the configured filter once
// the machine's renderer exists and before the window opens.
#ifndef MORV_FRONTEND_STARTUP_SCALE_H
#define MORV_FRONTEND_STARTUP_SCALE_H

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
// configured factor (used without a resolution request); sets g_video's
// requested_scale, scale_applies, internal_res_env and scale (what the
// renderer reports: a card renderer sizes its surfaces, and reports the
// factor, once its context exists), then hands the renderer g_video.texfilter.
void startup_apply_scale(int supersampling, bool netplay);

#endif
