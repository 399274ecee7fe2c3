/*
 * Averages each frame in place with a stored copy of the one before; the copy's pixel count, zero
 * after a reset, tells whether there is one to blend with.
 */
#include "frontend/frame_trail.h"

#include <cstring>

#include "config/host_options.h"
#include "frontend/smooth_60.h"

namespace {

int s_blend_cfg = -1;  // unread
uint32_t s_prev_px;
uint32_t s_prev_buf[FRAME_TRAIL_MAX_PIXELS];

}  // namespace

extern "C" {

void frame_trail_set_enabled(int on) {
  s_blend_cfg = on ? 1 : 0;
}

void frame_trail_reset(void) {
  s_prev_px = 0;
}

void frame_trail_apply(uint32_t *pixels, uint32_t n) {
  if (s_blend_cfg < 0) s_blend_cfg = psx_host_options()->frame_blend;
  if (!s_blend_cfg || g_smooth_60fps || !pixels || n > FRAME_TRAIL_MAX_PIXELS) return;
  if (n != s_prev_px) {
    std::memcpy(s_prev_buf, pixels, size_t(n) * 4);
    s_prev_px = n;
    return;
  }
  for (uint32_t i = 0; i < n; i++) {
    // The unblended pixel is what gets remembered; storing the average would let older frames
    // linger in the trail.
    const uint32_t now = pixels[i];
    pixels[i] = smooth_60_average(now, s_prev_buf[i]);
    s_prev_buf[i] = now;
  }
}

}  // extern "C"
