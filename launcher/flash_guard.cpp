#include "launcher/flash_guard.h"

#include <immintrin.h>

#include <cstdlib>
#include <cstring>

#include "launcher/flash_guard_steps.h"
#include "launcher/frame_blend.h"
#include "launcher/frame_history.h"

namespace {

constexpr int32_t kFlashHold = 44;

int32_t iabs(int32_t v) {
  return v < 0 ? -v : v;
}

struct FlashAverages {
  int32_t b, g, r;
};

/* Sums of blue, green and red over the sample grid: every fourth pixel of
   every second row. */
struct FlashSums {
  uint64_t b = 0, g = 0, r = 0, n = 0;
  FlashAverages mean() const {
    const uint64_t d = n ? n : 1;
    return {(int32_t)(b / d), (int32_t)(g / d), (int32_t)(r / d)};
  }
  /* A pixel past a row's last whole quad that is on the grid. */
  void add_pixel(uint32_t p) {
    b += p & 0xFF;
    g += (p >> 8) & 0xFF;
    r += (p >> 16) & 0xFF;
    n++;
  }
};

/* The channel sums of lane 0 of each quad, the samples of a row (a row of
   under 67 million pixels fits in 32 bits). */
struct FlashQuadSums {
  __m128i b = _mm_setzero_si128(), g = _mm_setzero_si128(), r = _mm_setzero_si128();
  void add(__m128i q) {
    const __m128i byte = _mm_set1_epi32(0xFF);
    b = _mm_add_epi32(b, _mm_and_si128(q, byte));
    g = _mm_add_epi32(g, _mm_and_si128(_mm_srli_epi32(q, 8), byte));
    r = _mm_add_epi32(r, _mm_and_si128(_mm_srli_epi32(q, 16), byte));
  }
  void into(FlashSums *s, int quads) const {
    s->b += (uint32_t)_mm_cvtsi128_si32(b);
    s->g += (uint32_t)_mm_cvtsi128_si32(g);
    s->r += (uint32_t)_mm_cvtsi128_si32(r);
    s->n += (uint64_t)quads;
  }
};

/* Each colour byte of four pixels a k/256 step from the history towards the
   frame: (2d * 128k) >> 16 is (d * k) >> 8 rounded down, in 16-bit lanes;
   the frame's alpha stays. `k128` holds k << 7 in every lane. */
inline __m128i flash_ease_quad(__m128i c, __m128i h, __m128i k128) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i clo = _mm_unpacklo_epi8(c, zero), chi = _mm_unpackhi_epi8(c, zero);
  const __m128i hlo = _mm_unpacklo_epi8(h, zero), hhi = _mm_unpackhi_epi8(h, zero);
  const __m128i lo = _mm_add_epi16(hlo, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(clo, hlo), 1), k128));
  const __m128i hi = _mm_add_epi16(hhi, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(chi, hhi), 1), k128));
  const __m128i alpha = _mm_set1_epi32((int)0xFF000000u);
  return _mm_or_si128(_mm_andnot_si128(alpha, _mm_packus_epi16(lo, hi)), _mm_and_si128(c, alpha));
}

inline uint32_t flash_ease_pixel(uint32_t c, uint32_t h, int32_t k) {
  uint32_t out = c & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const int32_t cc = (int32_t)((c >> shift) & 0xFF), hh = (int32_t)((h >> shift) & 0xFF);
    out |= (uint32_t)(hh + (((cc - hh) * k) >> 8)) << shift;
  }
  return out;
}

/* The two-frame blend of four pixels: the floor of each byte's average. */
__m128i blend_quad(__m128i a, __m128i b) {
  const __m128i low7 = _mm_set1_epi32(0x7F7F7F7F);
  return _mm_add_epi8(_mm_and_si128(a, b), _mm_and_si128(_mm_srli_epi32(_mm_xor_si128(a, b), 1), low7));
}

__attribute__((target("avx2"))) __m256i blend_oct(__m256i a, __m256i b) {
  const __m256i low7 = _mm256_set1_epi32(0x7F7F7F7F);
  return _mm256_add_epi8(_mm256_and_si256(a, b), _mm256_and_si256(_mm256_srli_epi32(_mm256_xor_si256(a, b), 1), low7));
}

