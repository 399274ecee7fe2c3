#include "launcher/flash_guard.h"

#include <cstdlib>
#include <cstring>

#include "launcher/frame_history.h"

namespace {

constexpr int32_t kFlashHold = 44;

struct Averages {
  int32_t b, g, r;
};

int32_t iabs(int32_t v) { return v < 0 ? -v : v; }

/* Sums of blue, green and red over the sample grid: every fourth pixel of
   every second row. */
struct Sums {
  uint64_t b = 0, g = 0, r = 0, n = 0;
  void add(uint32_t p) {
    b += p & 0xFF;
    g += (p >> 8) & 0xFF;
    r += (p >> 16) & 0xFF;
    n++;
  }
  Averages mean() const {
    const uint64_t d = n ? n : 1;
    return {(int32_t)(b / d), (int32_t)(g / d), (int32_t)(r / d)};
  }
};

Averages measure(uint32_t *pixels, int width, int height, size_t pitch_bytes) {
  Sums s;
  for (int y = 0; y < height; y += 2) {
    const uint32_t *row = frame_row(pixels, pitch_bytes, y);
    uint32_t rb = 0, rg = 0, rr = 0; /* a row of under 67 million pixels fits */
    int x = 0;
    for (; x < width; x += 4) {
      const uint32_t p = row[x];
      rb += p & 0xFF;
      rg += (p >> 8) & 0xFF;
      rr += (p >> 16) & 0xFF;
    }
    s.b += rb, s.g += rg, s.r += rr, s.n += (uint64_t)(x / 4);
  }
  return s.mean();
}

void hold_down(PelmoraFlashGuard *g) {
  if (g->hold > 0) g->hold--;
}

/* Every colour byte a k/256 step from the history towards the frame, into
   both; the frame's alpha stays. The averages of the written frame. */
Averages ease(PelmoraFlashGuard *g, uint32_t *pixels, size_t pitch_bytes, int32_t k) {
  Sums s;
  for (int y = 0; y < g->height; y++) {
    uint32_t *row = frame_row(pixels, pitch_bytes, y), *hist = g->history + (size_t)y * (size_t)g->width;
    const int sample_step = (y & 1) ? 0 : 4;
    int next_sample = sample_step ? 0 : -1;
    for (int x = 0; x < g->width; x++) {
      const uint32_t c = row[x], h = hist[x];
      uint32_t out = c & 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        const int32_t cc = (int32_t)((c >> shift) & 0xFF), hh = (int32_t)((h >> shift) & 0xFF);
        out |= (uint32_t)(hh + (((cc - hh) * k) >> 8)) << shift;
      }
      row[x] = hist[x] = out;
      if (x == next_sample) {
        s.add(out);
        next_sample += sample_step;
      }
    }
  }
  return s.mean();
}

}  // namespace

extern "C" {

PelmoraFlashGuard *pelmora_flash_guard_create(void) {
  PelmoraFlashGuard *g = (PelmoraFlashGuard *)std::calloc(1, sizeof(PelmoraFlashGuard));
  if (g) g->limit = 12;
  return g;
}

void pelmora_flash_guard_destroy(PelmoraFlashGuard *g) {
  if (!g) return;
  std::free(g->history);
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
  if (!g->history || g->width != width || g->height != height) {
    if (!frame_history_fit(&g->history, &g->capacity, width, height)) return 0;
    g->width = width;
    g->height = height;
    pelmora_flash_guard_reset(g);
  }
  g->frames++;
  const Averages in = measure(pixels, width, height, pitch_bytes);
  if (!g->valid) {
    hold_down(g);
    g->prev_b = in.b, g->prev_g = in.g, g->prev_r = in.r;
    frame_history_store(g->history, pixels, width, height, pitch_bytes);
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
    int32_t k = (g->limit * 256) / e;
    k = k < 1 ? 1 : k > 255 ? 255 : k;
    const Averages shown = ease(g, pixels, pitch_bytes, k);
    g->out_b = shown.b, g->out_g = shown.g, g->out_r = shown.r;
    g->limited_run++;
    g->limited_frames++;
    return 1;
  }
  g->limited_run = 0;
  frame_history_store(g->history, pixels, width, height, pitch_bytes);
  g->out_b = in.b, g->out_g = in.g, g->out_r = in.r;
  return 0;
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
