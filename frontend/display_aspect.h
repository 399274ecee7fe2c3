/* Display aspect: the ratio the presenter shows the picture at (4:3, a
   fixed wider ratio, or one that follows the window), the window size at
   start-up and where the picture lands in the logical presentation. */
#ifndef MORV_FRONTEND_DISPLAY_ASPECT_H
#define MORV_FRONTEND_DISPLAY_ASPECT_H

#include "frontend/sdl_host.h"

#ifdef __cplusplus
extern "C" {
#endif

extern int g_ws_adaptive_view;                     /* the aspect follows the window */
extern int g_ws_adaptive_max_num, g_ws_adaptive_max_den; /* 0:0: no upper limit */
extern int g_logical_w;                            /* width of the logical presentation */

/* Terms 1..99 and a ratio from 4:3 to 32:9 inclusive. */
int display_aspect_valid(unsigned num, unsigned den);
/* The aspect a w x h window asks for: 4:3 unless wider than 4:3; then the
   limit when one is set and reached, else w:h in lowest terms. 0 when the
   window has no size. */
int adaptive_display_aspect(int w, int h, int max_num, int max_den, int *num, int *den);
/* The window size at start-up: configured width (at least 640) or one made
   from the usable height; capped to the usable area when it is known. */
void startup_window_size(int configured_w, int have_usable, int usable_w, int usable_h, int num, int den, int *w,
                         int *h);
/* Where a picture of `frame_h` lines lands in the logical presentation
   (height k x 480): pillarboxed 4:3 centred in `logical_w`, or the whole
   width. */
HostRect present_destination(int logical_w, int k, int pillar, int frame_h);

/* The setters mods and the debug server use; 1 accepted, 0 rejected (with a
   line on standard error). */
int psx_mod_set_fixed_display_aspect(unsigned num, unsigned den);
int psx_mod_set_adaptive_display_aspect(unsigned max_num, unsigned max_den);
/* Mod activation, before the plug-ins run: the adaptive view off with a
   16:9 limit, so a plug-in's call decides it for the run. */
void display_aspect_mod_reset(void);
/* Every presented frame with the adaptive view on and a window: follows the
   window's shape. */
void refresh_adaptive_display_aspect(void);

#ifdef __cplusplus
}
#endif

#endif
