/* Backdrop stretch of native-wide output, shared by the renderers: the
   settings the widescreen configuration and the debug server change, the
   verdict for a primitive drawn into a wide surface, and the figures of the
   last presented frame. Main thread only. */
#ifndef MORV_GPU_GPU_WS_BACKDROP_H
#define MORV_GPU_GPU_WS_BACKDROP_H

#include "core/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

extern int g_ws_bd_stretch_on;   /* stretching on (1 at start) */
extern int g_ws_bd_stretch_pct;  /* percent; 0 fits the frame to the wide width */
extern int g_ws_bd_phase_thresh; /* pixels a backdrop may reach past the frame (24) */
extern int g_ws_bd_phase_mode;   /* 1: the machinery's backdrop phase decides (1 at start) */

/* The last presented frame: stretched draws, primitives asked about, whether
   a wide surface was drawn into with its frame buffer x, width and margin,
   and the lowest and highest packet source the backdrop decision saw (0 and
   0 when none). */
extern int g_bdg_applied, g_bdg_prims, g_bdg_cur, g_bdg_base, g_bdg_w, g_bdg_off;
extern u32 g_bdg_src_lo, g_bdg_src_hi;

/* Stretch of the primitive being drawn into the wide surface `width` wide
   with `margin` per side for the frame buffer at VRAM x `base`, whose x lie
   within x_lo..x_hi: 1 with the factor and the centre of the 4:3 frame when
   it applies. A textured primitive stretches when it is backdrop, and only
   at its edges (a negative factor) when the verdict is an edge stretch; an
   untextured one exactly when flat-colour backdrops are switched on. */
int gpu_ws_backdrop_stretch(int width, int margin, int base, int textured, float x_lo, float x_hi, float *factor,
                            float *centre);

/* x stretched by `factor` about `centre`, unrounded: a positive factor
   scales every x about the centre; a negative one keeps the band of
   half-width `half` / |factor| about the centre and pushes what lies beyond
   it outward from the band's edge by |factor|. `half` is half the wide
   surface's width. The graphics cards' vertex programs do the same. */
float gpu_ws_stretch_x(float x, float factor, float centre, float half);

/* At each present: latches the frame's figures and the debug gate's
   counters, and starts the next frame's. */
void gpu_ws_backdrop_frame_snapshot(void);

#ifdef __cplusplus
}
#endif

#endif