/* A row into `dst`, and its samples into `s` when `sampled`; with `Blend`
   the row itself becomes its blend with the history row `hist`. SSE2, four
   pixels a step. */
template <bool Blend>
void copy_row_sse2(uint32_t *dst, uint32_t *row, const uint32_t *hist, int width, bool sampled, FlashSums *s) {
  const int quads = width / 4, tail = quads * 4;
  FlashQuadSums q;
  for (int x = 0; x < tail; x += 4) {
    const __m128i v = _mm_loadu_si128((const __m128i *)(row + x));
    _mm_storeu_si128((__m128i *)(dst + x), v);
    if (Blend) _mm_storeu_si128((__m128i *)(row + x), blend_quad(v, _mm_loadu_si128((const __m128i *)(hist + x))));
    if (sampled) q.add(v);
  }
  if (sampled) {
    q.into(s, quads);
    if (tail < width) s->add_pixel(row[tail]);
  }
  for (int x = tail; x < width; x++) {
    dst[x] = row[x];
    if (Blend) row[x] = pelmora_blend_pixels(dst[x], hist[x]);
  }
}

/* As copy_row_sse2, eight pixels a step: lanes 0 and 4 are the samples. */
template <bool Blend>
__attribute__((target("avx2"))) void copy_row_avx2(uint32_t *dst, uint32_t *row, const uint32_t *hist, int width,
                                                   bool sampled, FlashSums *s) {
  const int octs = width / 8 * 8;
  const __m256i byte = _mm256_set1_epi32(0xFF);
  __m256i b = _mm256_setzero_si256(), g = b, r = b;
  for (int x = 0; x < octs; x += 8) {
    const __m256i v = _mm256_loadu_si256((const __m256i *)(row + x));
    _mm256_storeu_si256((__m256i *)(dst + x), v);
    if (Blend) _mm256_storeu_si256((__m256i *)(row + x), blend_oct(v, _mm256_loadu_si256((const __m256i *)(hist + x))));
    if (!sampled) continue;
    b = _mm256_add_epi32(b, _mm256_and_si256(v, byte));
    g = _mm256_add_epi32(g, _mm256_and_si256(_mm256_srli_epi32(v, 8), byte));
    r = _mm256_add_epi32(r, _mm256_and_si256(_mm256_srli_epi32(v, 16), byte));
  }
  if (sampled) {
    s->b += (uint32_t)_mm256_extract_epi32(b, 0) + (uint32_t)_mm256_extract_epi32(b, 4);
    s->g += (uint32_t)_mm256_extract_epi32(g, 0) + (uint32_t)_mm256_extract_epi32(g, 4);
    s->r += (uint32_t)_mm256_extract_epi32(r, 0) + (uint32_t)_mm256_extract_epi32(r, 4);
    s->n += (uint64_t)(octs / 4);
  }
  copy_row_sse2<Blend>(dst + octs, row + octs, hist + octs, width - octs, sampled, s);
}

/* The frame into `copy` (rows packed) row by row, each sampled row (every
   second) measured from the registers it is copied through; with `Blend`
   each frame row becomes its blend with the history's. */
template <bool Blend>
FlashAverages measure_into(uint32_t *copy, uint32_t *pixels, const uint32_t *history, int width, int height,
                           size_t pitch_bytes) {
  FlashSums s;
  const bool avx2 = frame_have_avx2();
  for (int y = 0; y < height; y++) {
    uint32_t *row = frame_row(pixels, pitch_bytes, y);
    const size_t at = (size_t)y * (size_t)width;
    (avx2 ? copy_row_avx2<Blend> : copy_row_sse2<Blend>)(copy + at, row, history + at, width, !(y & 1), &s);
  }
  return s.mean();
}

void hold_down(PelmoraFlashGuard *g) {
  if (g->hold > 0) g->hold--;
}

/* Four pixels at a time of a row: each colour byte of the measured frame
   (`src`) a k/256 step from the history towards it, into the history and
   the frame (or, with `Blend`, its blend with the history's old pixels
   into the frame). */
