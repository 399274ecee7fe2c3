// HUD squash of projection-squash mode: the presenter stretches the 4:3
// frame, so fixed-size HUD sprites are narrowed by the squash ratio around
// the screen edge or centre they belong to and keep their shape.
#include "gpu/ws_state.h"

namespace {

// a + xnum (x - a) / xden, rounded half away from zero.
s32 squash_about(s32 x, s32 a) {
  const ws::Config &c = ws::config();
  const s32 r = x - a;
  const s32 s = r < 0 ? -(c.xden / 2) : c.xden / 2;
  return a + (c.xnum * r + s) / c.xden;
}

// The anchor of an untagged sprite: the screen third its centre lies in.
s32 thirds_anchor(s32 x, s32 width) {
  int base = 0;
  ws::local_viewport_margin(nullptr, &base);
  const s32 w = gpu_ws_display_width();
  const s32 e = 6 * (x - base) + 3 * width;
  if (e < 2 * w) return base;
  if (e <= 4 * w) return base + w / 2;
  return base + w;
}

}  // namespace

extern "C" s32 ws_sprt_fixed_transform(s32 *x, s32 y, s32 width) {
  (void)y;
  const ws::Config &c = ws::config();
  if (!ws::ratio_active() || gpu_ws_present_native_43()) return 0;
  s32 anchor = 0;
  if (!psx_ws_tagged_anchor(&anchor)) {
    if (!c.hud_sprt) return 0;
    anchor = thirds_anchor(*x, width);
  }
  *x = squash_about(*x, anchor);
  const s32 squashed = (width * c.xnum + c.xden / 2) / c.xden;
  return squashed < 1 ? 1 : squashed;
}
