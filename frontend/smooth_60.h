/* 60 fps smoothing for 30 fps content: a picture shown on two VBlanks and
   then replaced gets, on the first VBlank of the new one, the 50/50 blend of
   the old and the new picture (A A B B -> A A (A+B)/2 B). Presentation only:
   the guest and its timing are untouched. Main thread only. */
#ifndef MORV_FRONTEND_SMOOTH_60_H
#define MORV_FRONTEND_SMOOTH_60_H

#include <stdint.h>

#ifdef __cplusplus
#include <vector>

struct Smooth60State {
  std::vector<uint32_t> prev; /* the last new picture, unblended */
  uint64_t hash;
  uint32_t width, height;
  uint8_t valid;
  uint8_t repeated; /* the last frame was identical to prev */
  uint8_t announced;
};
extern Smooth60State g_smooth_60_state;

extern "C" {
#endif

extern int g_smooth_60fps; /* smoothing on */

/* The mod-facing switch: smoothing on when `on` is nonzero; the new value. */
int psx_smooth_60fps_set(int on);
/* May rewrite the ARGB staging image in place; `eligible` is 0 for pictures
   that must be shown as they are (24-bit frames), which also restarts the
   detection. */
void smooth_60_present(uint32_t *pixels, uint32_t width, uint32_t height, int eligible);
/* Every boot: detection starts again (the storage is kept). */
void smooth_60_reset(void);

/* The 50/50 average of two ARGB pixels, opaque. */
static inline uint32_t smooth_60_average(uint32_t a, uint32_t b) {
  return (((a >> 1) & 0x7F7F7Fu) + ((b >> 1) & 0x7F7F7Fu)) | 0xFF000000u;
}

#ifdef __cplusplus
}
#endif

#endif
