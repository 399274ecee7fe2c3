#include "launcher/frame_blend.h"

#include <cstdlib>
#include <cstring>

#include "launcher/frame_history.h"

namespace {

typedef uint32_t PixelQuad __attribute__((vector_size(16)));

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

/* One row blended with its history row four pixels at a time; with `keep`
   clear the history row takes the unblended pixels. */
void blend_row(uint32_t *row, uint32_t *hist, int width, bool keep) {
  const PixelQuad low7 = {0x7F7F7F7Fu, 0x7F7F7F7Fu, 0x7F7F7F7Fu, 0x7F7F7F7Fu};
  int x = 0;
  for (; x + 4 <= width; x += 4) {
    PixelQuad a, b;
    std::memcpy(&a, row + x, sizeof a);
    std::memcpy(&b, hist + x, sizeof b);
    const PixelQuad out = (a & b) + (((a ^ b) >> 1) & low7);
    std::memcpy(row + x, &out, sizeof out);
    if (!keep) std::memcpy(hist + x, &a, sizeof a);
  }
  for (; x < width; x++) {
    const uint32_t a = row[x];
    row[x] = pelmora_blend_pixels(a, hist[x]);
    if (!keep) hist[x] = a;
  }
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
    for (int y = 0; y < height; y++)
      blend_row(frame_row(pixels, pitch_bytes, y), fb->history + (size_t)y * (size_t)width, width, false);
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
  for (int y = 0; y < height; y++)
    blend_row(frame_row(pixels, pitch_bytes, y), fb->history + (size_t)y * (size_t)width, width, true);
  return 1;
}

}  // extern "C"
