// Native-wide drawing: the wide surface each displayed frame buffer draws
// into, the widened clip edges, HUD primitives moved out to the wide edges,
// full-screen rectangles and backdrop quads stretched across the surface.
#include <algorithm>

#include "gpu/gpu_internal.h"
#include "gpu/gpu_render.h"
#include "gpu/gpu_ws_hooks.h"
#include "gpu/ws_state.h"

namespace {

// Keeps a short list of display start positions and uses it to decide whether drawing, fills and
// margin clears also reach a wide surface. Display starts feed the list. Target sync tests the
// draw area against the local half, the displayed picture and then the list, and leaves the
// outcome in s_wide_draw, which draw area widening reads, so the sync has to come first. The
// geometry handlers leave coordinates unmoved when the extra width is zero.
constexpr int kFrameBuffers = 4;

// VRAM x positions the display area has started at, oldest first; nothing
// clears the list (resets and loaded states keep it).
struct Displayed {
  u32 x[kFrameBuffers];
  int n;
};
Displayed s_fb;
// The draw area draws into a wide surface (decided when the target syncs).
bool s_wide_draw;

// Searches only the first n entries, so unused slots never match and an empty list gives false.
bool listed(u32 x) {
  return std::find(s_fb.x, s_fb.x + s_fb.n, x) != s_fb.x + s_fb.n;
}

GpuDisplayInfo display() {
  GpuDisplayInfo d{};
  gpu_get_display_info(&d);
  return d;
}

// W: the picture width the margins are added to (half of a split screen).
int picture_width() {
  return gpu_ws_display_width();
}

int local_base() {
  return gpu_ws_netplay_local_viewport_width() > 0 ? gpu_ws_netplay_local_viewport_base_x() : 0;
}

// Tests columns as well as rows. The draw area's right and bottom are inclusive while x1 and y1
// are exclusive, so an area ending at 319 does not touch a picture starting at 320.
bool overlaps_rows(s32 x0, s32 x1, const GpuDisplayInfo &d) {
  const s32 left = s32(g_gpu.draw_area_left), right = s32(g_gpu.draw_area_right);
  const s32 top = s32(g_gpu.draw_area_top), bottom = s32(g_gpu.draw_area_bottom);
  const s32 y0 = s32(d.display_y), y1 = s32(d.display_y + d.height);
  return left < x1 && right >= x0 && top < y1 && bottom >= y0;
}

bool draws_displayed_rect(const GpuDisplayInfo &d) {
  if (d.disabled || d.depth24 || d.width == 0 || d.height == 0) return false;
  return overlaps_rows(s32(d.display_x), s32(d.display_x + d.width), d);
}

bool draws_local_half(const GpuDisplayInfo &d) {
  if (gpu_ws_netplay_local_viewport_width() <= 0) return false;
  const s32 x = gpu_ws_netplay_local_viewport_base_x();
  return overlaps_rows(x, x + picture_width(), d);
}

void sync_target() {
  const int e = gpu_ws_native_wide_extra();
  s_wide_draw = false;
  if (e <= 0) {
    gr_wide_set_view(0, 0, 0, 0);
    gr_wide_disable_target();
    return;
  }
  gr_wide_configure(ws_nw_present_width(), e);
  const GpuDisplayInfo d = display();
  // Negative means no target, because 0 is a valid display start.
  int target = -1;
  if (draws_local_half(d))
    target = gpu_ws_netplay_local_viewport_base_x();
  else if (!ws::config().local_viewport_on && draws_displayed_rect(d))
    target = int(d.display_x);
  else if (listed(g_gpu.draw_area_left))
    target = int(g_gpu.draw_area_left);
  if (target < 0) {
    gr_wide_disable_target();
    return;
  }
  s_wide_draw = true;
  gr_wide_set_target(target);
}

// A known position is not moved to the end, so order follows first sighting. When full, the oldest
// goes: 0, 320, 512, 640 plus 256 becomes 320, 512, 640, 256.
void note_display_start(u32 x) {
  if (listed(x)) return;
  if (s_fb.n == kFrameBuffers) {
    std::copy(s_fb.x + 1, s_fb.x + kFrameBuffers, s_fb.x);
    --s_fb.n;
  }
  s_fb.x[s_fb.n++] = x;
}

void display_blanked() {
  if (!ws::config().clear_reveal || gpu_ws_mode() != WS_MODE_NATIVE_WIDE) return;
  for (int i = 0; i < s_fb.n; ++i) gr_wide_clear_margins(int(s_fb.x[i]), 0, 512, 0, 3);
}

void note_fill(s32 x, s32 y, s32 height, u16 colour) {
  if (gpu_ws_native_wide_extra() <= 0) return;
  const bool local = gpu_ws_netplay_local_viewport_width() > 0 && x == gpu_ws_netplay_local_viewport_base_x();
  // The sign test comes before the cast, which would turn a negative x into a huge position.
  if (local || (x >= 0 && listed(u32(x)))) gr_wide_clear(x, y, height, colour);
}

s32 hud_shift(s32 x, s32 width) {
  const int e = gpu_ws_native_wide_extra();
  if (e <= 0) return 0;
  if (const int side = gpu_ws_prim_hud_side()) return side < 0 ? -e : e;
  const ws::Config &c = ws::config();
  const u32 a = ws::phys(g_gpu.gp0_cmd_source_addr);
  const bool left_hud = c.left_hud_lo < c.left_hud_hi && a >= c.left_hud_lo && a < c.left_hud_hi;
  if (!left_hud && !c.nw_hud_corners) return 0;
  if (c.anchor_addr && !c.nw_hud_tag_rects && psx_ws_prim_is_tagged()) return 0;
  const s64 w = picture_width();
  // Six times the primitive's centre relative to the picture, which keeps the split into thirds in
  // whole numbers. With W = 320, x = 16 and width 32 give 192, below 640, so it moves left; x =
  // 150 and width 20 give 960 and stay.
  const s64 centre6 = 6 * s64(x) + 3 * s64(width) - 6 * s64(local_base());
  if (centre6 < 2 * w) return -e;
  if (centre6 > 4 * w) return e;
  return 0;
}

void widen_draw_area(s32 *left, s32 *right) {
  const int e = gpu_ws_native_wide_extra();
  if (!s_wide_draw || e <= 0) return;
  // The old left edge is saved because the right edge is computed from it. With W = 320 and e =
  // 53, 0..319 becomes -53..372, the right edge being inclusive.
  const s32 l = *left;
  *left = std::min(l, l - e);
  *right = std::max(*right, l + picture_width() + e - 1);
}

int expand_fullscreen_rect(s32 *x, s32 *y, s32 *width, s32 *height) {
  const int e = gpu_ws_native_wide_extra();
  if (e <= 0) return 0;
  const s32 b = local_base(), w = picture_width();
  const GpuDisplayInfo d = display();
  const s32 h = d.height ? s32(d.height) : 240;
  // Only a rectangle covering the whole picture qualifies; anything smaller keeps its coordinates.
  if (*x > b || *x + *width < b + w || *y > 0 || *y + *height < h) return 0;
  *x -= e;
  *width += 2 * e;
  return 1;
}

void backdrop_stretch_quad(s32 xs[4], const s32 ys[4]) {
  const int e = gpu_ws_native_wide_extra();
  if (!ws::config().nw_backdrop || e <= 0) return;
  const s32 b = local_base(), w = picture_width();
  const s32 x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
  const s32 y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
  if (x0 > b + 24 || x1 < b + w - 24 || y1 - y0 < 64) return;
  // Every vertex must lie within 24 pixels of a bounding box corner. This is checked before any
  // write, so a rejected quad is left untouched.
  for (int i = 0; i < 4; ++i) {
    const bool x_corner = xs[i] - x0 <= 24 || x1 - xs[i] <= 24;
    const bool y_corner = ys[i] - y0 <= 24 || y1 - ys[i] <= 24;
    if (!x_corner || !y_corner) return;
  }
  const s32 c = b + w / 2;
  for (int i = 0; i < 4; ++i) {
    // Scales about the centre, adding half the divisor with the sign of d because division
    // truncates toward zero. With W = 320 and e = 53, x = 0 gives d = -160, then -213, and ends at
    // -53.
    const s64 d = xs[i] - c, s = d < 0 ? -(w / 2) : w / 2;
    xs[i] = c + s32((d * (w + 2 * e) + s) / w);
  }
}

}  // namespace

int ws_nw_present_width(void) {
  const int local_w = gpu_ws_netplay_local_viewport_width();
  // The local viewport's width already includes its margins, so the extra is not added again.
  return local_w > 0 ? local_w : picture_width() + 2 * gpu_ws_native_wide_extra();
}

void ws::native_wide_hooks(GpuWidescreenHooks *hooks) {
  hooks->sync_target = sync_target;
  hooks->note_display_start = note_display_start;
  hooks->display_blanked = display_blanked;
  hooks->note_fill = note_fill;
  hooks->hud_shift = hud_shift;
  hooks->widen_draw_area = widen_draw_area;
  hooks->expand_fullscreen_rect = expand_fullscreen_rect;
  hooks->backdrop_stretch_quad = backdrop_stretch_quad;
}
