/* The flash guard and then the two-frame blend as one chain over each
   finished ARGB8888 frame, changed in place: what the two give one after
   the other, with one history for both (the guard's last output is the
   blend's last input), so a frame the guard lets through is measured,
   kept and blended in one pass. Either filter can be off; a change of what
   is on starts both afresh. */
#ifndef MORV_LAUNCHER_FRAME_FILTERS_H
#define MORV_LAUNCHER_FRAME_FILTERS_H

#include <stddef.h>
#include <stdint.h>

#include "launcher/flash_guard.h"
#include "launcher/frame_blend.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PelmoraFrameFilters {
  PelmoraFlashGuard *guard; /* its limit, detection state and counters; its history is the chain's */
  PelmoraFrameBlend *blend; /* the blend while the guard is off */
  int32_t blend_on;
} PelmoraFrameFilters;

/* Both off; null when out of memory. */
PelmoraFrameFilters *pelmora_frame_filters_create(void);
void pelmora_frame_filters_destroy(PelmoraFrameFilters *f);
/* The guard's limit (0..255, 0 off) and the blend's switch. */
void pelmora_frame_filters_configure(PelmoraFrameFilters *f, int flash_limit, int blend_on);
/* The next frame starts afresh; the counters and allocations are kept. */
void pelmora_frame_filters_reset(PelmoraFrameFilters *f);
/* 1 when the frame was changed. */
int pelmora_frame_filters_apply(PelmoraFrameFilters *f, uint32_t *pixels, int width, int height, size_t pitch_bytes);

#ifdef __cplusplus
}
#endif

#endif
