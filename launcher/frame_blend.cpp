#include "launcher/frame_blend.h"

#include <cstdlib>

#include "launcher/frame_history.h"

namespace {

/* A frame of another size (or the first one) starts the history again;
   false when it cannot grow. */
bool fit(PelmoraFrameBlend *fb, int width, int height) {
  if (fb->history && fb->width == width && fb->height == height) return true;
  if (!frame_history_fit(&fb->history, &fb->capacity, width, height)) return false;
  fb->width = width;
  fb->height = height;
  fb->valid = 0;
  return true;
}

}  // namespace

extern "C" {

PelmoraFrameBlend *pelmora_frame_blend_create(void) {
  return (PelmoraFrameBlend *)std::calloc(1, sizeof(PelmoraFrameBlend));
}

void pelmora_frame_blend_destroy(PelmoraFrameBlend *fb) {
  if (!fb) return;
  std::free(fb->history);
  std::free(fb);
}

void pelmora_frame_blend_reset(PelmoraFrameBlend *fb) {
  if (fb) fb->valid = 0;
}

int pelmora_frame_blend_apply(PelmoraFrameBlend *fb, uint32_t *pixels, int width, int height, size_t pitch_bytes) {
  if (!frame_args_ok(fb, pixels, width, height, pitch_bytes) || !fit(fb, width, height)) return 0;
  const int blended = fb->valid;
  if (!blended) {
    frame_history_store(fb->history, pixels, width, height, pitch_bytes);
  } else {
    for (int y = 0; y < height; y++) {
      uint32_t *row = frame_row(pixels, pitch_bytes, y), *hist = fb->history + (size_t)y * (size_t)width;
      for (int x = 0; x < width; x++) {
        const uint32_t a = row[x];
        row[x] = pelmora_blend_pixels(a, hist[x]);
        hist[x] = a;
      }
    }
  }
  fb->valid = 1;
  return blended;
}

int pelmora_frame_blend_apply_holding(PelmoraFrameBlend *fb, uint32_t *pixels, int width, int height,
                                      size_t pitch_bytes) {
  if (!frame_args_ok(fb, pixels, width, height, pitch_bytes)) return 0;
  const bool same = fb->history && fb->width == width && fb->height == height;
  if (!same) {
    fit(fb, width, height);
    return 0;
  }
  if (!fb->valid) return 0;
  for (int y = 0; y < height; y++) {
    uint32_t *row = frame_row(pixels, pitch_bytes, y);
    const uint32_t *hist = fb->history + (size_t)y * (size_t)width;
    for (int x = 0; x < width; x++) row[x] = pelmora_blend_pixels(row[x], hist[x]);
  }
  return 1;
}

}  // extern "C"