template <bool Sample, bool Blend>
void ease_quads(uint32_t *row, const uint32_t *src, uint32_t *hist, int quads, __m128i k128, FlashQuadSums *sums) {
  for (int i = 0; i < quads * 4; i += 4) {
    const __m128i h = _mm_loadu_si128((const __m128i *)(hist + i));
    const __m128i out = flash_ease_quad(_mm_loadu_si128((const __m128i *)(src + i)), h, k128);
    _mm_storeu_si128((__m128i *)(row + i), Blend ? blend_quad(out, h) : out);
    _mm_storeu_si128((__m128i *)(hist + i), out);
    if (Sample) sums->add(out);
  }
}

/* The eased frame from the measured copy in the spare; the averages of the
   eased pixels. */
template <bool Blend>
FlashAverages ease_rows(PelmoraFlashGuard *g, uint32_t *pixels, size_t pitch_bytes, int32_t k) {
  FlashSums s;
  const __m128i k128 = _mm_set1_epi16((short)(k << 7));
  const int width = g->width, quads = width / 4, tail = quads * 4;
  for (int y = 0; y < g->height; y++) {
    const size_t at = (size_t)y * (size_t)width;
    uint32_t *row = frame_row(pixels, pitch_bytes, y), *hist = g->history + at;
    const uint32_t *src = g->spare + at;
    if (y & 1) {
      ease_quads<false, Blend>(row, src, hist, quads, k128, nullptr);
    } else {
      FlashQuadSums q;
      ease_quads<true, Blend>(row, src, hist, quads, k128, &q);
      q.into(&s, quads);
    }
    for (int x = tail; x < width; x++) {
      const uint32_t out = flash_ease_pixel(src[x], hist[x], k);
      row[x] = Blend ? pelmora_blend_pixels(out, hist[x]) : out;
      hist[x] = out;
    }
    if (!(y & 1) && tail < width) s.add_pixel(hist[tail]);
  }
  return s.mean();
}

/* Room for the history and its spare at width x height; false with nothing
   changed when memory runs out. Both live in one block at the lower of the
   two pointers. */
bool fit_histories(PelmoraFlashGuard *g, int width, int height) {
  const size_t need = (size_t)width * (size_t)height;
  if (g->history && g->capacity >= need) return true;
  uint32_t *block = (uint32_t *)std::malloc(need * 2 * sizeof(uint32_t));
  if (!block) return false;
  std::free(g->history < g->spare ? g->history : g->spare);
  g->history = block;
  g->spare = block + need;
  g->capacity = need;
  return true;
}

/* The spare, which holds the frame just measured, becomes the history. */
void keep_measured(PelmoraFlashGuard *g) {
  uint32_t *const last = g->history;
  g->history = g->spare;
  g->spare = last;
}

/* Counts a frame whose sample averages are `in` and judges it: 0 when it is
   shown as it is (a first frame, or a change the guard lets through; the
   caller then keeps the frame as the history), else the easing factor k,
   1..255 (the caller eases every pixel and sets out_b/g/r to the averages of
   the written frame). */
int32_t flash_guard_judge(PelmoraFlashGuard *g, FlashAverages in) {
  g->frames++;
  if (!g->valid) {
    hold_down(g);
    g->prev_b = in.b, g->prev_g = in.g, g->prev_r = in.r;
    g->out_b = in.b, g->out_g = in.g, g->out_r = in.r;
    g->valid = 1;
    g->limited_run = 0;
    return 0;
  }
  const int32_t db = in.b - g->prev_b, dg = in.g - g->prev_g, dr = in.r - g->prev_r;
  int32_t m = iabs(db);
  if (iabs(dg) > m) m = iabs(dg);
  if (iabs(dr) > m) m = iabs(dr);
  const int32_t s = db + dg + dr;
  if (m > g->peak_delta) g->peak_delta = m;
  if (s != 0 && m >= g->limit) {
    const int32_t sign = s > 0 ? 1 : -1;
    if (g->direction != 0 && g->direction != sign) {
      if (g->hold <= 0) g->flashes++;
      g->hold = kFlashHold;
    } else {
      hold_down(g);
    }
    g->direction = sign;
  } else {
    hold_down(g);
  }
  g->prev_b = in.b, g->prev_g = in.g, g->prev_r = in.r;

  int32_t e = iabs(in.b - g->out_b);
  if (iabs(in.g - g->out_g) > e) e = iabs(in.g - g->out_g);
  if (iabs(in.r - g->out_r) > e) e = iabs(in.r - g->out_r);
  if (e > g->limit && (g->limited_run <= 1 || g->hold > 0)) {
    const int32_t k = (g->limit * 256) / e;
    g->limited_run++;
    g->limited_frames++;
    return k < 1 ? 1 : k > 255 ? 255 : k;
  }
  g->limited_run = 0;
  g->out_b = in.b, g->out_g = in.g, g->out_r = in.r;
  return 0;
}

}  // namespace

