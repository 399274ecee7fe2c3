/* The previous-frame store the frame filters share: packed rows of one
   frame size, grown only when a larger frame comes. */
#ifndef MORV_LAUNCHER_FRAME_HISTORY_H
#define MORV_LAUNCHER_FRAME_HISTORY_H

#include <stddef.h>
#include <stdint.h>

/* Checks a frame's arguments: pointers set, sizes positive, rows at least a
   width of pixels apart. */
bool frame_args_ok(const void *filter, const uint32_t *pixels, int width, int height, size_t pitch_bytes);
/* Room for width x height pixels in `*history` (growing `*capacity`); false
   with nothing changed when memory runs out. */
bool frame_history_fit(uint32_t **history, size_t *capacity, int width, int height);
/* Whether the filters take their eight-pixel (AVX2) steps on this CPU. */
bool frame_have_avx2();
/* Row y of a frame. */
inline uint32_t *frame_row(uint32_t *pixels, size_t pitch_bytes, int y) {
  return (uint32_t *)((uint8_t *)pixels + (size_t)y * pitch_bytes);
}
/* The whole frame into the packed history. */
void frame_history_store(uint32_t *history, uint32_t *pixels, int width, int height, size_t pitch_bytes);

#endif
