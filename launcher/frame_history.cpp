/*
 * Checks frame arguments, looks up AVX2 support once, and keeps packed pixel stores in which row y
 * starts at y * width, whatever the frame's pitch.
 */
#include "launcher/frame_history.h"

#include <cstdlib>
#include <cstring>

bool frame_args_ok(const void *filter, const uint32_t *pixels, int width, int height, size_t pitch_bytes) {
  return filter && pixels && width > 0 && height > 0 && pitch_bytes >= (size_t)width * 4;
}

bool frame_have_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

bool frame_history_fit(uint32_t **history, size_t *capacity, int width, int height) {
  const size_t need = (size_t)width * (size_t)height;
  if (*history && *capacity >= need) return true;
  // Held apart from `*history`, because a failed realloc leaves the old block allocated and the
  // caller must still own it.
  void *grown = std::realloc(*history, need * sizeof(uint32_t));
  if (!grown) return false;
  *history = (uint32_t *)grown;
  *capacity = need;
  return true;
}

void frame_history_store(uint32_t *history, uint32_t *pixels, int width, int height, size_t pitch_bytes) {
  for (int y = 0; y < height; y++)
    std::memcpy(history + (size_t)y * (size_t)width, frame_row(pixels, pitch_bytes, y), (size_t)width * 4);
}
