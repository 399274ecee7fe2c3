/* 24-bit (movie) frames as the CPU staging shows them: the first two staged
   frames of a movie are black, and the columns past the movie's uploaded
   width, or the configured trailing margin at the right edge, are blanked. */
#ifndef MORV_FRONTEND_DEPTH24_STAGE_H
#define MORV_FRONTEND_DEPTH24_STAGE_H

#include <stdint.h>

#include "gpu/gpu.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Every boot: no movie seen yet. */
void depth24_stage_reset(void);
/* After a state load: a movie the loaded display shows goes on without the
   black frames. */
void depth24_stage_after_load(void);
/* Once per present, with the display's colour depth. */
void depth24_stage_track(int depth24);
/* The display's `h` rows, `w` pixels each, into `pixels`. */
void depth24_stage_scanout(const GpuDisplayInfo *info, uint32_t *pixels, int w, int h);

#ifdef __cplusplus
}
#endif

#endif
