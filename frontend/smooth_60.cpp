/*
 * Blends the first frame of a new picture with the picture before it, rewriting the staging pixels
 * in place. smooth_60_present compares each eligible frame with the stored unblended one and
 * remembers in g_smooth_60_state whether that one was seen twice. A sampled hash spots most
 * changes before a full compare is needed, and a second sampled measure keeps scene cuts
 * unblended.
 */
#include "frontend/smooth_60.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

Smooth60State g_smooth_60_state;

extern "C" {
int g_smooth_60fps = 0;
}

namespace {

constexpr uint64_t kFnvPrime = 0x100000001B3ull;

// A 320x240 picture has 76800 pixels, so the stride is 18 and 4267 pixels are read.
uint32_t sample_stride(uint32_t n) {
  return n <= 8191 ? 1 : n / 4096;
}

uint64_t change_hash(const uint32_t *px, uint32_t n) {
  uint64_t h = 0x14650FB0739D0383ull;
  const uint32_t stride = sample_stride(n);
  for (uint32_t i = 0; i < n; i += stride) h = (h ^ px[i]) * kFnvPrime;
  return (h ^ n) * kFnvPrime;
}

int channel_delta(uint32_t a, uint32_t b, int shift) {
  return std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
}

/* At most three quarters of the samples changed strongly, or the mean change
   is small: the new picture continues the old one. */
bool continues(const uint32_t *now, const uint32_t *prev, uint32_t n) {
  const uint32_t stride = sample_stride(n);
  uint64_t strong = 0, sum = 0, samples = 0;
  for (uint32_t i = 0; i < n; i += stride) {
    const int d = channel_delta(now[i], prev[i], 16) + channel_delta(now[i], prev[i], 8) +
                  channel_delta(now[i], prev[i], 0);
    strong += d > 320;
    sum += uint64_t(d);
    samples++;
  }
  // Either test is enough: with 100 samples, 75 strong ones pass, and 76 still pass while the
  // deltas sum to 36000 or less.
  return 4 * strong <= 3 * samples || sum <= 360 * samples;
}

void keep(Smooth60State &s, const uint32_t *px, uint32_t n, uint64_t h) {
  s.prev.assign(px, px + n);
  s.hash = h;
}

}  // namespace

extern "C" {

int psx_smooth_60fps_set(int on) {
  g_smooth_60fps = on != 0;
  return g_smooth_60fps;
}

void smooth_60_reset(void) {
  Smooth60State &s = g_smooth_60_state;
  s.prev.clear();
  s.hash = 0;
  s.width = s.height = 0;
  s.valid = s.repeated = 0;
}

void smooth_60_present(uint32_t *pixels, uint32_t width, uint32_t height, int eligible) {
  Smooth60State &s = g_smooth_60_state;
  const uint32_t n = width * height;
  if (!eligible || !pixels || !g_smooth_60fps || n == 0) {
    if (s.valid) smooth_60_reset();
    return;
  }
  const uint64_t h = change_hash(pixels, n);
  if (!s.valid || s.width != width || s.height != height) {
    keep(s, pixels, n, h);
    s.width = width;
    s.height = height;
    s.valid = 1;
    s.repeated = 0;
    return;
  }
  // Unequal hashes prove a change; equal ones may miss an unsampled pixel, so the full compare
  // decides.
  if (h == s.hash && std::memcmp(pixels, s.prev.data(), size_t(n) * 4) == 0) {
    s.repeated = 1;
    return;
  }
  // The old picture was shown once, so the content already moves at full rate and is stored
  // without a blend.
  if (!s.repeated) {
    keep(s, pixels, n, h);
    return;
  }
  s.repeated = 0;
  if (!continues(pixels, s.prev.data(), n)) {  // a scene cut
    keep(s, pixels, n, h);
    return;
  }
  s.hash = h;
  if (!s.announced) {
    std::fputs("morvathen: 60 FPS smoothing active (guest timing preserved)\n", stdout);
    std::fflush(stdout);
    s.announced = 1;
  }
  uint32_t *prev = s.prev.data();
  for (uint32_t i = 0; i < n; i++) {
    // prev takes the unblended pixel, matching s.hash, so the next showing of this picture counts
    // as a repeat and stays sharp.
    const uint32_t now = pixels[i];
    pixels[i] = smooth_60_average(now, prev[i]);
    prev[i] = now;
  }
}

}  // extern "C"
