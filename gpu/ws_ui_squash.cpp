// HUD squash of projection-squash mode: the presenter stretches the 4:3
// frame, so HUD sprites, rectangles and quads are narrowed by the squash
// ratio around the screen edge or centre they belong to and keep their shape.
#include <algorithm>

#include "gpu/ws_ui_prepass.h"

namespace {

// a + xnum (x - a) / xden, rounded half away from zero.
s32 squash_about(s32 x, s32 a) {
  const ws::Config &c = ws::config();
  const s32 r = x - a;
  const s32 s = r < 0 ? -(c.xden / 2) : c.xden / 2;
  return a + (c.xnum * r + s) / c.xden;
}

s32 squash_width(s32 width) {
  const ws::Config &c = ws::config();
  return std::max<s32>(1, (width * c.xnum + c.xden / 2) / c.xden);
}

int viewport_base() {
  int base = 0;
  ws::local_viewport_margin(nullptr, &base);
  return base;
}

// The anchor of an untagged sprite: the screen third its centre lies in.
s32 thirds_anchor(s32 x, s32 width) {
  const int base = viewport_base();
  const s32 w = gpu_ws_display_width();
  const s32 e = 6 * (x - base) + 3 * width;
  if (e < 2 * w) return base;
  if (e <= 4 * w) return base + w / 2;
  return base + w;
}

}  // namespace

extern "C" {

int ws_auto_ui_transform_rect(s32 *x, s32 y, s32 *width, s32 height) {
  if (*width < 1 || !ws::ui_squash_active() || psx_ws_prim_is_tagged()) return 0;
  if (ws::ui_too_big(*x, y, *width, height)) return 0;
  s32 anchor = 0;
  if (!ws_ui_anchor(&anchor)) return 0;
  *x = squash_about(*x, anchor);
  *width = squash_width(*width);
  ws_ui_note_transform();
  return 1;
}

void ws_auto_ui_transform_quad(s32 xs[4], const s32 ys[4]) {
  if (!ws::ui_squash_active() || psx_ws_prim_is_tagged() || !ws_axis_aligned_quad(xs, ys)) return;
  const s32 x0 = *std::min_element(xs, xs + 4), y0 = *std::min_element(ys, ys + 4);
  if (ws::ui_too_big(x0, y0, *std::max_element(xs, xs + 4) - x0, *std::max_element(ys, ys + 4) - y0)) return;
  s32 anchor = 0;
  if (!ws_ui_anchor(&anchor)) return;
  for (int i = 0; i < 4; ++i) xs[i] = squash_about(xs[i], anchor);
  ws_ui_note_transform();
}

s32 ws_sprt_fixed_transform(s32 *x, s32 y, s32 width) {
  if (!ws::ui_squash_active()) return 0;
  s32 anchor = 0;
  if (!psx_ws_tagged_anchor(&anchor)) {
    s32 w = width;
    if (ws_auto_ui_transform_rect(x, y, &w, width)) return w;
    if (!ws::config().hud_sprt) return 0;
    anchor = thirds_anchor(*x, width);
  }
  *x = squash_about(*x, anchor);
  return squash_width(width);
}

}  // extern "C"
