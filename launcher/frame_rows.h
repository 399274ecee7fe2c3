/* Row kernels of the frame filters, four pixels a step with SSE2 (part of
   every x86-64). A frame is larger than the caches and the filters write
   each pixel once, so rows whose pointers are 16-byte aligned are written
   with streaming stores that bypass the cache; frame_rows_fence() orders
   them before the frame is handed on. */
#ifndef MORV_LAUNCHER_FRAME_ROWS_H
#define MORV_LAUNCHER_FRAME_ROWS_H

#include <emmintrin.h>
#include <stdint.h>

inline bool frame_rows_aligned(const void *a, const void *b) {
  return (((uintptr_t)a | (uintptr_t)b) & 15) == 0;
}

inline __m128i frame_quad_load(const uint32_t *p) {
  return _mm_loadu_si128((const __m128i *)p);
}

template <bool Stream>
inline void frame_quad_store(uint32_t *p, __m128i v) {
  if constexpr (Stream)
    _mm_stream_si128((__m128i *)p, v);
  else
    _mm_storeu_si128((__m128i *)p, v);
}

inline void frame_rows_fence() {
  _mm_sfence();
}

#endif
