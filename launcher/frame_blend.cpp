/*
 * Averages each frame with a stored one, in place, and keeps that store as packed rows. Both entry
 * points check the frame's arguments, then work against the size recorded in the state; fit()
 * clears `valid` when the size changes, so pixels of another size are never blended. The plain
 * call stores each frame as it came, before averaging, so an average never feeds into the next
 * one. The holding call only reads the store, so a frame must have gone through the plain call
 * first.
 */
#include "launcher/frame_blend.h"

#include <immintrin.h>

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
  // The store's contents still follow the old row width, so they count as no frame until a new one
  // is stored.
  fb->valid = 0;
  return true;
}

/* One row blended with its history row four pixels a step (SSE2, part of
   every x86-64: CPUs without AVX2 and the AVX2 rows' tails); with `Keep`
   clear the history row takes the unblended pixels. */
template <bool Keep>
void blend_row(uint32_t *row, uint32_t *hist, int width) {
  const __m128i low7 = _mm_set1_epi32(0x7F7F7F7F);
  const int tail = width / 4 * 4;
  for (int x = 0; x < tail; x += 4) {
    const __m128i a = _mm_loadu_si128((const __m128i *)(row + x)), b = _mm_loadu_si128((const __m128i *)(hist + x));
    // The shared bits plus half the differing ones give the floor average without a ninth bit: 5
    // and 8 give 0 + (13 >> 1) = 6. The shift runs across whole pixels, so low7 drops the bit that
    // falls in from the byte above. A rounding-up average would give 7 and disagree with the
    // single-pixel tail.
    const __m128i sum = _mm_add_epi8(_mm_and_si128(a, b), _mm_and_si128(_mm_srli_epi32(_mm_xor_si128(a, b), 1), low7));
    _mm_storeu_si128((__m128i *)(row + x), sum);
    if (!Keep) _mm_storeu_si128((__m128i *)(hist + x), a);
  }
  for (int x = tail; x < width; x++) {
    const uint32_t a = row[x];
    row[x] = pelmora_blend_pixels(a, hist[x]);
    if (!Keep) hist[x] = a;
  }
}

/* As blend_row, eight pixels a step. */
template <bool Keep>
__attribute__((target("avx2"))) void blend_row_avx2(uint32_t *row, uint32_t *hist, int width) {
  const __m256i low7 = _mm256_set1_epi32(0x7F7F7F7F);
  const int octs = width / 8 * 8;
  for (int x = 0; x < octs; x += 8) {
    const __m256i a = _mm256_loadu_si256((const __m256i *)(row + x)),
                  b = _mm256_loadu_si256((const __m256i *)(hist + x));
    const __m256i sum =
        _mm256_add_epi8(_mm256_and_si256(a, b), _mm256_and_si256(_mm256_srli_epi32(_mm256_xor_si256(a, b), 1), low7));
    _mm256_storeu_si256((__m256i *)(row + x), sum);
    if (!Keep) _mm256_storeu_si256((__m256i *)(hist + x), a);
  }
  // At most seven pixels remain: a width of 15 leaves 7, done as one step of four and three
  // singles.
  blend_row<Keep>(row + octs, hist + octs, width - octs);
}

template <bool Keep>
void blend_frame(PelmoraFrameBlend *fb, uint32_t *pixels, size_t pitch_bytes) {
  const bool avx2 = frame_have_avx2();
  for (int y = 0; y < fb->height; y++) {
    uint32_t *row = frame_row(pixels, pitch_bytes, y), *hist = fb->history + (size_t)y * (size_t)fb->width;
    (avx2 ? blend_row_avx2<Keep> : blend_row<Keep>)(row, hist, fb->width);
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
    blend_frame<false>(fb, pixels, pitch_bytes);
  }
  fb->valid = 1;
  return blended;
}

int pelmora_frame_blend_apply_holding(PelmoraFrameBlend *fb, uint32_t *pixels, int width, int height,
                                      size_t pitch_bytes) {
  if (!frame_args_ok(fb, pixels, width, height, pitch_bytes)) return 0;
  const bool same = fb->history && fb->width == width && fb->height == height;
  if (!same) {
    // Only makes room: `valid` stays 0, and holding calls return 0 until the plain call stores a
    // frame.
    fit(fb, width, height);
    return 0;
  }
  if (!fb->valid) return 0;
  blend_frame<true>(fb, pixels, pitch_bytes);
  return 1;
}

}  // extern "C"