int flash_guard_run(PelmoraFlashGuard *g, uint32_t *pixels, int width, int height, size_t pitch_bytes, bool blend) {
  if (!g->history || g->width != width || g->height != height) {
    if (!fit_histories(g, width, height)) return 0;
    g->width = width;
    g->height = height;
    pelmora_flash_guard_reset(g);
  }
  const bool blended = blend && g->valid;
  const FlashAverages in = blended ? measure_into<true>(g->spare, pixels, g->history, width, height, pitch_bytes)
                                   : measure_into<false>(g->spare, pixels, g->history, width, height, pitch_bytes);
  const int32_t k = flash_guard_judge(g, in);
  if (k == 0) {
    keep_measured(g);
    return blended;
  }
  const FlashAverages shown =
      blend ? ease_rows<true>(g, pixels, pitch_bytes, k) : ease_rows<false>(g, pixels, pitch_bytes, k);
  g->out_b = shown.b, g->out_g = shown.g, g->out_r = shown.r;
  return 1;
}

extern "C" {

PelmoraFlashGuard *pelmora_flash_guard_create(void) {
  PelmoraFlashGuard *g = (PelmoraFlashGuard *)std::calloc(1, sizeof(PelmoraFlashGuard));
  if (g) g->limit = 12;
  return g;
}

void pelmora_flash_guard_destroy(PelmoraFlashGuard *g) {
  if (!g) return;
  std::free(g->history < g->spare ? g->history : g->spare);
  std::free(g);
}

void pelmora_flash_guard_set_limit(PelmoraFlashGuard *g, int limit) {
  if (g) g->limit = limit < 0 ? 0 : limit > 255 ? 255 : limit;
}

int pelmora_flash_guard_get_limit(const PelmoraFlashGuard *g) {
  return g ? g->limit : 0;
}

void pelmora_flash_guard_reset(PelmoraFlashGuard *g) {
  if (!g) return;
  g->valid = 0;
  g->limited_run = 0;
  g->direction = 0;
  g->hold = 0;
}

int pelmora_flash_guard_apply(PelmoraFlashGuard *g, uint32_t *pixels, int width, int height, size_t pitch_bytes) {
  if (!frame_args_ok(g, pixels, width, height, pitch_bytes) || g->limit == 0) return 0;
  return flash_guard_run(g, pixels, width, height, pitch_bytes, false);
}

int pelmora_flash_guard_judge(PelmoraFlashGuard *g, int blue, int green, int red) {
  if (!g || g->limit == 0) return 0;
  return flash_guard_judge(g, FlashAverages{blue, green, red});
}

void pelmora_flash_guard_note_shown(PelmoraFlashGuard *g, int blue, int green, int red) {
  if (g) g->out_b = blue, g->out_g = green, g->out_r = red;
}

void pelmora_flash_guard_get_stats(const PelmoraFlashGuard *g, PelmoraFlashGuardStats *out) {
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  if (!g) return;
  out->frames = g->frames;
  out->limited_frames = g->limited_frames;
  out->flashes = g->flashes;
  out->peak_delta = (uint32_t)g->peak_delta;
  out->hold_active = g->hold > 0 ? 1 : 0;
}

}  // extern "C"
