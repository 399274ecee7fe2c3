/* Frame blend (PSX_FRAME_BLEND starting with "1"): every presented frame is
   the 50/50 average of itself and the frame before, a trail filter for the
   software presenter. It stands aside while 60 fps smoothing is on. Main
   thread only. */
#ifndef MORV_FRONTEND_FRAME_TRAIL_H
#define MORV_FRONTEND_FRAME_TRAIL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FRAME_TRAIL_MAX_PIXELS 0x50000u

/* Blends the n ARGB pixels with the remembered frame in place and remembers
   them; a frame of another pixel count is shown as it is and starts a new
   trail; frames above FRAME_TRAIL_MAX_PIXELS are left alone. */
void frame_trail_apply(uint32_t *pixels, uint32_t n);
/* The switch is taken from the host options once; tests set it here. */
void frame_trail_set_enabled(int on);
/* Every boot: the trail starts again. */
void frame_trail_reset(void);

#ifdef __cplusplus
}
#endif

#endif
