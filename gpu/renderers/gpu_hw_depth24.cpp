/*
 * Decides which CPU writes can stay off the card while the display is 24-bit, and records the area
 * they leave stale. hw_depth24_follow keeps the recorded depth in step and hands the stale band
 * back on leaving 24 bits; hw_depth24_skip_transfer adds to that band.
 */
#include "gpu/renderers/gpu_hw_depth24.h"

#include <algorithm>

#include "gpu/gpu.h"

namespace {

// VRAM columns and rows the current display scans out: a 24-bit pixel takes
// one and a half VRAM words.
HwRect scanout_band() {
  GpuDisplayInfo d{};
  gpu_get_display_info(&d);
  const int x = (int)(d.display_x & 1023), y = (int)(d.display_y & 511);
  // A width of 320 takes (960 + 1) / 2 = 480 words. The minimums keep the band from being
  // inverted.
  const int w = std::max(8, ((int)d.width * 3 + 1) / 2), h = std::max(1, (int)d.height);
  return HwRect{x, y, std::min(x + w - 1, 1023), std::min(y + h - 1, 511), true};
}

bool overlaps_wrapped(const HwRect &band, int x, int y, int w, int h) {
  x &= 1023;
  y &= 511;
  const bool cols = x <= band.x2 && (x + w - 1 >= band.x1 || x + w - 1 >= 1024 + band.x1);
  const bool rows = y <= band.y2 && (y + h - 1 >= band.y1 || y + h - 1 >= 512 + band.y1);
  return cols && rows;
}

// The pieces of a transfer (it wraps at both VRAM edges) into a rectangle.
void add_wrapped(HwRect &r, int x, int y, int w, int h) {
  int pieces[4][4];
  const int n = hw_vram_wrap_rects(x, y, w, h, pieces);
  for (int i = 0; i < n; ++i)
    r.add(pieces[i][0], pieces[i][1], pieces[i][0] + pieces[i][2] - 1, pieces[i][1] + pieces[i][3] - 1);
}

}  // namespace

bool hw_depth24_follow(HwDepth24 &d, HwRect *left) {
  const bool now = gpu_display_is_depth24() != 0;
  // `left` is written only on a change.
  if (now == d.on) return false;
  d.on = now;
  *left = now ? HwRect{} : d.band;
  d.band = HwRect{};
  if (!now) gpu_depth24_upload_span_reset();
  return true;
}

bool hw_depth24_skip_transfer(HwDepth24 &d, int x, int y, int w, int h) {
  if (!d.on || !gpu_display_is_depth24()) return false;
  if (w <= 256 && h <= 256) return false;
  const HwRect band = scanout_band();
  if (!overlaps_wrapped(band, x, y, w, h)) return false;
  const int bw = band.x2 - band.x1 + 1, bh = band.y2 - band.y1 + 1;
  // For a 480 x 240 band this accepts heights 232..256 and widths from 360.
  const bool frame_shaped = h >= bh - 8 && h <= bh + 16 && w * 4 >= bw * 3;
  // The products are 64-bit so that large sizes cannot overflow.
  if (!frame_shaped && (long long)w * h * 2 < (long long)bw * bh) return false;
  if (w > 1023 && h > 511) {
    d.band = HwRect{};
    return false;
  }
  add_wrapped(d.band, x, y, w, h);
  return true;
}

void hw_depth24_restaged(HwDepth24 &d) {
  // Setting the depth here too keeps the next hw_depth24_follow from reporting a change already
  // covered.
  d.band = HwRect{};
  d.on = gpu_display_is_depth24() != 0;
}
