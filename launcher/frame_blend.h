/* A two-frame temporal blend for a host to run on each finished ARGB8888
   frame before presenting it: each frame becomes the byte-wise average of
   itself and the frame before, which steadies content that alternates
   between frames. The holding variant blends with the stored frame and
   keeps it. Frames are changed in place, rows `pitch_bytes` apart; the
   history grows on the first frame of a size and is reused after. */
#ifndef MORV_LAUNCHER_FRAME_BLEND_H
#define MORV_LAUNCHER_FRAME_BLEND_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PelmoraFrameBlend {
  uint32_t *history; /* rows packed */
  size_t capacity;   /* pixels allocated */
  int32_t width, height;
  int32_t valid;
} PelmoraFrameBlend;

/* Null when out of memory. */
PelmoraFrameBlend *pelmora_frame_blend_create(void);
void pelmora_frame_blend_destroy(PelmoraFrameBlend *fb);
void pelmora_frame_blend_reset(PelmoraFrameBlend *fb);
/* 1 when the frame was blended with the one before (0 for the first frame
   of a size, and for bad arguments); the unblended frame is kept. */
int pelmora_frame_blend_apply(PelmoraFrameBlend *fb, uint32_t *pixels, int width, int height, size_t pitch_bytes);
/* Blends with the kept frame and leaves it kept; 1 when blended. */
int pelmora_frame_blend_apply_holding(PelmoraFrameBlend *fb, uint32_t *pixels, int width, int height,
                                      size_t pitch_bytes);
/* The floor of the average of each of the four bytes of two pixels. */
static inline uint32_t pelmora_blend_pixels(uint32_t a, uint32_t b) {
  return (a & b) + (((a ^ b) >> 1) & 0x7F7F7F7Fu);
}

#ifdef __cplusplus
}
#endif

#endif
